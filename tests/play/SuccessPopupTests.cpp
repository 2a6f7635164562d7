// The success popup over a real play field: coins for the score, the stars it shows and flies,
// and the one close flow of its two buttons.

#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <memory>
#include <string>

#include "ads/AdsTestSupport.h"
#include "analytics/LogEventReporter.h"
#include "config/ReactiveProperty.h"
#include "framework/Res/GameObjectPool.h"
#include "platform/GameObject.h"
#include "platform/Random.h"
#include "platform/Transform.h"
#include "platform/UI/Button.h"
#include "platform/UI/CanvasGroup.h"
#include "platform/UI/Text.h"
#include "play/BVB/BVBSystem.h"
#include "play/BVB/BlockGameController.h"
#include "play/GamePageFixture.h"
#include "play/PlayComponents.h"
#include "play/UI/GamePage.h"
#include "play/UI/SuccessPopup.h"
#include "progression/Ads/ExtSystem.h"
#include "progression/GameUtils.h"

namespace {

using Game::BVB::BlockGameController;
using Game::BVB::GamePage;
using Game::BVB::SuccessPopup;

class SuccessPopupTest : public PlayPageTests::PlayPageFixture {
protected:
    void SetUp() override {
        // Set ahead of the base SetUp, which prepares the play field and would otherwise run with
        // the flag's default.
        shippedPlay = true;
        PlayPageFixture::SetUp();
    }

    /// Opens the game page and waits until its controller has built the level.
    BlockGameController* StartPlay() {
        page_ = OpenPage<GamePage>(std::string(GamePage::PagePath));
        // Loading spreads over frames, so the controller may be missing or half built at first.
        // After 600 frames the helper records a failure and returns null, which is why callers
        // assert on the result.
        for (int i = 0; i < 600; ++i) {
            auto* c = BlockGameController::Instance();
            if (c && c->IsLoadInitialized()) return c;
            Frame();
        }
        ADD_FAILURE() << "the level was not built: " << FirstError();
        return nullptr;
    }
    /// The controller's score, as the play would have left it.
    static void SetScore(BlockGameController& c, int score) {
        // Score() hands out a read-only reference. Casting it lets a test pick a score without
        // playing rounds for it.
        const_cast<OFramework::Cfg::ReactiveProperty<int>&>(c.Score()).SetValue(score);
    }
    std::shared_ptr<SuccessPopup> OpenPopup(BlockGameController& c) {
        // std::any gives back just the exact type that was put in, so the popup has to ask for the
        // type self returns.
        return OpenPage<SuccessPopup>(std::string(SuccessPopup::PagePath),
                                      {std::any(c.self<BlockGameController>())});
    }
    static std::string TextAt(SuccessPopup& popup, const char* path) {
        auto* t = popup.transform().Find(path);
        auto text = t ? t->gameObject().GetComponent<Engine::UI::Text>() : nullptr;
        // A missing node or text component yields a marker instead of a null access, so the
        // comparison fails with a readable message.
        return text ? text->text() : "<none>";
    }
    static void Press(OFramework::Page::PageBase& popup, const char* path) {
        // The path must lead to a node with a Button, as there is no fallback here.
        popup.transform().Find(path)->gameObject().GetComponent<Engine::UI::Button>()->Press();
    }
    /// The interstitials the popup asked ExtSystem for.
    int Interstitials() const {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise, leaving requests for other placements
        // out of the count.
        for (const auto& l : adTrace.Of("ask")) n += l.placement == "int_nextlevel_show";
        return n;
    }
    void AddSystems(Marrowby::GameManager& gm) override {
        PlayPageFixture::AddSystems(gm);
        // Added after the base's systems, so ExtSystem comes behind them in the manager's order.
        gm.AddSystem<Game::ExtSystem>();
    }
    AdsTests::TraceRecorder adTrace;

    std::shared_ptr<GamePage> page_;
};

// Plays a real level to its end instead of setting a score. The handlers hold references to
// locals, so no frames may run once the test has returned.
TEST_F(SuccessPopupTest, AWonLevelOpensThePopupAndNextBuildsTheNextLevel) {
    auto* c = StartPlay();
    ASSERT_TRUE(c);
    int won = 0, created = 0, wonScore = 0, wonStars = 0;
    c->onLevelWon.Add([&](int, int score, int stars, int) {
        ++won;
        wonScore = score;
        wonStars = stars;
    });
    c->onLevelCreated.Add([&] { ++created; });
    const int coins = system->GetItem(3002);
    const int stars = c->Stars().Value();
    const Engine::Vector2 aims[] = {{0.3f, 1}, {-0.3f, 1}, {0.6f, 1}, {-0.6f, 1}, {0.1f, 1}};
    // Up to 30 rounds cycle through five directions, and each round may take 3600 frames. The loop
    // ends with the win; if none comes, the assertion on won below stops the test.
    for (int i = 0; i < 30 && won == 0; ++i) {
        c->ChangeFireDirection(aims[i % 5]);
        c->StartRound();
        for (int f = 0; f < 3600 && c->Status() == Game::BVB::GameStatus::InRound; ++f) Frame();
    }
    ASSERT_EQ(won, 1);
    std::shared_ptr<SuccessPopup> popup;
    for (int i = 0; i < 300 && !popup; ++i) {
        // The level's cash reward comes first; the player claims it.
        if (auto rewards = pm->FindPage("Common/Prefabs/UI/RewardsPopup");
            rewards && !rewards->IsClosed())
            Press(*rewards, "Panel/CloseButton");
        popup = std::dynamic_pointer_cast<SuccessPopup>(pm->FindPage(SuccessPopup::PagePath));
        Frame();
    }
    ASSERT_TRUE(popup) << FirstError();
    // The level has already been raised when the popup opens, so it shows 2 after the first level
    // is won.
    EXPECT_EQ(TextAt(*popup, "Panel/LevelText"), "LEVEL 2");
    EXPECT_EQ(TextAt(*popup, "Panel/ScoreText1"), std::to_string(wonScore));
    // The coins are granted on opening, before a button is pressed, while the stars are not
    // counted until the popup closes.
    EXPECT_EQ(system->GetItem(3002), coins + wonScore);
    EXPECT_EQ(created, 0);  // the next level waits for the player

    Press(*popup, "Panel/NextButton");
    for (int i = 0; i < 300 && created == 0; ++i) Frame();
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(popup->IsClosed());
    EXPECT_EQ(c->Stars().Value(), stars + wonStars);
    EXPECT_EQ(c->currentLevel.cfgId, 2);
    EXPECT_EQ(FirstError(), "");
}

TEST_F(SuccessPopupTest, ZeroStarsStillGrantCoinsEqualToTheScoreAndFlyNothing) {
    auto* c = StartPlay();
    ASSERT_TRUE(c);
    // A star needs more than its threshold, so a score equal to the first one earns none; the
    // other tests add 1 for that reason.
    const int score = c->ScoreArray()[0];  // on the first threshold: no star yet
    SetScore(*c, score);
    ASSERT_EQ(c->GetCurrentLevelStar(), 0);
    const int coins = system->GetItem(3002);
    const int stars = c->Stars().Value();

    auto popup = OpenPopup(*c);
    ASSERT_TRUE(popup) << FirstError();
    EXPECT_EQ(system->GetItem(3002), coins + score);
    EXPECT_EQ(TextAt(*popup, "Panel/LevelText"), "LEVEL " + std::to_string(system->Level()));
    EXPECT_EQ(TextAt(*popup, "Panel/ScoreText1"), std::to_string(score));
    EXPECT_EQ(TextAt(*popup, "Panel/ScoreText2"), std::to_string(score));
    EXPECT_EQ(TextAt(*popup, "Panel/CoinRow/CoinText"),
              Game::GameUtils::ItemCountToString(3002, score));
    for (const auto& star : popup->starImages()) {
        ASSERT_TRUE(star.Get());
        EXPECT_FALSE(star->gameObject().activeSelf());
    }

    Press(*popup, "Panel/NextButton");
    // Earned stars have left the popup by this time, so finding all of them still under it shows
    // that none took off. The 30 frames after that bring the total to 1.75 seconds, when the popup
    // is closed.
    Frames(40, 0.025);  // one second into the flow
    for (const auto& star : popup->starImages()) {
        ASSERT_TRUE(star.Get());
        EXPECT_TRUE(star->transform().IsChildOf(popup->transform()));
    }
    Frames(30, 0.025);
    EXPECT_TRUE(popup->IsClosed());
    EXPECT_EQ(c->Stars().Value(), stars);
    EXPECT_EQ(system->GetItem(3002), coins + score);
}

// Two presses in the same frame, and a third half a second later, must lead to one payment of
// stars, one interstitial and one new level.
TEST_F(SuccessPopupTest, BothButtonsTogetherRunOneFlowThatAddsTheStarsAndMovesOn) {
    auto* c = StartPlay();
    ASSERT_TRUE(c);
    SetScore(*c, c->ScoreArray()[2] + 1);
    ASSERT_EQ(c->GetCurrentLevelStar(), 3);
    const int stars = c->Stars().Value();
    int levelsCreated = 0;
    c->onLevelCreated.Add([&levelsCreated] { ++levelsCreated; });

    auto popup = OpenPopup(*c);
    ASSERT_TRUE(popup) << FirstError();
    for (const auto& star : popup->starImages()) EXPECT_TRUE(star->gameObject().activeSelf());
    Press(*popup, "Panel/NextButton");
    Press(*popup, "Panel/CloseButton");
    auto group = popup->GetComponent<Engine::UI::CanvasGroup>();
    ASSERT_TRUE(group);
    // The whole popup stops taking input once the flow has begun.
    EXPECT_FALSE(group->interactable());
    Frames(10, 0.05);
    Press(*popup, "Panel/CloseButton");  // after the throttle: still the same flow

    Frames(20, 0.05);  // 1.5 s after the click
    EXPECT_TRUE(popup->IsClosed());
    EXPECT_EQ(c->Stars().Value(), stars + 3);
    EXPECT_EQ(Interstitials(), 1);
    // Three more seconds give a second flow time to show itself. The counts must stay as they
    // were.
    Frames(60, 0.05);
    EXPECT_EQ(levelsCreated, 1);
    EXPECT_EQ(c->Stars().Value(), stars + 3);
    EXPECT_EQ(Interstitials(), 1);
}

// Stars exist in two places for a while: the saved record gets them when the popup opens, the
// visible bar when they land. A quit in between must lose nothing.
TEST_F(SuccessPopupTest, AQuitAtThePopupKeepsTheWonStarsAndTheLevelUp) {
    auto* c = StartPlay();
    ASSERT_TRUE(c);
    SetScore(*c, c->ScoreArray()[1] + 1);
    ASSERT_EQ(c->GetCurrentLevelStar(), 2);
    const int stars = c->Stars().Value();
    system->SetLevel(system->Level() + 1);  // as the finish flow does before the popup
    const int level = system->Level();

    auto popup = OpenPopup(*c);
    ASSERT_TRUE(popup) << FirstError();
    // What a relaunch would read: the saved records, as they are on disk now.
    ASSERT_TRUE(OFramework::DataBase::WaitForPendingWrites(std::chrono::seconds(5)));
    // A fresh object loaded from disk is read instead of the running system, whose memory would
    // not survive a quit. The wait above is needed because saves are written in the background.
    Game::BVB::BVBSystemData savedStars;
    savedStars.LoadData();
    EXPECT_EQ(savedStars.stars, stars + 2);
    EXPECT_EQ(c->Stars().Value(), stars);  // the bar fills when the stars land

    // Leaving the popup normally counts them once.
    Press(*popup, "Panel/NextButton");
    Frames(40, 0.05);
    EXPECT_TRUE(popup->IsClosed());
    // The record already holds the two stars, so closing must bring the bar up to it and not add
    // them again: stars + 2, not stars + 4.
    EXPECT_EQ(c->Stars().Value(), stars + 2);
    EXPECT_EQ(Game::BVB::BVBSystem::Instance()->Stars(), stars + 2);
    // The level was raised once before the popup opened, and closing it must not raise it a second
    // time.
    EXPECT_EQ(system->Level(), level);
}

TEST_F(SuccessPopupTest, EarnedStarsFlyToTheStarBarAndAreGoneWithThePopup) {
    auto* c = StartPlay();
    ASSERT_TRUE(c);
    SetScore(*c, c->ScoreArray()[1] + 1);
    ASSERT_EQ(c->GetCurrentLevelStar(), 2);
    // Uses the popup's own path constant, so the test and the flight aim at the same node.
    auto* triangle = c->transform().Find(SuccessPopup::StarTargetPath);
    ASSERT_TRUE(triangle);

    auto popup = OpenPopup(*c);
    ASSERT_TRUE(popup) << FirstError();
    auto first = popup->starImages()[0].Get();
    auto third = popup->starImages()[2].Get();
    ASSERT_TRUE(first && third);
    EXPECT_FALSE(third->gameObject().activeSelf());
    // Kept from before the flight, because the stars are moved to this node and the popup itself
    // is closed by the end.
    Engine::Transform* popupParent = popup->transform().parent();

    Press(*popup, "Panel/NextButton");
    Frames(10, 0.05);  // 0.5 s: grown to twice the size
    EXPECT_NEAR(first->transform().localScale().x, 2.0f, 0.15f);
    Frames(10, 0.05);  // 1 s: under the popup's parent, half-way there
    EXPECT_EQ(first->transform().parent(), popupParent);
    EXPECT_TRUE(third->transform().IsChildOf(popup->transform()));
    // This makes 1.45 seconds, just before landing, so the star is near the target but not exactly
    // on it; hence the tolerance of 30 units.
    Frames(9, 0.05);
    const auto at = first->transform().position();
    const auto target = triangle->position();
    EXPECT_NEAR(at.x, target.x, 30.0f);
    EXPECT_NEAR(at.y, target.y, 30.0f);
    Frames(4, 0.05);
    EXPECT_TRUE(popup->IsClosed());
    // The star no longer hangs under the popup, so closing the popup would not remove it by
    // itself; the flow has to destroy it.
    EXPECT_TRUE(first->IsDestroyed());
    EXPECT_EQ(FirstError(), "");
}

// A controller is running, but it is not passed to the popup. The popup must go by its argument,
// report the lack and leave the coins alone.
TEST_F(SuccessPopupTest, WithoutAControllerItSaysSoGrantsNothingAndStillCloses) {
    auto* c = StartPlay();
    ASSERT_TRUE(c);
    const int coins = system->GetItem(3002);
    auto popup = OpenPage<SuccessPopup>(std::string(SuccessPopup::PagePath));
    ASSERT_TRUE(popup);
    EXPECT_TRUE(Logged(Engine::LogType::Error, "without a block game controller"));
    EXPECT_EQ(system->GetItem(3002), coins);
    Press(*popup, "Panel/CloseButton");
    // Two seconds are more than the normal flow needs, so a popup still open here would be stuck.
    Frames(40, 0.05);
    EXPECT_TRUE(popup->IsClosed());
}

}  // namespace
