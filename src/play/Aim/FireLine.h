#pragma once
/// The trajectory preview's geometry: from the muzzle to the first wall or block a ball would
/// touch, then along the bounce to the next obstacle.

#include <array>
#include <span>

#include "platform/Math.h"
#include "platform/Physics/Physics2D.h"

namespace Engine {
class CircleCollider2D;
}

namespace Game::BVB::Aim {

struct FireLineInput {
    /// The fire position (world).
    Engine::Vector2 origin;
    /// FireDirection.
    Engine::Vector2 direction;
    float maxFireAngle = 80;
    /// x scale of the default page layer's canvas.
    float canvasScale = 1;
    /// Height of the default page layer canvas's rectangle.
    float canvasHeight = 1280;
    /// The probe ball whose circle is cast from where it sits (it must be active and enabled).
    /// Null, or a cast that hits nothing: a straight line of canvasScale * canvasHeight, no
    /// marker.
    const Engine::CircleCollider2D* probe = nullptr;
    /// The tutorial light is shown: a straight line of 600 * scale, no marker.
    bool tutorialLight = false;
    /// Layers cast against; "Wall" and "Block" by default.
    int layerMask = (1 << Engine::LayerMask::kWall) | (1 << Engine::LayerMask::kBlock);
};

struct FireLine {
    /// 0 (out of the cone), 2 (tutorial light, or nothing hit) or 3.
    int pointCount = 0;
    std::array<Engine::Vector2, 3> points{};
    /// The reflect-ball marker is drawn at `marker`.
    bool markerEnabled = false;
    Engine::Vector2 marker{};
};

/// Computes the preview with `hits` as the cast's result buffer (5 slots in play). Allocates
/// nothing.
FireLine ComputeFireLine(const FireLineInput& in, std::span<Engine::RaycastHit2D> hits);

}  // namespace Game::BVB::Aim
