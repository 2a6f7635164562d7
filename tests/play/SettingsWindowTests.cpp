// The settings window: the sound switch follows and sets the mute flag; the legal and contact
// buttons open their addresses through the URL opener.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "config/CfgManager.h"
#include "framework/Data/DataBase.h"
#include "framework/Data/DataSettings.h"
#include "framework/PageTestSupport.h"
#include "platform/Transform.h"
#include "platform/UI/Text.h"
#include "platform/UrlOpener.h"
#include "play/PlayComponents.h"
#include "play/UI/SettingsWindow.h"
#include "progression/GameSystem/GameSystem.h"
#include "support/SaveSupport.h"

using Game::BVB::GameLinkSettings;
using Game::BVB::SettingsWindow;

namespace {

// Each test gets a fully started game on the shipped data and a URL opener that only records. A
// test opens the window with OpenWindow(), acts on its controls, and then reads `game` or
// `opened`.
class SettingsWindowTest : public PageTests::PageFixture {
protected:
    void SetUp() override {
        // Holds back the managers in the base SetUp, because the config manager has to be created
        // first; StartManagers() is called by hand further down.
        startManagers = false;
        PageFixture::SetUp();
        // The shipped templates, settings, tables and generated sprites.
        Engine::Application::SetGeneratedAssetsPath({});
        // Assets loaded before the path change would otherwise still be served from the caches.
        Engine::Resources::ClearCache();
        Engine::Assets::UnloadAll();
        OFramework::Cfg::RegisterConfigManagers();
        ASSERT_TRUE(OFramework::Orrin::CreateManager("OFramework.Cfg.CfgManager"));
        StartManagers();
        OFramework::Orrin::CfgMgr()->Initialize();
        Game::BVB::RegisterAimComponents();
        game = std::make_shared<Game::GameSystem>();
        game->Init();
        // The hook captures `this`, so it must not outlive the fixture; TearDown removes it before
        // anything else is taken down.
        Engine::UrlOpener::SetHook([this](const std::string& url) { opened.push_back(url); });
    }
    void TearDown() override {
        Engine::UrlOpener::SetHook({});
        if (game) game->UnInit();
        game.reset();
        // Save writes still pending after UnInit() get up to five seconds to finish before the
        // base fixture tears down what is left.
        OFramework::DataBase::WaitForPendingWrites(std::chrono::seconds(5));
        PageFixture::TearDown();
    }

    // Runs at most ten frames for the page to load. If it is still not open, the failure is
    // recorded and null is returned, so callers must check the pointer before using it.
    std::shared_ptr<SettingsWindow> OpenWindow() {
        auto task = pm->OpenPageAsync<SettingsWindow>(std::string(SettingsWindow::PagePath));
        for (int i = 0; i < 10 && !task.IsCompleted(); ++i) Frame();
        EXPECT_TRUE(task.IsCompleted()) << FirstError();
        return task.IsCompleted() ? task.Result() : nullptr;
    }
    /// Clicks `button` and lets the click throttle pass.
    void Click(const Engine::Ref<Engine::UI::Button>& button) {
        // An ASSERT in a helper leaves only the helper: a missing button fails the test, but the
        // caller goes on with its next line.
        ASSERT_TRUE(button.Get());
        button->Press();
        Frame(0.3);
    }

    std::shared_ptr<Game::GameSystem> game;
    std::vector<std::string> opened;
};

TEST_F(SettingsWindowTest, TheSoundToggleShowsAndWritesTheMuteFlag) {
    // Both start states are tried, and each is flipped and flipped back, so both directions of the
    // switch are covered twice.
    for (bool muted : {false, true}) {
        game->SetIsMute(muted);
        auto window = OpenWindow();
        ASSERT_TRUE(window) << FirstError();
        ASSERT_TRUE(window->_soundToggle.Get());
        // The switch shows sound, the flag stores mute, so one is the inverse of the other: muted
        // = false must give isOn = true.
        EXPECT_EQ(window->_soundToggle->isOn(), !muted);

        // The knob sits at the side of the state: right when the sound is on.
        auto* knob = window->_soundToggle->transform().Find("Knob");
        ASSERT_TRUE(knob);
        auto knobX = [knob] { return knob->localPosition().x; };
        EXPECT_EQ(knobX() > 0, !muted) << knobX();

        // The switch stands at !muted here, so setting it to `muted` is the flip. With muted =
        // false it goes off and IsMute() must turn true at once, while the knob is read only after
        // 0.3 seconds of frames.
        window->_soundToggle->SetIsOn(muted);  // flip it
        EXPECT_EQ(game->IsMute(), !muted);
        Frame(0.3);
        EXPECT_EQ(knobX() > 0, muted) << knobX();
        window->_soundToggle->SetIsOn(!muted);
        EXPECT_EQ(game->IsMute(), muted);
        Frame(0.3);
        EXPECT_EQ(knobX() > 0, !muted) << knobX();
        // Drawn over the "on" picture, so it shows in both states.
        auto* toggle = &window->_soundToggle->transform();
        EXPECT_EQ(toggle->children().back().get(), &knob->gameObject());
        // Closed so that the next pass opens the window afresh and has to read the new flag.
        window->Close();
        Frame();
    }
}

TEST_F(SettingsWindowTest, TheButtonsOpenTheConfiguredAddresses) {
    const auto links = GameLinkSettings::Load();
    auto window = OpenWindow();
    ASSERT_TRUE(window) << FirstError();
    Click(window->_privacyButton);
    Click(window->_termOfUseButton);
    Click(window->_contactButton);
    // Comparing whole vectors checks the order of the clicks and that each one opened exactly one
    // address.
    const std::vector<std::string> expected = {
        links->privacyPolicyUrl, links->termsOfUseUrl,
        "mailto:" + links->supportEmail + "?subject=Ball%20vs%20Blocks"};
    EXPECT_EQ(opened, expected);
    // The shipped record is readable and names real web pages.
    EXPECT_EQ(links->privacyPolicyUrl.rfind("https://", 0), 0u);
    // With position 0, rfind can match only at the very start, so a result of 0 means the address
    // has this prefix.
    EXPECT_EQ(links->termsOfUseUrl.rfind("https://", 0), 0u);
    EXPECT_NE(links->supportEmail.find('@'), std::string::npos);
    EXPECT_FALSE(log.Contains(Engine::LogType::Error, ""));
}

TEST_F(SettingsWindowTest, WithoutABrowserTheAddressIsShownInAToast) {
    // Takes out the recording hook set in SetUp, so the opener has to try a real start.
    Engine::UrlOpener::SetHook({});
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    // Copied because setenv may invalidate the pointer from getenv; afterwards `driver` only tells
    // whether the variable was set at all.
    const std::string saved = driver ? driver : "";
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);  // no display: nothing can be started
    const auto links = GameLinkSettings::Load();
    auto window = OpenWindow();
    ASSERT_TRUE(window) << FirstError();
    // For the contact button the toast has to contain the plain mail address, which is what a
    // player can copy down.
    const struct {
        Engine::Ref<Engine::UI::Button> button;
        std::string address;
    } cases[] = {{window->_privacyButton, links->privacyPolicyUrl},
                 {window->_termOfUseButton, links->termsOfUseUrl},
                 {window->_contactButton, links->supportEmail}};
    for (const auto& c : cases) {
        Click(c.button);
        auto toast = pm->FindPage("Common/Prefabs/UI/ToastPopup");
        ASSERT_TRUE(toast) << c.address << ": " << FirstError();
        bool shown = false;
        for (auto& text : toast->gameObject().GetComponentsInChildren<Engine::UI::Text>())
            shown = shown || text->text().find(c.address) != std::string::npos;
        EXPECT_TRUE(shown) << c.address;
        // A toast left open could be found again by the next case and be checked against the wrong
        // address.
        toast->Close();
        Frame();
    }
    // The environment belongs to the whole process, so later tests need the old value back, or no
    // variable if there was none.
    if (driver)
        ::setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else
        ::unsetenv("SDL_VIDEODRIVER");
}

TEST_F(SettingsWindowTest, AQuickSecondClickIsDropped) {
    auto window = OpenWindow();
    ASSERT_TRUE(window);
    // Pressed directly and not through Click(), which would run 0.3 seconds of frames between the
    // two and let the throttle expire.
    window->_privacyButton->Press();
    window->_privacyButton->Press();
    EXPECT_EQ(opened.size(), 1u);
}

TEST(SettingsWindowContact, TheMailAddressIsAWellFormedUri) {
    // '@' and '+' stay as they are in the address, while spaces, reserved characters and non-ASCII
    // bytes are percent-encoded: "Q&A #1?" becomes "Q%26A%20%231%3F". An encoded line break
    // (%0D%0A) stays part of the address and cannot begin a new header.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"support@quennet.com", "Ball vs Blocks",
         "mailto:support@quennet.com?subject=Ball%20vs%20Blocks"},
        {"a+b@x.org", "Q&A #1?", "mailto:a+b@x.org?subject=Q%26A%20%231%3F"},
        {"we ird@x", "\xC3\x89t\xC3\xA9", "mailto:we%20ird@x?subject=%C3%89t%C3%A9"},
        {"a@b\r\nBcc: c@d", "x", "mailto:a@b%0D%0ABcc%3A%20c@d?subject=x"},
    };
    for (const auto& [email, subject, url] : cases) {
        EXPECT_EQ(SettingsWindow::ContactUrl(email, subject), url);
        EXPECT_TRUE(Engine::UrlOpener::IsAllowed(url)) << url;
    }
}

class GameLinkSettingsRecord : public TestSupport::QuietLogTest {};

TEST_F(GameLinkSettingsRecord, MissingOrBadKeysKeepTheirDefaults) {
    GameLinkSettings record;
    const GameLinkSettings defaults;
    // One key is valid, one is absent and one has the wrong type. The call still returns true: a
    // bad key costs only its own value and an error naming it.
    ASSERT_TRUE(record.FromJson(nlohmann::ordered_json::parse(
        R"({"privacyPolicyUrl": "https://example.com/p", "supportEmail": 5})")));
    EXPECT_EQ(record.privacyPolicyUrl, "https://example.com/p");
    EXPECT_EQ(record.termsOfUseUrl, defaults.termsOfUseUrl);
    EXPECT_EQ(record.supportEmail, defaults.supportEmail);  // wrong type: kept
    EXPECT_TRUE(log.Contains(Engine::LogType::Error, "supportEmail"));
}

}  // namespace
