/*
 * Resolves anchors, pivot and size into a local rectangle and keeps the transform's position in
 * step with it. The setters of anchors, pivot and size call Sync first, so that a direct transform
 * write is taken over under the old values, then change their field and end in RectChanged, which
 * re-places the children. The version counter raised there is static, so a change in one rectangle
 * makes the cached rectangles of all others stale.
 */
#include "platform/UI/RectTransform.h"

#include "platform/GameObject.h"
#include "platform/Transform.h"
#include "platform/UI/UIRoles.h"

namespace Engine {
namespace {

float Get(Vector2 v, int axis) {
    return axis == 0 ? v.x : v.y;
}
void Put(Vector2& v, int axis, float value) {
    (axis == 0 ? v.x : v.y) = value;
}

}  // namespace

std::shared_ptr<RectTransform> RectTransform::Find(const GameObject& object) {
    return object.GetComponent<RectTransform>();
}

RectTransform& RectTransform::Ensure(GameObject& object) {
    if (auto rt = object.GetComponent<RectTransform>()) return *rt;
    return *object.AddComponent<RectTransform>();
}

RectTransform* RectTransform::parentRect() const {
    const std::uint64_t structure = Transform::structureVersion();
    // A null parent is cached as well; the raw pointer is reused only while the structure version
    // stays the same.
    if (parentAt_ == structure) return parent_;
    Transform* parent = transform().parent();
    parent_ =
        parent ? UI::detail::FirstWithRole<RectTransform>(parent->gameObject(), UI::detail::kRect)
               : nullptr;
    parentAt_ = structure;
    return parent_;
}

Rect RectTransform::ParentRectValue() const {
    if (auto* p = parentRect()) return p->rect();
    return {};
}

// The point between the anchors at the pivot's fraction, in the parent's local space. For anchors
// 0 and 1, pivot 0.25 and a parent starting at -100 with width 200, x is -100 + 200 * 0.25 = -50.
Vector2 RectTransform::AnchorReference(const Rect& parent) const {
    const Vector2 a{anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x,
                    anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y};
    return {parent.x + parent.width * a.x, parent.y + parent.height * a.y};
}

Rect RectTransform::rect() const {
    const std::uint64_t structure = Transform::structureVersion();
    if (rectAt_ == layoutVersion_ && rectStructureAt_ == structure) return rect_;
    const Rect parent = ParentRectValue();
    // Anchors 0 and 1 in a 200 wide parent with a sizeDelta of -20 give a width of 180; with pivot
    // 0.5 the rectangle then starts at -90.
    const Vector2 size{parent.width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x,
                       parent.height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y};
    rect_ = {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
    rectAt_ = layoutVersion_;
    rectStructureAt_ = structure;
    return rect_;
}

void RectTransform::Sync() const {
    if (!attached()) return;
    Transform& t = transform();
    const Vector3 local = t.localPosition();
    const Vector2 ref = AnchorReference(ParentRectValue());
    // A transform moved behind our back (a tween, SetPosition, a re-parent) states where the
    // pivot is now: take it over as the anchored position.
    if (!synced_ || local.x != written_.x || local.y != written_.y) {
        anchoredPosition_ = Vector2{local.x, local.y} - ref;
        synced_ = true;
    }
    // If the parent grew, the anchored position holds and the transform moves: a reference going
    // from 100 to 150 with an anchored x of -10 takes local x from 90 to 140. Local z is kept.
    const Vector2 want = ref + anchoredPosition_;
    if (want.x != local.x || want.y != local.y) t.SetLocalPosition({want.x, want.y, local.z});
    // The next Sync compares against this value to tell a direct write from our own.
    written_ = want;
    syncedAt_ = layoutVersion_;
    syncedStructureAt_ = Transform::structureVersion();
}

void RectTransform::SyncIfStale() const {
    // The anchor reference depends only on rectangles (layoutVersion_) and on which parent
    // there is (the structure); the anchored position changes only through setters that
    // sync or move layoutVersion_.
    if (syncedAt_ == layoutVersion_ && syncedStructureAt_ == Transform::structureVersion() &&
        attached()) {
        const Vector3 local = transform().localPosition();
        if (local.x == written_.x && local.y == written_.y) return;
    }
    Sync();
}

void RectTransform::ForceUpdateRectTransforms() const {
    SyncIfStale();
}

void RectTransform::RectChanged() {
    // Must come before Sync and rect(), which would otherwise work from cached rectangles.
    ++layoutVersion_;
    Sync();
    if (!attached()) return;
    lastRect_ = rect();
    hasLastRect_ = true;
    for (const auto& child : transform().children()) {
        auto rt = child->GetComponent<RectTransform>();
        if (!rt) continue;
        // The child's placement follows our rectangle; its own rectangle only when it stretches.
        rt->Sync();
        // Stops the descent at a child whose size held, since its own children are placed relative
        // to it.
        if (!rt->hasLastRect_ || !(rt->lastRect_ == rt->rect())) rt->RectChanged();
    }
}

Vector2 RectTransform::anchoredPosition() const {
    SyncIfStale();
    return anchoredPosition_;
}

void RectTransform::SetAnchoredPosition(Vector2 v) {
    Sync();
    if (anchoredPosition_ == v) return;
    anchoredPosition_ = v;
    // Keeps the first Sync after attaching from replacing a value set while detached, provided the
    // transform still stands at written_.
    synced_ = true;
    Sync();
}

void RectTransform::SetAnchorMin(Vector2 v) {
    Sync();
    if (anchorMin_ == v) return;
    anchorMin_ = v;
    RectChanged();
}

void RectTransform::SetAnchorMax(Vector2 v) {
    Sync();
    if (anchorMax_ == v) return;
    anchorMax_ = v;
    RectChanged();
}

void RectTransform::SetPivot(Vector2 v) {
    Sync();
    if (pivot_ == v) return;
    pivot_ = v;
    RectChanged();
}

void RectTransform::SetSizeDelta(Vector2 v) {
    Sync();
    if (sizeDelta_ == v) return;
    sizeDelta_ = v;
    RectChanged();
}

Vector2 RectTransform::offsetMin() const {
    const Vector2 ap = anchoredPosition();
    return {ap.x - sizeDelta_.x * pivot_.x, ap.y - sizeDelta_.y * pivot_.y};
}

Vector2 RectTransform::offsetMax() const {
    const Vector2 ap = anchoredPosition();
    return {ap.x + sizeDelta_.x * (1 - pivot_.x), ap.y + sizeDelta_.y * (1 - pivot_.y)};
}

void RectTransform::SetOffsetMin(Vector2 v) {
    const Vector2 offset = v - offsetMin();
    if (offset == Vector2{}) return;
    // Moves the lower-left corner while the upper-right stays. With size 100, pivot 0.5 and
    // position 0, changing the offset from -50 to -30 gives size 80 and position 10, so the upper
    // edge remains at 50.
    sizeDelta_ -= offset;
    anchoredPosition_ += Vector2{offset.x * (1 - pivot_.x), offset.y * (1 - pivot_.y)};
    RectChanged();
}

void RectTransform::SetOffsetMax(Vector2 v) {
    const Vector2 offset = v - offsetMax();
    if (offset == Vector2{}) return;
    sizeDelta_ += offset;
    anchoredPosition_ += Vector2{offset.x * pivot_.x, offset.y * pivot_.y};
    RectChanged();
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    const int a = axis == Axis::Horizontal ? 0 : 1;
    const Rect parent = ParentRectValue();
    Vector2 sd = sizeDelta_;
    // The anchors' span already supplies part of the size: for 150 in a 200 wide parent with
    // anchors 0 and 0.5, sizeDelta becomes 150 - 100 = 50.
    Put(sd, a, size - Get(parent.size(), a) * (Get(anchorMax_, a) - Get(anchorMin_, a)));
    SetSizeDelta(sd);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    Sync();
    const int axis = (edge == Edge::Top || edge == Edge::Bottom) ? 1 : 0;
    const bool end = edge == Edge::Top || edge == Edge::Right;
    const float anchor = end ? 1.0f : 0.0f;
    Put(anchorMin_, axis, anchor);
    Put(anchorMax_, axis, anchor);
    Put(sizeDelta_, axis, size);
    const float p = Get(pivot_, axis);
    // The pivot is placed so that the near edge lies at the inset. For the top edge with inset 10,
    // size 40 and pivot 0.5 this is -10 - 20 = -30, which puts the upper edge at -10.
    Put(anchoredPosition_, axis, end ? -inset - size * (1 - p) : inset + size * p);
    RectChanged();
}

void RectTransform::GetLocalCorners(Vector3 (&corners)[4]) const {
    const Rect r = rect();
    corners[0] = {r.xMin(), r.yMin(), 0};
    corners[1] = {r.xMin(), r.yMax(), 0};
    corners[2] = {r.xMax(), r.yMax(), 0};
    corners[3] = {r.xMax(), r.yMin(), 0};
}

void RectTransform::GetWorldCorners(Vector3 (&corners)[4]) const {
    GetLocalCorners(corners);
    // While detached there is no transform to apply, so the corners stay in local space.
    if (!attached()) return;
    // Every rectangle above may have been moved directly; the transforms must agree first.
    for (const RectTransform* r = this; r; r = r->parentRect()) r->SyncIfStale();
    const Matrix4x4 m = transform().localToWorldMatrix();
    for (auto& c : corners) c = m.MultiplyPoint(c);
}

}  // namespace Engine
