/*
 * Turns a left-button click into the click event, with OnPointerClick going through Press() so the
 * active-and-interactable check covers both ways in.
 */
#include "platform/UI/Button.h"

#include "platform/UI/PointerEventData.h"

namespace Engine::UI {

void Button::Press() {
    if (!IsActive() || !IsInteractable()) return;
    onClick_.Invoke();
}

void Button::OnPointerClick(EventSystems::PointerEventData& eventData) {
    if (eventData.button() != EventSystems::InputButton::Left) return;
    Press();
}

}  // namespace Engine::UI

namespace Engine::UI {

void Button::Reflect(TypeBuilder<Button>& t) {
    t.Base<Selectable>();
}

}  // namespace Engine::UI
