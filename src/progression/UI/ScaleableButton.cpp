/*
 * Animates the object's scale on press and release through a single tween slot. Both handlers ask
 * Acts first, then clear the slot with StopTween, so a new animation replaces the old one instead
 * of competing for the same scale.
 */
#include "progression/UI/ScaleableButton.h"

#include "platform/GameObject.h"

namespace Marrowby::UI {

void ScaleableButton::Reflect(Engine::TypeBuilder<ScaleableButton>& t) {
    t.Field("downScale", &ScaleableButton::downScale)
        .Field("upScale", &ScaleableButton::upScale)
        .Field("downDuration", &ScaleableButton::downDuration)
        .Field("upDuration", &ScaleableButton::upDuration)
        .Field("resetDuration", &ScaleableButton::resetDuration)
        .Field("m_button", &ScaleableButton::m_button);
}

void ScaleableButton::Awake() {
    // A button that is already set is kept. If none is found either, Acts returns false and
    // presses have no effect.
    if (!m_button) m_button = GetComponent<Engine::UI::Button>();
}

bool ScaleableButton::Acts() const {
    auto button = m_button.Get();
    return button && button->enabled() && button->IsInteractable();
}

void ScaleableButton::StopTween() {
    if (scaleTween) scaleTween->Kill();
    scaleTween.reset();
}

void ScaleableButton::OnPointerDown(Engine::EventSystems::PointerEventData&) {
    if (!Acts()) return;
    StopTween();
    scaleTween = Engine::Tween::Scale(transform(), downScale, downDuration);
}

void ScaleableButton::OnPointerUp(Engine::EventSystems::PointerEventData&) {
    if (!Acts()) return;
    StopTween();
    auto sequence = Engine::Sequence::Create();
    sequence->Append(Engine::Tween::Scale(transform(), upScale, upDuration));
    sequence->Append(Engine::Tween::Scale(transform(), 1.0f, resetDuration));
    // Keeping the whole sequence lets the next press stop both steps at once. With the defaults
    // the scale goes to 1.1 in 0.1 s, then to 1 in another 0.1 s.
    scaleTween = sequence;
}

void ScaleableButton::OnDestroy() {
    // Keeps a running tween from outliving the transform it drives.
    StopTween();
}

}  // namespace Marrowby::UI
