#include "play/Aim/FireLine.h"

namespace Game::BVB::Aim {

// Placeholder until the preview geometry lands.
FireLine ComputeFireLine(const FireLineInput& in, std::span<Engine::RaycastHit2D>) {
    FireLine line;
    line.pointCount = 2;
    line.points[0] = in.origin;
    line.points[1] = in.origin + in.direction * (600 * in.canvasScale);
    return line;
}

}  // namespace Game::BVB::Aim
