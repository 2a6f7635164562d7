/*
 * Connects the settings window to the sound state and to the legal and support links. The mute
 * flag in GameSystem is the source for the toggle: ShowMuteState copies it to the screen without
 * raising an event, and OnSoundToggleChanged writes the player's change back. PlaceKnob draws the
 * result, jumping on a refresh and sliding on a change by the player. The link buttons read
 * GameLinkSettings and fall back to a toast with the address when nothing could open it.
 */
#include "play/UI/SettingsWindow.h"

#include <algorithm>
#include <any>

#include "framework/Orrin.h"
#include "framework/PDebug.h"
#include "framework/UI/UIExtensions.h"
#include "platform/Application.h"
#include "platform/Runtime.h"
#include "platform/Transform.h"
#include "platform/Tween.h"
#include "platform/UI/RectTransform.h"
#include "platform/UI/UITweens.h"
#include "platform/UrlOpener.h"
#include "progression/GameSystem/GameSystem.h"
#include "progression/ToastPopup.h"

namespace Game::BVB {

namespace {

/// Percent-encodes every byte outside the unreserved set and `keep`.
std::string Encode(std::string_view text, std::string_view keep) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char ch : text) {
        // Needed for bytes from 0x80 up: as a signed char they would be negative, and the shift
        // below would index before the start of kHex.
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' ||
                           keep.find(ch) != std::string_view::npos;
        if (plain) {
            out.push_back(ch);
        } else {
            out.push_back('%');
            // The high half comes first, so a space, 0x20, gives "%20". Text in UTF-8 is escaped
            // byte by byte, as URIs expect.
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 0xF]);
        }
    }
    return out;
}

}  // namespace

// ---- GameLinkSettings -------------------------------------------------------------------------

std::shared_ptr<const GameLinkSettings> GameLinkSettings::Load() {
    // The result is never null: without a settings record the caller gets one with the default
    // field values, so the click handlers can use it unchecked.
    if (auto record = OFramework::Orrin::GetSettings<GameLinkSettings>()) return record;
    return std::make_shared<GameLinkSettings>();
}

void GameLinkSettings::ReadJson(const nlohmann::ordered_json& json) {
    SettingsBase::ReadJson(json);
    ReadField(json, "privacyPolicyUrl", privacyPolicyUrl);
    ReadField(json, "termsOfUseUrl", termsOfUseUrl);
    ReadField(json, "supportEmail", supportEmail);
}

// ---- SettingsWindow ---------------------------------------------------------------------------

void SettingsWindow::Register() {
    Engine::ComponentRegistry::Register<SettingsWindow>(std::string(TypeName));
}

void SettingsWindow::Reflect(Engine::TypeBuilder<SettingsWindow>& t) {
    t.Base<OFramework::Page::PageBase>()
        .Field("_privacyButton", &SettingsWindow::_privacyButton)
        .Field("_termOfUseButton", &SettingsWindow::_termOfUseButton)
        .Field("_contactButton", &SettingsWindow::_contactButton)
        .Field("_soundToggle", &SettingsWindow::_soundToggle);
}

void SettingsWindow::OnPageAwake() {
    _links = GameLinkSettings::Load();
    std::weak_ptr<SettingsWindow> weak = self<SettingsWindow>();
    // The helper runs only inside this method, so it may capture this; the click callback it
    // creates lives longer and holds the window weakly.
    auto attach = [this, weak](const Engine::Ref<Engine::UI::Button>& ref,
                               void (SettingsWindow::*handler)()) {
        if (auto button = ref.Get())
            OFramework::UIExtensions::AddButtonClick(
                *button,
                [weak, handler] {
                    if (auto window = weak.lock(); window && !window->IsDestroyed())
                        ((*window).*handler)();
                },
                *this);
    };
    attach(_privacyButton, &SettingsWindow::OnPrivacyClick);
    attach(_termOfUseButton, &SettingsWindow::OnTermOfUseClick);
    attach(_contactButton, &SettingsWindow::ContactUsButton);
    ShowMuteState();
    if (auto toggle = _soundToggle.Get()) {
        // The returned id is kept so that OnPageDestroy can take this listener off again; a
        // negative id there means none is attached.
        _toggleListener = toggle->onValueChanged().AddListener([weak](bool isOn) {
            if (auto window = weak.lock(); window && !window->IsDestroyed())
                window->OnSoundToggleChanged(isOn);
        });
    }
}

void SettingsWindow::OnPageCreate(const OFramework::Event::Arguments&) {
    // A window kept for reuse shows the state of now, not of its first opening.
    ShowMuteState();
}

void SettingsWindow::OnPageDestroy() {
    if (auto toggle = _soundToggle.Get(); toggle && _toggleListener >= 0)
        toggle->onValueChanged().RemoveListener(_toggleListener);
    _toggleListener = -1;
}

void SettingsWindow::ShowMuteState() {
    auto toggle = _soundToggle.Get();
    if (!toggle) return;
    const auto* game = GameSystem::Instance();
    // The toggle means sound on, the opposite of mute, and without a GameSystem it shows on.
    // Setting it without notification keeps a mere refresh from running OnSoundToggleChanged and
    // writing the state back.
    toggle->SetIsOnWithoutNotify(!(game && game->IsMute()));
    PlaceKnob(toggle->isOn(), false);
}

// Does nothing if the toggle, its knob child or either rectangle is missing, so a template without
// a knob still has a working toggle.
void SettingsWindow::PlaceKnob(bool isOn, bool animate) {
    auto toggle = _soundToggle.Get();
    auto* knob = toggle ? toggle->transform().Find(KnobName) : nullptr;
    auto track = toggle ? Engine::RectTransform::Find(toggle->gameObject()) : nullptr;
    auto rect = knob ? Engine::RectTransform::Find(knob->gameObject()) : nullptr;
    if (!rect || !track) return;
    // The knob sits at the track's right end when on, at its left end when off.
    const float reach = std::max(0.0f, (track->rect().width - rect->rect().width) / 2 - 3);
    const float x = isOn ? reach : -reach;
    // A slide still under way from an earlier change would go on moving the knob away from the new
    // place.
    Engine::Tween::KillTweensOf(rect.get());
    // Without a running engine the knob is set directly, so its position is right there too; only
    // x changes and y is kept.
    if (animate && Engine::Runtime::TryCurrent())
        Engine::UI::DOAnchorPosX(*rect, x, KnobSeconds)->SetEase(Engine::Ease::OutQuad);
    else
        rect->SetAnchoredPosition({x, rect->anchoredPosition().y});
}

// The knob moves before the state is looked up, so it follows the toggle even when there is no
// GameSystem to store the change.
void SettingsWindow::OnSoundToggleChanged(bool isOn) {
    PlaceKnob(isOn, true);
    auto* game = GameSystem::Instance();
    if (!game) {
        OFramework::PDebug::LogWarning("SettingsWindow: no game state to mute");
        return;
    }
    game->SetIsMute(!isOn);
}

void SettingsWindow::OnPrivacyClick() {
    // Loads the links on demand in case the handler is called before OnPageAwake has run.
    if (!_links) _links = GameLinkSettings::Load();
    if (Engine::UrlOpener::Open(_links->privacyPolicyUrl) ==
        Engine::UrlOpener::OpenResult::NotOpened)
        ToastPopup::Show(LinkNotOpenedKey, {std::any(_links->privacyPolicyUrl)});
}

void SettingsWindow::OnTermOfUseClick() {
    if (!_links) _links = GameLinkSettings::Load();
    if (Engine::UrlOpener::Open(_links->termsOfUseUrl) == Engine::UrlOpener::OpenResult::NotOpened)
        ToastPopup::Show(LinkNotOpenedKey, {std::any(_links->termsOfUseUrl)});
}

// Builds a mail link with the product name as subject, so that support can tell which game a
// message is about.
void SettingsWindow::ContactUsButton() {
    if (!_links) _links = GameLinkSettings::Load();
    const auto opened = Engine::UrlOpener::Open(
        ContactUrl(_links->supportEmail, Engine::Application::productName()));
    // Without a mail program the player can still write to the address by hand.
    if (opened == Engine::UrlOpener::OpenResult::NotOpened)
        ToastPopup::Show(MailNotOpenedKey, {std::any(_links->supportEmail)});
}

// The subject keeps no extra characters: "A & B" becomes "A%20%26%20B", as a bare '&' would end
// the subject and begin another field.
std::string SettingsWindow::ContactUrl(std::string_view email, std::string_view subject) {
    // '@' and the characters an address may carry stay readable; '?', '&', '#', spaces and the
    // like would change the URI's meaning or break it, so they are escaped.
    return "mailto:" + Encode(email, "@+!$'*=") + "?subject=" + Encode(subject, "");
}

}  // namespace Game::BVB
