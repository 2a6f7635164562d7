/*
 * Keeps a list of the enabled cameras and converts points between screen and world. Both
 * conversions build the same mapping from the camera's position and pixelsPerUnit(), so x and y
 * undo each other, while z is just an offset from the camera's own z.
 */
#include "platform/UI/Camera.h"

#include <algorithm>

#include "platform/GameObject.h"
#include "platform/Transform.h"
#include "platform/UI/Canvas.h"
#include "platform/UI/UIRegistry.h"

namespace Engine {
namespace {

UI::detail::LiveList<Camera>& Cameras() {
    // Built on first use, so a camera enabled early never meets an unconstructed list.
    static UI::detail::LiveList<Camera> list;
    return list;
}

}  // namespace

void Camera::OnEnable() {
    Cameras().Add(*this);
}

void Camera::OnDisable() {
    Cameras().Remove(*this);
}

float Camera::pixelsPerUnit() const {
    for (auto* canvas : UI::Canvas::AllRootCanvasesInDrawOrder())
        if (canvas->renderMode() == UI::RenderMode::ScreenSpaceCamera &&
            canvas->worldCamera() == this)
            return canvas->scaleFactor();
    return 1;
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    const Vector3 pos = transform().position();
    const Vector3 w = UI::ScreenMapping::For(this, pixelsPerUnit()).ScreenToWorld(screen, 0);
    // No perspective is applied: with the camera at z -10, a screen z of 10 gives world z 0.
    return {w.x, w.y, pos.z + screen.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    const Vector2 s = UI::ScreenMapping::For(this, pixelsPerUnit()).WorldToScreen(world);
    return {s.x, s.y, world.z - transform().position().z};
}

Camera* Camera::main() {
    for (auto* cam : Cameras().Live())
        if (cam->CompareTag("MainCamera")) return cam;
    return nullptr;
}

std::vector<Camera*> Camera::allCameras() {
    auto cams = Cameras().Live();
    // Stable, so cameras of equal depth keep their list order.
    std::stable_sort(cams.begin(), cams.end(),
                     [](const Camera* a, const Camera* b) { return a->depth() < b->depth(); });
    return cams;
}

}  // namespace Engine
