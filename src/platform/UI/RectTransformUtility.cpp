/*
 * Converts screen pixels to world and rectangle-local points and back. The rectangle functions
 * form a chain: the containment test asks for a local point, which asks for a world point on the
 * rectangle's plane, and a failure on the way makes the later ones return false too. Each
 * conversion first settles on a scale, then lets a ScreenMapping built from that scale and the
 * camera do the arithmetic.
 */
#include "platform/UI/RectTransformUtility.h"

#include <cmath>

#include "platform/GameObject.h"
#include "platform/Transform.h"
#include "platform/UI/Camera.h"
#include "platform/UI/Canvas.h"
#include "platform/UI/RectTransform.h"

namespace Engine {
namespace {

/// The mapping for a rectangle: its canvas's scale, the given camera's offset.
UI::ScreenMapping MappingFor(const RectTransform& rect, const Camera* cam) {
    // A detached rectangle keeps scale 1. The render mode is read from the root canvas, but the
    // scale factor from the canvas that was found.
    float scale = 1;
    if (rect.attached()) {
        if (auto* canvas = UI::FindCanvasOf(rect.gameObject()))
            scale = canvas->rootCanvas()->renderMode() == UI::RenderMode::WorldSpace
                        ? (cam ? cam->pixelsPerUnit() : 1.0f)
                        : canvas->scaleFactor();
        else if (cam)
            scale = cam->pixelsPerUnit();
    }
    return UI::ScreenMapping::For(cam, scale);
}

/// Without a camera: the scale of the first overlay canvas (the screen's own layout units).
float OverlayScale() {
    for (auto* canvas : UI::Canvas::AllRootCanvasesInDrawOrder())
        if (canvas->renderMode() == UI::RenderMode::ScreenSpaceOverlay)
            return canvas->scaleFactor();
    return 1;
}

}  // namespace

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect,
                                                              Vector2 screen, const Camera* cam,
                                                              Vector3& world) {
    world = {};
    if (!rect.attached()) return false;
    rect.ForceUpdateRectTransforms();
    const UI::ScreenMapping m = MappingFor(rect, cam);
    const Vector3 onScreen = m.ScreenToWorld(screen, 0);
    // The ray runs along the world z axis; meet the rectangle's plane.
    const Transform& t = rect.transform();
    const Vector3 origin = t.position();
    const Vector3 normal = t.rotation() * Vector3::forward();
    if (std::fabs(normal.z) < 1e-6f) return false;
    // Solves normal · (p - origin) = 0 for z at the known x and y. With normal (0, 0.6, 0.8),
    // origin 0 and a point at y = 4, z is -(0.6 * 4) / 0.8 = -3.
    const float z =
        origin.z -
        (normal.x * (onScreen.x - origin.x) + normal.y * (onScreen.y - origin.y)) / normal.z;
    world = {onScreen.x, onScreen.y, z};
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect,
                                                              Vector2 screen, const Camera* cam,
                                                              Vector2& local) {
    local = {};
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screen, cam, world)) return false;
    const Vector3 p = rect.transform().InverseTransformPoint(world);
    local = {p.x, p.y};
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screen,
                                                        const Camera* cam) {
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screen, cam, local)) return false;
    // The point and rect() are both in local space, so a rotated or scaled rectangle needs no
    // extra handling.
    return rect.rect().Contains(local);
}

Vector2 RectTransformUtility::WorldToScreenPoint(const Camera* cam, Vector3 world) {
    // ScreenToWorldPoint must pick its scale in the same way, or the two stop being inverses.
    const float scale = cam ? cam->pixelsPerUnit() : OverlayScale();
    return UI::ScreenMapping::For(cam, scale).WorldToScreen(world);
}

Vector3 RectTransformUtility::ScreenToWorldPoint(const Camera* cam, Vector2 screen) {
    const float scale = cam ? cam->pixelsPerUnit() : OverlayScale();
    return UI::ScreenMapping::For(cam, scale).ScreenToWorld(screen, 0);
}

}  // namespace Engine
