/*
 * Turns a mask's padded rectangle into a screen-aligned pixel box and tests points against such
 * boxes up the hierarchy. The local corners are inset, carried to world space by the transform and
 * to pixels by the canvas mapping, then bounded. No box is kept between calls, so a point test
 * computes one for each enabled mask it meets until a box rejects the point.
 */
#include "platform/UI/RectMask2D.h"

#include <algorithm>

#include "platform/GameObject.h"
#include "platform/Transform.h"
#include "platform/UI/Canvas.h"
#include "platform/UI/RectTransform.h"

namespace Engine::UI {

Rect RectMask2D::screenRect() const {
    if (!attached()) return {};
    auto rt = RectTransform::Find(gameObject());
    if (!rt) return {};
    Vector3 corners[4];
    rt->GetLocalCorners(corners);
    corners[0] += Vector3(paddingMin_);
    corners[1] += Vector3{paddingMin_.x, -paddingMax_.y, 0};
    corners[2] -= Vector3(paddingMax_);
    corners[3] += Vector3{-paddingMax_.x, paddingMin_.y, 0};
    // The matrix below depends on localPosition, so pending anchor changes have to be written to
    // the transform first.
    rt->ForceUpdateRectTransforms();
    const Matrix4x4 m = transform().localToWorldMatrix();
    Canvas* canvas = FindCanvasOf(gameObject());
    const ScreenMapping map = canvas ? canvas->screenMapping() : ScreenMapping{};
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (int i = 0; i < 4; ++i) {
        const Vector2 s = map.WorldToScreen(m.MultiplyPoint(corners[i]));
        if (i == 0) {
            x0 = x1 = s.x;
            y0 = y1 = s.y;
        } else {
            x0 = std::min(x0, s.x);
            x1 = std::max(x1, s.x);
            y0 = std::min(y0, s.y);
            y1 = std::max(y1, s.y);
        }
    }
    return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

bool RectMask2D::IsVisibleThroughMasks(const GameObject& object, Vector2 screen) {
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        for (const auto& c : t->gameObject().components()) {
            auto* mask = dynamic_cast<RectMask2D*>(c.get());
            if (!mask || mask->IsDestroyed() || !mask->enabled()) continue;
            if (!mask->screenRect().Contains(screen)) return false;
        }
    }
    return true;
}

}  // namespace Engine::UI
