/*
 * Keeps a mesh for a rectangle and tells whether a screen point hits that rectangle. Setters only
 * raise a flag; the mesh is regenerated by the next Rebuild(), which mesh() calls, through the
 * virtual OnPopulateMesh. Layout requests take another path: they go straight to LayoutRebuilder.
 */
#include "platform/UI/Graphic.h"

#include "platform/GameObject.h"
#include "platform/UI/Canvas.h"
#include "platform/UI/CanvasGroup.h"
#include "platform/UI/Layout.h"
#include "platform/UI/RectMask2D.h"
#include "platform/UI/RectTransform.h"
#include "platform/UI/RectTransformUtility.h"

namespace Engine::UI {

void Graphic::SetColor(Color c) {
    if (color_ == c) return;
    color_ = c;
    SetVerticesDirty();
}

RectTransform& Graphic::rectTransform() const {
    return RectTransform::Ensure(gameObject());
}

Canvas* Graphic::canvas() const {
    return gameObjectPtr() ? FindCanvasOf(gameObject()) : nullptr;
}

void Graphic::SetAllDirty() {
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
}

void Graphic::SetVerticesDirty() {
    verticesDirty_ = true;
}

void Graphic::SetLayoutDirty() {
    if (!attached() || !isActiveAndEnabled()) return;
    LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

void Graphic::SetMaterialDirty() {}

void Graphic::Rebuild() {
    if (!attached()) return;
    const Rect r = rectTransform().rect();
    // No flag is raised here when the rectangle itself changes, so it is compared with the one
    // last built from.
    if (!verticesDirty_ && hasBuilt_ && r == builtRect_) return;
    mesh_.Clear();
    OnPopulateMesh(mesh_);
    builtRect_ = r;
    hasBuilt_ = true;
    verticesDirty_ = false;
}

const VertexHelper& Graphic::mesh() {
    Rebuild();
    return mesh_;
}

bool Graphic::Raycast(Vector2 screen, const Camera* cam) const {
    if (!attached()) return false;
    if (!RectTransformUtility::RectangleContainsScreenPoint(rectTransform(), screen, cam))
        return false;
    if (!CanvasGroup::BlocksRaycastsInHierarchy(gameObject())) return false;
    return RectMask2D::IsVisibleThroughMasks(gameObject(), screen);
}

// The corners run bottom-left, top-left, top-right, bottom-right, and the UVs follow the same
// order.
void Graphic::OnPopulateMesh(VertexHelper& vh) {
    const Rect r = rectTransform().rect();
    const UIVertex quad[4] = {
        {{r.xMin(), r.yMin(), 0}, color_, {0, 0}},
        {{r.xMin(), r.yMax(), 0}, color_, {0, 1}},
        {{r.xMax(), r.yMax(), 0}, color_, {1, 1}},
        {{r.xMax(), r.yMin(), 0}, color_, {1, 0}},
    };
    vh.AddUIVertexQuad(quad);
}

void Graphic::OnEnable() {
    RectTransform::Ensure(gameObject());
    SetAllDirty();
}

void Graphic::OnDisable() {
    // Marks the layout directly, because the isActiveAndEnabled() check in SetLayoutDirty could
    // drop the request of a graphic being disabled.
    if (attached()) LayoutRebuilder::MarkLayoutForRebuild(rectTransform());
}

}  // namespace Engine::UI
