/*
 * Scrolls by changing the content's anchoredPosition, with distances measured in the view
 * rectangle's local space. UpdateBounds caches the view's and content's boxes, and CalculateOffset
 * reads that cache, so the bounds must be refreshed first. Drag and wheel handlers move the
 * content at once; LateUpdate then applies the spring or inertia, measures drag speed and reports
 * changes. The handlers and LateUpdate share velocity_, dragging_ and scrolling_, so a released
 * drag carries on as inertia.
 */
#include "platform/UI/ScrollRect.h"

#include <cmath>
#include <limits>

#include "platform/GameObject.h"
#include "platform/Time.h"
#include "platform/UI/PointerEventData.h"
#include "platform/UI/RectTransformUtility.h"

namespace Engine::UI {

namespace {

float& At(Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}
float At(const Vector2& v, int axis) {
    return axis == 0 ? v.x : v.y;
}

/// How far an overshoot of `overStretching` shows: less and less as it grows.
float RubberDelta(float overStretching, float viewSize) {
    if (viewSize <= 0) return 0;
    const float sign = overStretching < 0 ? -1.0f : 1.0f;
    // The result stays below viewSize however far the pull goes, and keeps its sign. An overshoot
    // of 100 in a view of 200 shows as about 43.
    return (1 - (1 / ((std::fabs(overStretching) * 0.55f / viewSize) + 1))) * viewSize * sign;
}

/// A critically damped spring from `current` towards `target` (see Game Programming Gems 4).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // Keeps omega finite when the elasticity is 0.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2 / smoothTime;
    const float x = omega * dt;
    // A cheap approximation of exp(-x): for x = 1 it gives about 0.368.
    const float decay = 1 / (1 + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float output = target + (change + temp) * decay;
    // True when the step reached or passed the target from either side. Landing exactly on it,
    // with speed 0, prevents oscillation.
    if ((target - current > 0) == (output > target)) {
        output = target;
        velocity = dt > 0 ? (output - target) / dt : 0;
    }
    return output;
}

template <class T>
Ref<T> WeakOf(T* object) {
    if (!object) return {};
    // The object must be owned by a shared_ptr; otherwise lock() yields null and the reference is
    // made from an empty pointer.
    return Ref<T>(std::dynamic_pointer_cast<T>(object->weak_from_this().lock()));
}

bool IsLeft(const EventSystems::PointerEventData& d) {
    return d.button() == EventSystems::InputButton::Left;
}

}  // namespace

void ScrollRect::SetContent(RectTransform* r) {
    content_ = WeakOf(r);
    // Makes the next LateUpdate report a change, and keeps the jump from the old content's
    // position to the new one's from being measured as drag speed.
    hasPrev_ = false;
}

void ScrollRect::SetViewport(RectTransform* r) {
    viewport_ = WeakOf(r);
    hasPrev_ = false;
}

RectTransform* ScrollRect::viewRect() const {
    if (auto v = viewport_.Get()) return v.get();
    auto owner = gameObjectPtr();
    return owner ? RectTransform::Find(*owner).get() : nullptr;
}

// OnBeginDrag, OnDrag and OnScroll rely on this check before they dereference content_.
bool ScrollRect::IsActive() const {
    return isActiveAndEnabled() && content_.Get() != nullptr;
}

ScrollRect::Bounds ScrollRect::ContentBoundsInView() const {
    Bounds b;
    auto content = content_.Get();
    RectTransform* view = viewRect();
    if (!content || !view) return b;
    Vector3 corners[4];
    // This also syncs the rectangles above the content, so the corners reflect pending layout
    // changes. Rotated content yields the box that encloses its four corners.
    content->GetWorldCorners(corners);
    const Transform& vt = view->transform();
    const float inf = std::numeric_limits<float>::infinity();
    b.min = {inf, inf};
    b.max = {-inf, -inf};
    for (const Vector3& c : corners) {
        Vector3 p = vt.InverseTransformPoint(c);
        b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
        b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
    }
    return b;
}

void ScrollRect::UpdateBounds() const {
    RectTransform* view = viewRect();
    if (view) {
        Rect r = view->rect();
        viewBounds_ = {{r.xMin(), r.yMin()}, {r.xMax(), r.yMax()}};
    } else {
        viewBounds_ = {};
    }
    auto content = content_.Get();
    if (!content) {
        contentBounds_ = {};
        return;
    }
    // Content smaller than the view counts as the view's size, grown around its pivot.
    Bounds b = ContentBoundsInView();
    const Vector2 pivot = content->pivot();
    for (int axis = 0; axis < 2; ++axis) {
        const float excess = At(viewBounds_.size(), axis) - At(b.size(), axis);
        if (excess <= 0) continue;
        // Keeps the pivot's side in place while the box grows. In a view from -100 to 100, content
        // from 0 to 100 with pivot 1 has excess 100 and shift -50, so it becomes -100 to 100 with
        // its top unmoved. Short content then shows no gap to correct.
        const float shift = -excess * (At(pivot, axis) - 0.5f);
        const float centre = (At(b.min, axis) + At(b.max, axis)) / 2 + shift;
        const float half = At(viewBounds_.size(), axis) / 2;
        At(b.min, axis) = centre - half;
        At(b.max, axis) = centre + half;
    }
    contentBounds_ = b;
}

// Returns the correction to add after moving the content by `delta`; zero means the move is
// allowed. With a view of 0 to 100 and content of 0 to 300, a delta of 20 opens a gap at the low
// edge and yields -20. The 0.001 tolerance keeps rounding noise from waking the spring. Since
// UpdateBounds makes the content at least as large as the view, gaps on both sides do not arise
// beyond rounding.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset;
    if (movementType_ == MovementType::Unrestricted) return offset;
    Vector2 min = contentBounds_.min + delta;
    Vector2 max = contentBounds_.max + delta;
    if (horizontal_) {
        const float minOffset = viewBounds_.min.x - min.x;
        const float maxOffset = viewBounds_.max.x - max.x;
        if (minOffset < -0.001f)
            offset.x = minOffset;
        else if (maxOffset > 0.001f)
            offset.x = maxOffset;
    }
    if (vertical_) {
        const float minOffset = viewBounds_.min.y - min.y;
        const float maxOffset = viewBounds_.max.y - max.y;
        if (maxOffset > 0.001f)
            offset.y = maxOffset;
        else if (minOffset < -0.001f)
            offset.y = minOffset;
    }
    return offset;
}

void ScrollRect::SetContentAnchoredPosition(Vector2 position) {
    auto content = content_.Get();
    if (!content) return;
    const Vector2 current = content->anchoredPosition();
    if (!horizontal_) position.x = current.x;
    if (!vertical_) position.y = current.y;
    if (position == current) return;
    content->SetAnchoredPosition(position);
    // LateUpdate compares and reports the cached bounds after this call, so they must include the
    // move.
    UpdateBounds();
}

float ScrollRect::NormalizedOnAxis(int axis) const {
    UpdateBounds();
    const float contentSize = At(contentBounds_.size(), axis);
    const float viewSize = At(viewBounds_.size(), axis);
    const float viewMin = At(viewBounds_.min, axis);
    const float contentMin = At(contentBounds_.min, axis);
    // With nothing hidden the division below would be by zero or a negative size, so the answer is
    // one end or the other.
    if (contentSize <= viewSize || Mathf::Approximately(contentSize, viewSize))
        return viewMin > contentMin ? 1.0f : 0.0f;
    // A view of 0 to 100 over content of -50 to 250 has 200 hidden and 50 of it below the view,
    // giving 0.25.
    return (viewMin - contentMin) / (contentSize - viewSize);
}

float ScrollRect::horizontalNormalizedPosition() const {
    return NormalizedOnAxis(0);
}

float ScrollRect::verticalNormalizedPosition() const {
    return NormalizedOnAxis(1);
}

Vector2 ScrollRect::normalizedPosition() const {
    return {NormalizedOnAxis(0), NormalizedOnAxis(1)};
}

void ScrollRect::SetNormalizedPosition(Vector2 v) {
    SetNormalizedPosition(v.x, 0);
    SetNormalizedPosition(v.y, 1);
}

void ScrollRect::SetNormalizedPosition(float value, int axis) {
    auto content = content_.Get();
    if (!content) return;
    UpdateBounds();
    const float hidden = At(contentBounds_.size(), axis) - At(viewBounds_.size(), axis);
    // Inverts NormalizedOnAxis: 0.25 of 200 hidden units puts the content's low edge 50 below the
    // view's. The value is not clamped here, so one outside 0 to 1 places the content past an
    // edge.
    const float wantedMin = At(viewBounds_.min, axis) - value * hidden;
    const float move = wantedMin - At(contentBounds_.min, axis);
    if (std::fabs(move) <= 0.01f) return;
    Vector2 position = content->anchoredPosition();
    At(position, axis) += move;
    content->SetAnchoredPosition(position);
    // Otherwise leftover inertia would carry the content away from the position just set.
    At(velocity_, axis) = 0;
    UpdateBounds();
}

void ScrollRect::OnInitializePotentialDrag(EventSystems::PointerEventData& eventData) {
    if (!IsLeft(eventData)) return;
    // Pressing on gliding content stops it, even if no drag follows.
    velocity_ = {};
}

void ScrollRect::OnBeginDrag(EventSystems::PointerEventData& eventData) {
    if (!IsLeft(eventData) || !IsActive()) return;
    RectTransform* view = viewRect();
    if (!view) return;
    UpdateBounds();
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(
            *view, eventData.position(), eventData.pressEventCamera(), local))
        return;
    // OnDrag computes from this start pair instead of adding up small steps, so errors do not
    // accumulate. The cursor is taken in the view's space because the content's own space moves
    // with the drag.
    pointerStartLocalCursor_ = local;
    contentStartPosition_ = content_->anchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnEndDrag(EventSystems::PointerEventData& eventData) {
    if (!IsLeft(eventData)) return;
    // velocity_ is left alone: LateUpdate measured it during the drag and now lets the content
    // glide with it.
    dragging_ = false;
}

void ScrollRect::OnDrag(EventSystems::PointerEventData& eventData) {
    if (!dragging_ || !IsLeft(eventData) || !IsActive()) return;
    RectTransform* view = viewRect();
    if (!view) return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(
            *view, eventData.position(), eventData.pressEventCamera(), local))
        return;
    UpdateBounds();
    Vector2 position = contentStartPosition_ + (local - pointerStartLocalCursor_);
    const Vector2 offset = CalculateOffset(position - content_->anchoredPosition());
    // First puts the content exactly on the edge it passed. Elastic movement then gives part of
    // the overshoot back: an offset of -100 in a view of 200 leaves the content about 43 past the
    // edge.
    position += offset;
    if (movementType_ == MovementType::Elastic) {
        if (offset.x != 0) position.x -= RubberDelta(offset.x, viewBounds_.size().x);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, viewBounds_.size().y);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnScroll(EventSystems::PointerEventData& eventData) {
    if (!IsActive()) return;
    UpdateBounds();
    Vector2 delta = eventData.scrollDelta();
    delta.y = -delta.y;  // wheel away from the user shows what is above
    // With one axis enabled, the stronger wheel direction drives it, so an ordinary vertical wheel
    // can scroll a horizontal list. The y value was negated above: a raw y of 3 at sensitivity 10
    // moves such a list by -30.
    if (vertical_ && !horizontal_) {
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal_ && !vertical_) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    // Triples the spring time in the next LateUpdate, so the spring pulls more gently against a
    // turning wheel.
    if (eventData.IsScrolling()) scrolling_ = true;
    const Vector2 current = content_->anchoredPosition();
    Vector2 position = current + delta * scrollSensitivity_;
    // Elastic content may pass the edge here; LateUpdate springs it back.
    if (movementType_ == MovementType::Clamped) position += CalculateOffset(position - current);
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEnable() {
    hasPrev_ = false;
}

void ScrollRect::OnDisable() {
    dragging_ = false;
    scrolling_ = false;
    velocity_ = {};
}

void ScrollRect::LateUpdate() {
    auto content = content_.Get();
    if (!content) return;
    UpdateBounds();
    const float dt = static_cast<float>(Time::unscaledDeltaTime());
    // A zero delta asks how far the content is out of place right now.
    Vector2 offset = CalculateOffset({});
    // A frame of zero length would divide by zero when measuring speed; change reporting below
    // still runs.
    if (dt > 0) {
        if (!dragging_ && (offset != Vector2{} || velocity_ != Vector2{})) {
            const Vector2 current = content->anchoredPosition();
            Vector2 position = current;
            for (int axis = 0; axis < 2; ++axis) {
                float& speed = At(velocity_, axis);
                // Each axis is handled separately, so one can spring back while the other still
                // glides.
                if (movementType_ == MovementType::Elastic && At(offset, axis) != 0) {
                    const float smoothTime = scrolling_ ? elasticity_ * 3 : elasticity_;
                    At(position, axis) =
                        SmoothDamp(At(current, axis), At(current, axis) + At(offset, axis), speed,
                                   smoothTime, dt);
                    if (std::fabs(speed) < 1) speed = 0;
                } else if (inertia_) {
                    // Raising the rate to dt makes the slowdown independent of frame rate: at
                    // 0.135, two half-second frames keep the same share as one full second.
                    speed *= std::pow(decelerationRate_, dt);
                    // Exponential decay would not reach zero by itself, so speeds below one unit
                    // per second are cut off.
                    if (std::fabs(speed) < 1) speed = 0;
                    At(position, axis) += speed * dt;
                } else {
                    speed = 0;
                }
            }
            // Corrects the step before it is written, so clamped content is not placed past the
            // edge.
            if (movementType_ == MovementType::Clamped)
                position += CalculateOffset(position - current);
            SetContentAnchoredPosition(position);
        }
        if (dragging_ && inertia_ && hasPrev_) {
            const Vector2 moved = (content->anchoredPosition() - prevPosition_) / dt;
            // Blends in a share of the newest speed, 0.2 for a 0.02 s frame, so the release speed
            // reflects several frames and not one jerky sample.
            velocity_ = Vector2::Lerp(velocity_, moved, dt * 10);
        }
    }
    const Vector2 position = content->anchoredPosition();
    const bool changed = !hasPrev_ || !(viewBounds_ == prevViewBounds_) ||
                         !(contentBounds_ == prevContentBounds_) || position != prevPosition_;
    prevViewBounds_ = viewBounds_;
    prevContentBounds_ = contentBounds_;
    prevPosition_ = position;
    hasPrev_ = true;
    scrolling_ = false;
    // Runs after the previous state is stored, so a listener that scrolls again causes another
    // report next frame, and one that replaces the content keeps its hasPrev_ reset.
    if (changed) onValueChanged_.Invoke(normalizedPosition());
}

}  // namespace Engine::UI

namespace Engine::UI {

// The fields go through the public setters, so loading content or a viewport also resets hasPrev_.
// An empty reference arrives as null and clears the link.
void ScrollRect::Reflect(TypeBuilder<ScrollRect>& t) {
    t.Property<Ref<RectTransform>>(
         "content", [](ScrollRect& s, Ref<RectTransform> r) { s.SetContent(r.Get().get()); })
        .Property<Ref<RectTransform>>(
            "viewport", [](ScrollRect& s, Ref<RectTransform> r) { s.SetViewport(r.Get().get()); })
        .Property<bool>("horizontal", [](ScrollRect& s, bool v) { s.SetHorizontal(v); })
        .Property<bool>("vertical", [](ScrollRect& s, bool v) { s.SetVertical(v); })
        .Property<MovementType>("movementType",
                                [](ScrollRect& s, MovementType v) { s.SetMovementType(v); })
        .Property<float>("elasticity", [](ScrollRect& s, float v) { s.SetElasticity(v); })
        .Property<bool>("inertia", [](ScrollRect& s, bool v) { s.SetInertia(v); })
        .Property<float>("decelerationRate",
                         [](ScrollRect& s, float v) { s.SetDecelerationRate(v); })
        .Property<float>("scrollSensitivity",
                         [](ScrollRect& s, float v) { s.SetScrollSensitivity(v); });
}

}  // namespace Engine::UI
