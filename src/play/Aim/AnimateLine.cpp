#include "play/Aim/AnimateLine.h"

#include <algorithm>

namespace Game::BVB {

// Placeholder until the dashed line lands.
void AnimateLine::SetPositionCount(int count) {
    _positions.assign(std::max(count, 0), {});
}
void AnimateLine::SetPosition(int index, Engine::Vector2 worldPoint) {
    if (index >= 0 && index < positionCount()) _positions[index] = worldPoint;
}
void AnimateLine::SetPositions(std::span<const Engine::Vector2> worldPoints) {
    _positions.assign(worldPoints.begin(), worldPoints.end());
}
std::shared_ptr<const Engine::Texture2D> AnimateLine::mainTexture() const {
    return nullptr;
}
void AnimateLine::Reflect(Engine::TypeBuilder<AnimateLine>& t) {
    t.Base<Engine::UI::MaskableGraphic>();
}
void AnimateLine::Update() {}
void AnimateLine::OnPopulateMesh(Engine::UI::VertexHelper& vh) {
    vh.Clear();
}

}  // namespace Game::BVB

#include "play/PlayComponents.h"
namespace Game::BVB {
void RegisterAimComponents() {}
}  // namespace Game::BVB
