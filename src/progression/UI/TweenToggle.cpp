/*
 * Keeps a switch's background sprite and knob in step with its toggle. Start subscribes and places
 * both directly from the current state; later changes arrive in OnValueChanged, which swaps the
 * sprite at once and slides the knob. OnDestroy removes the subscription and stops a running
 * slide.
 */
#include "progression/UI/TweenToggle.h"

#include "platform/GameObject.h"
#include "platform/Transform.h"

namespace Marrowby::UI {

void TweenToggle::Reflect(Engine::TypeBuilder<TweenToggle>& t) {
    t.Field("_toggle", &TweenToggle::_toggle)
        .Field("_toggleBgImg", &TweenToggle::_toggleBgImg)
        .Field("_toggleOffSprite", &TweenToggle::_toggleOffSprite)
        .Field("_toggleOnSprite", &TweenToggle::_toggleOnSprite)
        .Field("_swichButtonTF", &TweenToggle::_swichButtonTF)
        .Field("_aniDurantion", &TweenToggle::_aniDurantion);
}

void TweenToggle::Start() {
    auto toggle = _toggle.Get();
    if (!toggle) return;
    Engine::Ref<TweenToggle> self(this->self<TweenToggle>());
    // Kept apart from the public _toggle, so OnDestroy takes the listener off the toggle that
    // received it even if _toggle was reassigned.
    _listened = toggle;
    _listener = toggle->onValueChanged().AddListener([self](bool on) {
        if (auto t = self.Get()) t->OnValueChanged(on);
    });
    const bool on = toggle->isOn();
    ShowBackground(on);
    if (auto knob = _swichButtonTF.Get()) {
        auto& tf = knob->transform();
        const auto p = tf.localPosition();
        tf.SetLocalPosition(Engine::Vector3(on ? kKnobX : -kKnobX, p.y, p.z));
    }
}

void TweenToggle::ShowBackground(bool on) {
    if (auto bg = _toggleBgImg.Get()) bg->SetSprite(on ? _toggleOnSprite : _toggleOffSprite);
}

void TweenToggle::OnValueChanged(bool on) {
    ShowBackground(on);
    auto knob = _swichButtonTF.Get();
    if (!knob) return;
    // Stops the earlier slide first; otherwise a quick second flip would leave two tweens writing
    // the knob's x.
    if (_knobTween) _knobTween->Kill();
    _knobTween = Engine::Tween::LocalMoveX(knob->transform(), on ? kKnobX : -kKnobX, _aniDurantion);
}

void TweenToggle::OnDestroy() {
    if (auto toggle = _listened.Get()) toggle->onValueChanged().RemoveListener(_listener);
    if (_knobTween) _knobTween->Kill();
    _knobTween.reset();
}

}  // namespace Marrowby::UI
