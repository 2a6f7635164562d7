// The game page: counters that follow the game state, the organic and campaign faces, the
// money button's hint, and buttons whose screens may not be shipped yet.

#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "platform/GameObject.h"
#include "platform/PlayerPrefs.h"
#include "platform/Sprite.h"
#include "platform/Transform.h"
#include "platform/UI/Button.h"
#include "platform/UI/Image.h"
#include "platform/UI/Text.h"
#include "play/GamePageFixture.h"
#include "play/UI/GamePage.h"

namespace {

using Game::BVB::GamePage;

/// A page that keeps the arguments it was opened with.
class ArgsPage : public OFramework::Page::PageBase {
public:
    // The template written by Ship names this type as a string, and the declared PageBase parent
    // is what lets it be opened as a page.
    static void Reflect(Engine::TypeBuilder<ArgsPage>& t) { t.Base<OFramework::Page::PageBase>(); }
    std::vector<std::any> args;

protected:
    // Copies the arguments at creation, so a test can still inspect them after the click that
    // opened the page has returned.
    void OnPageCreate(const OFramework::Event::Arguments& a) override { args = a.args; }
};

// Drives a real GamePage through its node paths. Tests change the state through system, publish
// events or click, then read texts, sprites and active flags back. Target screens exist only after
// Ship has written a template for them, so a test chooses whether an open succeeds or fails.
class GamePageTest : public PlayPageTests::PlayPageFixture {
protected:
    void SetUp() override {
        PlayPageFixture::SetUp();
        // Both types must be registered before a page is opened; the string here has to match the
        // type name in the template that Ship writes.
        GamePage::Register();
        Engine::ComponentRegistry::Register<ArgsPage>("Tests.ArgsPage");
    }

    // The result may be null, so tests assert it first and print FirstError() as the reason.
    std::shared_ptr<GamePage> Open() {
        auto page = OpenPage<GamePage>(std::string(GamePage::PagePath));
        Frame();  // the ball skin icon arrives on a later frame
        return page;
    }
    /// Ships a template for `path` whose page records its arguments.
    void Ship(std::string_view path) {
        Write(std::string(path) + ".prefab.json",
              R"({"layer": "UI", "components": [{"type": "Tests.ArgsPage"}]})");
        // Without this, a lookup of the same path made before the write could still be answered
        // from the cache.
        Engine::Resources::ClearCache();
    }
    /// Errors logged that name `path`.
    int Errors(std::string_view path) const {
        // Counts messages, not occurrences: a message naming the path twice adds 1. A single
        // failed open may log several messages, so tests compare with zero or with a measured
        // count per open.
        int count = 0;
        for (const auto& m : log.Messages(Engine::LogType::Error))
            count += m.find(path) != std::string::npos ? 1 : 0;
        return count;
    }
    // Null both when no page is open at the path and when the open page is not an ArgsPage.
    std::shared_ptr<ArgsPage> Opened(std::string_view path) {
        return std::dynamic_pointer_cast<ArgsPage>(pm->FindPage(path));
    }

    static std::string TextAt(GamePage& page, const char* path) {
        auto* t = page.transform().Find(path);
        auto text = t ? t->gameObject().GetComponent<Engine::UI::Text>() : nullptr;
        return text ? text->text() : "<none>";
    }
    // A missing node counts as hidden too. activeSelf reads the node's own flag, so an inactive
    // parent does not change the answer.
    static bool ShownAt(GamePage& page, const char* path) {
        auto* t = page.transform().Find(path);
        return t && t->gameObject().activeSelf();
    }
    /// Clicks the button at `path` and lets the click throttle pass.
    void Click(GamePage& page, const char* path) {
        // A failed ASSERT leaves this helper but not the calling test, which carries on with its
        // next statement.
        auto* t = page.transform().Find(path);
        ASSERT_TRUE(t) << path;
        auto button = t->gameObject().GetComponent<Engine::UI::Button>();
        ASSERT_TRUE(button) << path;
        button->Press();
        // Three frames of 0.1 s make 0.3 s, just past the quarter second in which a button drops
        // further clicks.
        Frames(3, 0.1);
    }
    std::string BallSprite(GamePage& page) {
        auto image = page.transform()
                         .Find("Content/BlockGameContent/Game/ReflectBall")
                         ->gameObject()
                         .GetComponent<Engine::UI::Image>();
        return image && image->sprite() ? image->sprite()->name() : "<none>";
    }
};

TEST_F(GamePageTest, CountersShowTheStateAndFollowItsUpdates) {
    // Cash is held in hundredths: 150'000 / 100 = 1'500, shown as "1.5K". Adding 50'000 later
    // makes 200'000, shown as "2K".
    system->AddItem(3001, 150'000);
    auto page = Open();
    ASSERT_TRUE(page) << FirstError();
    EXPECT_EQ(TextAt(*page, "Content/Top/CashBar/Text"), "1.5K");
    EXPECT_EQ(TextAt(*page, "Content/Top/CoinBar/Text"), "200");
    EXPECT_EQ(TextAt(*page, "Content/Top/Graphics/Text"), "0/3");

    // Coins are shown undivided: 200 at the start plus 1'300 is 1'500, again "1.5K".
    system->AddItem(3002, 1'300);
    system->AddItem(3001, 50'000);
    // No frame runs between the change and this check, so the counters must update inside
    // AddItem's own notification.
    EXPECT_EQ(TextAt(*page, "Content/Top/CoinBar/Text"), "1.5K");
    EXPECT_EQ(TextAt(*page, "Content/Top/CashBar/Text"), "2K");

    // Other items leave the counters alone.
    page->transform()
        .Find("Content/Top/CoinBar/Text")
        ->gameObject()
        .GetComponent<Engine::UI::Text>()
        ->SetText("stale");
    OFramework::Orrin::PublishEvent("OnItemUpdate", {std::any(3005), std::any(0), std::any(2)});
    EXPECT_EQ(TextAt(*page, "Content/Top/CoinBar/Text"), "stale");
    // The event carries zeros after the item id, yet the text returns to "1.5K": the page reads
    // the amount from the state and takes the event as a signal.
    OFramework::Orrin::PublishEvent("OnItemUpdate", {std::any(3002), std::any(0), std::any(0)});
    EXPECT_EQ(TextAt(*page, "Content/Top/CoinBar/Text"), "1.5K");

    system->AddGraph(101);
    EXPECT_EQ(TextAt(*page, "Content/Top/Graphics/Text"), "1/3");
}

TEST_F(GamePageTest, TheBallIconFollowsTheSkinInUse) {
    auto page = Open();
    ASSERT_TRUE(page) << FirstError();
    EXPECT_EQ(BallSprite(*page), "Classic");
    system->UseSkin(2);
    // The new icon also arrives on a later frame, so reading it right after UseSkin could still
    // give the old one.
    Frames(2);
    EXPECT_EQ(BallSprite(*page), "Fire");
    // An icon that cannot be loaded keeps the last picture.
    system->UseSkin(3);
    // The wait matters although no change is expected: without it the old icon would still be
    // there simply because loading had not finished.
    Frames(2);
    EXPECT_EQ(BallSprite(*page), "Fire");
}

TEST_F(GamePageTest, AnOrganicInstallHidesTheCashSideAndItsMoneyButtonsOpenTheShop) {
    // Set before Open, because the page is checked in the form it has when it first appears.
    SetOrganic(true);
    system->AddItem(3001, 150'000);
    auto page = Open();
    ASSERT_TRUE(page) << FirstError();
    EXPECT_FALSE(ShownAt(*page, "Content/PuzzleButton"));
    EXPECT_FALSE(ShownAt(*page, "Content/Top/Graphics"));
    EXPECT_FALSE(ShownAt(*page, "Content/RedeemButton"));
    // The cash amount stays visible but without a currency sign; a campaign install shows the same
    // 150'000 as "$1.5K".
    EXPECT_EQ(TextAt(*page, "Content/Top/CashBar/Text"), "1.5K");

    // Both screens are shipped, so a button that chose the wrong one would really open it and fail
    // the checks below.
    Ship(GamePage::ShopPagePath);
    Ship(GamePage::RedeemPagePath);
    Click(*page, "Content/Top/CoinBar");
    auto shop = Opened(GamePage::ShopPagePath);
    ASSERT_TRUE(shop) << FirstError();
    ASSERT_EQ(shop->args.size(), 1u);
    // The argument selects the tab: 1 from the coin bar, 0 from the cash bar. any_cast throws
    // unless the page passed exactly an int.
    EXPECT_EQ(std::any_cast<int>(shop->args[0]), 1);
    EXPECT_FALSE(Opened(GamePage::RedeemPagePath));
    Click(*page, "Content/Top/CashBar");
    // Fetched again because the second click has to deliver its own argument; a leftover 1 from
    // the coin bar would fail here.
    shop = Opened(GamePage::ShopPagePath);
    ASSERT_TRUE(shop);
    EXPECT_EQ(std::any_cast<int>(shop->args[0]), 0);
    EXPECT_FALSE(Opened(GamePage::RedeemPagePath));
}

TEST_F(GamePageTest, ACampaignInstallSeesEveryButtonAndTheRedeemScreen) {
    SetOrganic(false);
    system->AddItem(3001, 150'000);
    auto page = Open();
    ASSERT_TRUE(page) << FirstError();
    EXPECT_TRUE(ShownAt(*page, "Content/PuzzleButton"));
    EXPECT_TRUE(ShownAt(*page, "Content/Top/Graphics"));
    EXPECT_TRUE(ShownAt(*page, "Content/RedeemButton"));
    EXPECT_EQ(TextAt(*page, "Content/Top/CashBar/Text"), "$1.5K");

    // One row per button. Three buttons share the redeem screen and differ only in the tab, where
    // the cash bar and the redeem button both ask for 0.
    struct Case {
        const char* button;
        std::string_view page;
        int tab;  // -1: no argument
    } cases[] = {
        {"Content/Top/CoinBar", GamePage::RedeemPagePath, 1},
        {"Content/Top/CashBar", GamePage::RedeemPagePath, 0},
        {"Content/RedeemButton", GamePage::RedeemPagePath, 0},
        {"Content/PuzzleButton", GamePage::PuzzlesPagePath, -1},
        {"Content/Top/Graphics", GamePage::GraphsPagePath, -1},
        {"Content/Top/SettingsButton", GamePage::SettingsPagePath, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        Ship(c.page);
        Click(*page, c.button);
        auto opened = Opened(c.page);
        ASSERT_TRUE(opened) << FirstError();
        // A screen without tabs must get an empty argument list, not a default value.
        if (c.tab < 0) {
            EXPECT_TRUE(opened->args.empty());
        } else {
            ASSERT_EQ(opened->args.size(), 1u);
            EXPECT_EQ(std::any_cast<int>(opened->args[0]), c.tab);
        }
        // Closing between rows keeps them independent. The cash bar and redeem button rows expect
        // the same page and tab, so a page left open by the first would hide a failed open in the
        // second.
        opened->Close();
        Frame();
    }
    EXPECT_FALSE(Opened(GamePage::ShopPagePath));
}

TEST_F(GamePageTest, AScreenMissingFromTheAssetsIsAnErrorAndOpensNothing) {
    SetOrganic(false);
    auto page = Open();
    ASSERT_TRUE(page) << FirstError();
    for (const char* button : {"Content/Top/SettingsButton", "Content/PuzzleButton",
                               "Content/Top/Graphics", "Content/RedeemButton"}) {
        Click(*page, button);
    }
    Frame();
    for (auto path : {GamePage::SettingsPagePath, GamePage::PuzzlesPagePath,
                      GamePage::GraphsPagePath, GamePage::RedeemPagePath}) {
        // The path must appear in the log, so the error tells which screen is absent.
        EXPECT_GT(Errors(path), 0) << path;
        EXPECT_FALSE(pm->FindPage(path));
    }
}

TEST_F(GamePageTest, TheClickHintShowsFromLevelThreeUntilTheMoneyScreenIsOpened) {
    system->SetLevel(2);
    auto page = Open();
    ASSERT_TRUE(page) << FirstError();
    EXPECT_FALSE(page->IsClickAniShown());

    system->SetLevel(3);
    EXPECT_FALSE(page->IsClickAniShown());  // evaluated again only when a level finishes
    OFramework::Orrin::PublishEvent("OnLevelFinished");
    EXPECT_TRUE(page->IsClickAniShown());

    Click(*page, "Content/Top/CashBar");  // the screen is not shipped: still counts as opened
    EXPECT_FALSE(page->IsClickAniShown());
    EXPECT_EQ(Engine::PlayerPrefs::GetInt(std::string(GamePage::ShowedRedeemPageKey)), 1);
    // Level 7 is well past the threshold, so it is the stored flag alone that keeps the hint away
    // when the level event arrives.
    system->SetLevel(7);
    OFramework::Orrin::PublishEvent("OnLevelFinished");
    EXPECT_FALSE(page->IsClickAniShown());
}

TEST_F(GamePageTest, TheHintIsShownAtOnceOnALaterLevelAndTheRedeemButtonAlsoEndsIt) {
    SetOrganic(false);
    system->SetLevel(4);
    auto page = Open();
    ASSERT_TRUE(page) << FirstError();
    // No level event has been published: opening the page evaluates the hint as well.
    EXPECT_TRUE(page->IsClickAniShown());
    Click(*page, "Content/RedeemButton");
    EXPECT_FALSE(page->IsClickAniShown());
    EXPECT_EQ(Engine::PlayerPrefs::GetInt(std::string(GamePage::ShowedRedeemPageKey)), 1);
}

TEST_F(GamePageTest, TheStarsButtonShowsTheBonusLevelToast) {
    auto page = Open();
    ASSERT_TRUE(page) << FirstError();
    Click(*page, "Content/StarsButton");
    // FindPage returns the general page type; the cast also proves that a toast, and not some
    // other page, is open there.
    auto toast =
        std::dynamic_pointer_cast<Game::ToastPopup>(pm->FindPage(Game::ToastPopup::PagePath));
    ASSERT_TRUE(toast) << FirstError();
    EXPECT_EQ(toast->toastText->text(), "Fill the stars!");
}

TEST_F(GamePageTest, ButtonsDropClicksInsideAQuarterSecond) {
    auto page = Open();
    ASSERT_TRUE(page) << FirstError();
    auto settings = page->transform()
                        .Find("Content/Top/SettingsButton")
                        ->gameObject()
                        .GetComponent<Engine::UI::Button>();
    // The settings page is not among the test's assets: each accepted click fails alike.
    settings->Press();
    Frame(0.1);
    // Measures what one accepted click logs, so the final check does not depend on how many
    // messages a failed open writes.
    const int perOpen = Errors(GamePage::SettingsPagePath);
    ASSERT_GT(perOpen, 0);
    // Comes 0.1 s after the first press and is dropped. The next press comes 0.3 s later, 0.4 s
    // after the first, and is accepted.
    settings->Press();
    Frame(0.3);
    settings->Press();
    Frame();
    // Two accepted clicks out of three: a throttle that let the middle one through would give 3 *
    // perOpen.
    EXPECT_EQ(Errors(GamePage::SettingsPagePath), 2 * perOpen);
}

TEST_F(GamePageTest, AClosedPageListensNoMore) {
    auto page = Open();
    ASSERT_TRUE(page) << FirstError();
    page->Close();
    Frame();
    // The shared pointer keeps the object alive after the close, so it can still be asked for its
    // state.
    EXPECT_TRUE(page->IsDestroyed());
    // These calls and the event each changed an open page in the tests above. A listener left
    // behind would now act on a destroyed page.
    system->AddItem(3002, 5);
    system->UseSkin(2);
    system->AddGraph(102);
    OFramework::Orrin::PublishEvent("OnLevelFinished");
    Frames(2);
    EXPECT_EQ(FirstError(), "");
}

}  // namespace
