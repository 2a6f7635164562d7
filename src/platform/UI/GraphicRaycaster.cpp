#include "platform/UI/GraphicRaycaster.h"

namespace Engine::UI {

void GraphicRaycaster::Raycast(Vector2, std::vector<RaycastResult>&) {}
void GraphicRaycaster::RaycastAll(Vector2, std::vector<RaycastResult>&) {}
const Camera* GraphicRaycaster::eventCamera() const {
    return nullptr;
}
void GraphicRaycaster::OnEnable() {}
void GraphicRaycaster::OnDisable() {}

}  // namespace Engine::UI
