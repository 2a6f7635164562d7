#pragma once
/// ScrollRect: drags, wheel turns and inertia move its content inside the viewport (its own
/// rectangle unless a viewport is set). Elastic movement lets the content overshoot and springs
/// it back; clamped movement stops it at the edges; unrestricted does neither. Inertia and the
/// spring run in LateUpdate on unscaled frame time, so a paused game still scrolls.
/// Normalized positions are 0 at the left/bottom and 1 at the right/top.
/// The event handlers are virtual so a game class can derive and call the base.

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/UI/EventInterfaces.h"
#include "platform/UI/RectTransform.h"
#include "platform/UI/UIEvent.h"

namespace Engine::UI {

class ScrollRect : public Component,
                   public EventSystems::IInitializePotentialDragHandler,
                   public EventSystems::IBeginDragHandler,
                   public EventSystems::IDragHandler,
                   public EventSystems::IEndDragHandler,
                   public EventSystems::IScrollHandler {
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };
    using ScrollRectEvent = UIEvent<Vector2>;

    ScrollRect() = default;
    /// Template fields (for derived types: TypeBuilder::Base<ScrollRect>()).
    static void Reflect(TypeBuilder<ScrollRect>& t);

    RectTransform* content() const { return content_.Get().get(); }
    void SetContent(RectTransform* r);
    /// The viewport set, or null (the scroll view's own rectangle is used then).
    RectTransform* viewport() const { return viewport_.Get().get(); }
    void SetViewport(RectTransform* r);
    /// The rectangle the content scrolls in.
    RectTransform* viewRect() const;

    bool horizontal() const { return horizontal_; }
    void SetHorizontal(bool v) { horizontal_ = v; }
    bool vertical() const { return vertical_; }
    void SetVertical(bool v) { vertical_ = v; }
    MovementType movementType() const { return movementType_; }
    void SetMovementType(MovementType v) { movementType_ = v; }
    /// Spring time of elastic movement, seconds.
    float elasticity() const { return elasticity_; }
    void SetElasticity(float v) { elasticity_ = v; }
    bool inertia() const { return inertia_; }
    void SetInertia(bool v) { inertia_ = v; }
    /// Share of the velocity kept after one second.
    float decelerationRate() const { return decelerationRate_; }
    void SetDecelerationRate(float v) { decelerationRate_ = v; }
    /// Content units per wheel step.
    float scrollSensitivity() const { return scrollSensitivity_; }
    void SetScrollSensitivity(float v) { scrollSensitivity_ = v; }
    /// Content units per second.
    Vector2 velocity() const { return velocity_; }
    void SetVelocity(Vector2 v) { velocity_ = v; }
    void StopMovement() { velocity_ = {}; }

    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(Vector2 v);
    float horizontalNormalizedPosition() const;
    void SetHorizontalNormalizedPosition(float v) { SetNormalizedPosition(v, 0); }
    float verticalNormalizedPosition() const;
    void SetVerticalNormalizedPosition(float v) { SetNormalizedPosition(v, 1); }

    /// Told the normalized position whenever the content or the view changed in a frame.
    ScrollRectEvent& onValueChanged() { return onValueChanged_; }

    bool isDragging() const { return dragging_; }

    void OnInitializePotentialDrag(EventSystems::PointerEventData& eventData) override;
    void OnBeginDrag(EventSystems::PointerEventData& eventData) override;
    void OnDrag(EventSystems::PointerEventData& eventData) override;
    void OnEndDrag(EventSystems::PointerEventData& eventData) override;
    void OnScroll(EventSystems::PointerEventData& eventData) override;

protected:
    void OnEnable() override;
    void OnDisable() override;
    /// Inertia, the elastic spring and onValueChanged. Derived classes call this.
    void LateUpdate() override;

    /// Enabled, active and with content.
    bool IsActive() const;
    /// Moves the content (only along the enabled axes).
    virtual void SetContentAnchoredPosition(Vector2 position);
    /// Sets one axis (0 x, 1 y) of the normalized position.
    virtual void SetNormalizedPosition(float value, int axis);

private:
    struct Bounds {
        Vector2 min, max;
        Vector2 size() const { return max - min; }
        friend bool operator==(const Bounds& a, const Bounds& b) {
            return a.min == b.min && a.max == b.max;
        }
    };

    void UpdateBounds() const;
    Bounds ContentBoundsInView() const;
    Vector2 CalculateOffset(Vector2 delta) const;
    float NormalizedOnAxis(int axis) const;

    Ref<RectTransform> content_;
    Ref<RectTransform> viewport_;
    bool horizontal_ = true;
    bool vertical_ = true;
    MovementType movementType_ = MovementType::Elastic;
    float elasticity_ = 0.1f;
    bool inertia_ = true;
    float decelerationRate_ = 0.135f;
    float scrollSensitivity_ = 1;
    Vector2 velocity_;
    ScrollRectEvent onValueChanged_;

    bool dragging_ = false;
    bool scrolling_ = false;
    Vector2 pointerStartLocalCursor_;
    Vector2 contentStartPosition_;
    mutable Bounds viewBounds_;
    mutable Bounds contentBounds_;
    bool hasPrev_ = false;
    Bounds prevViewBounds_;
    Bounds prevContentBounds_;
    Vector2 prevPosition_;
};

}  // namespace Engine::UI
