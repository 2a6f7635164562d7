/*
 * Keeps the visual state of a control in step with its flags. Event handlers and setters change a
 * flag or setting, then call EvaluateAndTransitionToSelectionState, which derives one state and
 * calls DoStateTransition only if that state is not already shown. The tint path remembers both
 * the graphic's untinted colour and the last colour it applied, so tints do not pile up and can be
 * undone. Clearing shown_ is how a setter forces a repaint when the state itself is unchanged.
 */
#include "platform/UI/Selectable.h"

#include "platform/GameObject.h"
#include "platform/UI/CanvasGroup.h"
#include "platform/UI/EventSystem.h"
#include "platform/UI/PointerEventData.h"

namespace Engine::UI {

namespace {
Color Scaled(Color c, float k) {
    // Alpha is scaled and clamped like the other channels: the default disabled alpha of about
    // 0.502 with a multiplier of 2 becomes 1, so the control no longer looks faded.
    auto f = [k](float v) { return Mathf::Clamp01(v * k); };
    return {f(c.r), f(c.g), f(c.b), f(c.a)};
}
}  // namespace

void Selectable::SetInteractable(bool v) {
    if (interactable_ == v) return;
    interactable_ = v;
    EvaluateAndTransitionToSelectionState();
}

bool Selectable::IsInteractable() const {
    if (!interactable_) return false;
    // Asked by every button every frame: no reference count (the walk up runs no user code).
    return !attached() || CanvasGroup::IsInteractableInHierarchy(gameObject());
}

bool Selectable::IsPressed() const {
    return IsActive() && IsInteractable() && isPointerDown_;
}

bool Selectable::IsHighlighted() const {
    return IsActive() && IsInteractable() && isPointerInside_ && !isPointerDown_;
}

void Selectable::SetTargetGraphic(Graphic* g) {
    // Set even for a null graphic, so that Awake does not replace a deliberate "no target" with
    // the object's own graphic.
    targetGraphicSet_ = true;
    targetGraphic_ = g ? g->self<Graphic>() : nullptr;
    shown_ = false;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::SetTransition(Transition t) {
    transition_ = t;
    shown_ = false;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::SetColors(const ColorBlock& c) {
    colors_ = c;
    shown_ = false;
    EvaluateAndTransitionToSelectionState();
}

// The order of the tests is the priority. A selected control under the pointer reports Selected,
// not Highlighted, and a non-interactable one is Disabled even while its pointer flags are still
// set.
Selectable::SelectionState Selectable::currentSelectionState() const {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (isPointerDown_) return SelectionState::Pressed;
    if (hasSelection_) return SelectionState::Selected;
    if (isPointerInside_) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

// Only asks the event system for the change; hasSelection_ itself is set in OnSelect.
void Selectable::Select() {
    auto* system = EventSystems::EventSystem::current();
    if (!system || system->alreadySelecting()) return;
    system->SetSelectedGameObject(&gameObject());
}

void Selectable::OnPointerDown(EventSystems::PointerEventData& eventData) {
    // Other buttons are ignored here and in OnPointerUp, so releasing the right button does not
    // end a press held with the left.
    if (eventData.button() != EventSystems::InputButton::Left) return;
    isPointerDown_ = true;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::OnPointerUp(EventSystems::PointerEventData& eventData) {
    if (eventData.button() != EventSystems::InputButton::Left) return;
    isPointerDown_ = false;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::OnPointerEnter(EventSystems::PointerEventData&) {
    isPointerInside_ = true;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::OnPointerExit(EventSystems::PointerEventData&) {
    isPointerInside_ = false;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::OnSelect(EventSystems::BaseEventData&) {
    hasSelection_ = true;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::OnDeselect(EventSystems::BaseEventData&) {
    hasSelection_ = false;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::Awake() {
    if (!targetGraphicSet_) targetGraphic_ = GetComponent<Graphic>();
}

void Selectable::OnEnable() {
    shown_ = false;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::OnDisable() {
    // A disabled control may miss the matching up, exit or deselect event, so the flags are
    // dropped here to keep it from coming back pressed or highlighted. RestoreGraphic is called
    // directly because the evaluation returns early while inactive.
    isPointerDown_ = false;
    isPointerInside_ = false;
    hasSelection_ = false;
    shown_ = false;
    RestoreGraphic();
}

void Selectable::Update() {
    EvaluateAndTransitionToSelectionState();
}

void Selectable::EvaluateAndTransitionToSelectionState() {
    // Setters called while inactive only store their values; OnEnable clears shown_ and shows the
    // result.
    if (!IsActive()) return;
    const SelectionState state = currentSelectionState();
    if (shown_ && state == shownState_) return;
    shown_ = true;
    shownState_ = state;
    DoStateTransition(state);
}

void Selectable::DoStateTransition(SelectionState state) {
    if (transition_ != Transition::ColorTint) {
        RestoreGraphic();
        return;
    }
    Color tint = colors_.normalColor;
    switch (state) {
        case SelectionState::Normal:
            break;
        case SelectionState::Highlighted:
            tint = colors_.highlightedColor;
            break;
        case SelectionState::Pressed:
            tint = colors_.pressedColor;
            break;
        case SelectionState::Selected:
            tint = colors_.selectedColor;
            break;
        case SelectionState::Disabled:
            tint = colors_.disabledColor;
            break;
    }
    ApplyTint(Scaled(tint, colors_.colorMultiplier));
}

void Selectable::ApplyTint(Color tint) {
    auto g = targetGraphic_.Get();
    if (g != tinted_.Get()) {
        RestoreGraphic();
        tinted_ = g;
        if (!g) return;
        baseColor_ = g->color();
        appliedColor_ = baseColor_;
    }
    if (!g) return;
    // A colour other than the one last applied was set from outside and becomes the new base.
    // Otherwise the base stays: white pressed at 0.784 shows 0.784, and the next state multiplies
    // 1 again, not 0.784.
    if (g->color() != appliedColor_) baseColor_ = g->color();
    appliedColor_ = baseColor_ * tint;
    if (g->color() != appliedColor_) g->SetColor(appliedColor_);
}

void Selectable::RestoreGraphic() {
    auto g = tinted_.Get();
    // Puts the base back only while our tint is still showing; a colour set from outside since
    // then is left alone.
    if (g && g->color() == appliedColor_ && appliedColor_ != baseColor_) g->SetColor(baseColor_);
    tinted_.Reset();
}

}  // namespace Engine::UI

namespace Engine::UI {

void Selectable::Reflect(TypeBuilder<Selectable>& t) {
    // The setter keeps the member pointer by value and routes a changed copy of the whole block
    // through SetColors, so setting one template colour also repaints.
    auto colour = [&t](const char* name, Color ColorBlock::*member) {
        t.Property<Color>(name, [member](Selectable& s, Color c) {
            auto block = s.colors();
            block.*member = c;
            s.SetColors(block);
        });
    };
    t.Property<bool>("interactable", [](Selectable& s, bool v) { s.SetInteractable(v); })
        .Property<Ref<Graphic>>(
            "targetGraphic",
            [](Selectable& s, Ref<Graphic> g) { s.SetTargetGraphic(g.Get().get()); })
        .Property<Transition>("transition",
                              [](Selectable& s, Transition v) { s.SetTransition(v); });
    colour("normalColor", &ColorBlock::normalColor);
    colour("highlightedColor", &ColorBlock::highlightedColor);
    colour("pressedColor", &ColorBlock::pressedColor);
    colour("selectedColor", &ColorBlock::selectedColor);
    colour("disabledColor", &ColorBlock::disabledColor);
    t.Property<float>("colorMultiplier", [](Selectable& s, float v) {
        auto block = s.colors();
        block.colorMultiplier = v;
        s.SetColors(block);
    });
}

}  // namespace Engine::UI
