/*
 * Colours a label from the toggle on the same object, through a listener that Start adds and
 * OnDestroy removes.
 */
#include "progression/Redeem/TextColorChangeToggle.h"

#include "platform/GameObject.h"

namespace Game::Redeem {

void TextColorChangeToggle::Reflect(Engine::TypeBuilder<TextColorChangeToggle>& t) {
    t.Field("_onColor", &TextColorChangeToggle::_onColor)
        .Field("_offColor", &TextColorChangeToggle::_offColor)
        .Field("_text", &TextColorChangeToggle::_text);
}

void TextColorChangeToggle::Start() {
    auto toggle = GetComponent<Engine::UI::Toggle>();
    if (!toggle) return;
    _toggle = toggle;
    Engine::Ref<TextColorChangeToggle> self(this->self<TextColorChangeToggle>());
    _listener = toggle->onValueChanged().AddListener([self](bool on) {
        if (auto c = self.Get()) c->Show(on);
    });
    // The listener hears later changes only, so the current state is painted here.
    Show(toggle->isOn());
}

void TextColorChangeToggle::OnDestroy() {
    // A _listener of -1 means none was added, as when Start found no toggle.
    if (auto toggle = _toggle.Get(); toggle && _listener >= 0)
        toggle->onValueChanged().RemoveListener(_listener);
    _listener = -1;
}

void TextColorChangeToggle::Show(bool on) {
    if (auto text = _text.Get()) text->SetColor(on ? _onColor : _offColor);
}

}  // namespace Game::Redeem
