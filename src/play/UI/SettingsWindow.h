#pragma once
/// SettingsWindow: the sound switch and the legal and contact links. The toggle is on exactly
/// while the game is not muted; the privacy and terms buttons open their pages in the browser,
/// the contact button a mail to the support address. The addresses come from GameLinkSettings.

#include <memory>
#include <string>
#include <string_view>

#include "framework/Page/PageBase.h"
#include "framework/SettingsBase.h"
#include "platform/ComponentRegistry.h"
#include "platform/Object.h"
#include "platform/UI/Button.h"
#include "platform/UI/Toggle.h"

namespace Game::BVB {

/// The game's outside addresses, at "Orrin/Settings/GameLinkSettings".
class GameLinkSettings : public OFramework::SettingsBase {
public:
    static constexpr std::string_view TypeName = "Game.GameLinkSettings";
    GameLinkSettings() : SettingsBase(TypeName) {}

    std::string privacyPolicyUrl = "https://www.quennet.com/marrowby/privacy-policy.html";
    std::string termsOfUseUrl = "https://www.quennet.com/marrowby/terms-of-use.html";
    std::string supportEmail = "support@quennet.com";

    /// The shipped record, or the defaults above when it cannot be read.
    static std::shared_ptr<const GameLinkSettings> Load();

protected:
    void ReadJson(const nlohmann::ordered_json& json) override;
};

class SettingsWindow : public OFramework::Page::PageBase {
public:
    static constexpr std::string_view TypeName = "Game.BVB.SettingsWindow";
    static constexpr std::string_view PagePath = "Common/Prefabs/UI/SettingsWindow";
    /// The toggle's child that slides to the side of its state, and how long it takes.
    static constexpr std::string_view KnobName = "Knob";
    static constexpr float KnobSeconds = 0.15f;
    /// Toasts shown, with the address, when no browser or mail program could be started.
    static constexpr std::string_view LinkNotOpenedKey = "settings_link_not_opened";
    static constexpr std::string_view MailNotOpenedKey = "settings_mail_not_opened";

    Engine::Ref<Engine::UI::Button> _privacyButton;
    Engine::Ref<Engine::UI::Button> _termOfUseButton;
    Engine::Ref<Engine::UI::Button> _contactButton;
    Engine::Ref<Engine::UI::Toggle> _soundToggle;

    /// Mutes the game when the toggle goes off, unmutes it when it goes on.
    void OnSoundToggleChanged(bool isOn);
    void OnPrivacyClick();
    void OnTermOfUseClick();
    /// Opens a mail to the support address with the product name as its subject.
    void ContactUsButton();

    /// "mailto:{0}?subject={1}" of `email` and `subject`, each percent-encoded so that the
    /// result is a well-formed absolute URI (spaces become "%20"; '@' stays).
    static std::string ContactUrl(std::string_view email, std::string_view subject);

    /// Registers "Game.BVB.SettingsWindow" for templates. Safe to repeat.
    static void Register();
    static void Reflect(Engine::TypeBuilder<SettingsWindow>& t);

protected:
    void OnPageAwake() override;
    void OnPageCreate(const OFramework::Event::Arguments& args) override;
    void OnPageDestroy() override;

private:
    void ShowMuteState();
    void PlaceKnob(bool isOn, bool animate);

    std::shared_ptr<const GameLinkSettings> _links;
    int _toggleListener = -1;
};

}  // namespace Game::BVB
