// The rewards popup on the shipped template: which multiplier it offers, what its texts say,
// what it grants however it closes, its sweep, the level cash reward, the popup after a won
// level, the new-graph popup with its flight, and the puzzle collection's rewarded bubbles and
// redeems.

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ads/AdsTestSupport.h"
#include "analytics/LogEventReporter.h"
#include "config/Tables/GlobalCfg.h"
#include "platform/GameObject.h"
#include "platform/PlayerPrefs.h"
#include "platform/Transform.h"
#include "platform/UI/Button.h"
#include "platform/UI/Text.h"
#include "play/BVB/BlockGameController.h"
#include "play/GamePageFixture.h"
#include "play/Level/GameLevel.h"
#include "play/UI/GamePage.h"
#include "play/UI/NewGraphPopup.h"
#include "play/UI/SuccessPopup.h"
#include "progression/Ads/AdsButton.h"
#include "progression/Ads/ExtSystem.h"
#include "progression/GameUtils.h"
#include "progression/Puzzle/PuzzlePopups.h"
#include "progression/Puzzle/PuzzleSystem.h"
#include "progression/Puzzle/PuzzlesPage.h"
#include "progression/Rewards/RewardItem.h"
#include "progression/Rewards/RewardsPopup.h"
#include "progression/Rewards/RewardsTurntable.h"

namespace {

using Game::Reward;
using Game::RewardsPopup;

// The popup treats this item specially: with a cash line in the list the close button reads "Get"
// and an amount, and the multiplied cash is shown. Without one it reads "Claim" and the cash rows
// are hidden.
constexpr int kCash = 3001;
constexpr int kCoin = 3002;
// Frames for a popup's closing animation (a quarter second) to finish, with room to spare.
constexpr int kClose = 20;
// Slots are percentages, so 150 means 1.5 times. With five equal slots the multiplier is the same
// wherever the sweep stops, and the expected amounts do not depend on the number of frames run.
// Five is also the length the turntable accepts.
const std::vector<int> kFlat150 = {150, 150, 150, 150, 150};

// Opens the popup through ShowRewards and drives it frame by frame. Rewards are paid when the
// popup closes, so the tests read the balances first, press a button, step past the closing
// animation and then compare. The recorder counts analytics events and the ad trace holds the
// interstitial requests.
class RewardsPopupTest : public PlayPageTests::PlayPageFixture {
protected:
    // The flag is set before the base SetUp so that it takes effect there. The recorder joins
    // after it, once the framework is running, and is new for each test, so its counts start at
    // zero.
    void SetUp() override {
        shippedPlay = true;
        PlayPageFixture::SetUp();
        recorder = std::make_shared<AdsTests::EventRecorder>();
        Tessik::App::LogEvents::LogEventReporter::AddEventReporter(recorder->Reporter());
    }
    // The pending task goes first, while the game it belongs to still exists. The ad state is
    // global and would leak into the next test, so it is reset by hand, and the current SDK is
    // unset before the fixture drops its own reference to it.
    void TearDown() override {
        shown.reset();
        PlayPageFixture::TearDown();
        Tessik::App::Ads::VarnelAdPlayingExtensions::ResetForTests();
        Sdk::Mediation::SetCurrentSdk(nullptr);
        sdkForAds.reset();
    }
    // Extends the base list; ExtSystem joins after the systems already there.
    void AddSystems(Marrowby::GameManager& gm) override {
        PlayPageFixture::AddSystems(gm);
        gm.AddSystem<Game::ExtSystem>();
    }

    /// Starts ShowRewards and steps until the popup is open; the task stays in `shown`.
    std::shared_ptr<RewardsPopup> Show(std::vector<Reward> rewards, int title = 2,
                                       std::optional<std::vector<int>> slots = kFlat150) {
        // Replaces the task of an earlier call, so one test can show several popups in turn. The
        // earlier popup must have closed by then, or the search below could find that one.
        shown.emplace(RewardsPopup::ShowRewards(std::move(rewards), "rv_level_money_show", title,
                                                std::move(slots)));
        std::shared_ptr<RewardsPopup> popup;
        // The page opens over several frames. Ten are allowed; after that the EXPECT reports the
        // first logged error and the caller gets null, which is why the tests ASSERT the result.
        for (int i = 0; i < 10 && !popup; ++i) {
            Frame();
            popup = std::dynamic_pointer_cast<RewardsPopup>(pm->FindPage(RewardsPopup::PagePath));
        }
        EXPECT_TRUE(popup) << FirstError();
        Frame();  // the sweep reaches its first slot
        return popup;
    }
    // Also reads texts under hidden nodes. The tests use this to check the free and the ad button
    // together, though only one of them is showing.
    static std::string TextAt(const RewardsPopup& popup, const std::string& path) {
        auto* t = popup.transform().Find(path);
        auto text = t ? t->gameObject().GetComponent<Engine::UI::Text>() : nullptr;
        return text ? text->text() : "<none>";
    }
    // Counts hidden parents too: a cash row under a hidden button is not active, whatever its own
    // flag says.
    static bool ActiveAt(const RewardsPopup& popup, const std::string& path) {
        auto* t = popup.transform().Find(path);
        return t && t->gameObject().activeInHierarchy();
    }
    // A null button fails here, but the ASSERT leaves only this helper and the calling test runs
    // on.
    static void Press(const std::shared_ptr<Engine::UI::Button>& button) {
        ASSERT_TRUE(button);
        button->Press();
    }
    // Expected cash texts come from the game's own formatter, because the currency sign depends on
    // whether the install is organic.
    static std::string Cash(long long count) {
        return Game::GameUtils::ItemCountToString(kCash, count);
    }
    // Counts over the whole test and not since the last call, so 0 followed by 1 means exactly one
    // new error.
    int Errors() const { return static_cast<int>(log.Messages(Engine::LogType::Error).size()); }

    std::shared_ptr<AdsTests::EventRecorder> recorder;
    AdsTests::TraceRecorder adTrace;
    // Empty until a popup is first requested. Tests ask it whether the ShowRewards call has
    // finished, which is expected once the popup has closed.
    std::optional<Engine::Task<void>> shown;
    // Kept in the fixture so that the simulated SDK lives until TearDown has detached it.
    std::shared_ptr<Sdk::Mediation::SimulatedMediationSdk> sdkForAds;
};

TEST_F(RewardsPopupTest, TheFirstThreePopupsOfferTheFreeMultiplierAndTheFourthTheAd) {
    const struct {
        int before;  // popups shown earlier in the player's life
        bool free, ad;
    } cases[] = {{0, true, false}, {2, true, false}, {3, false, true}, {10, false, true}};
    for (const auto& c : cases) {
        // The offer depends on the count stored before the popup opens, and showing it adds one. A
        // stored 2 makes this the third popup, still free; a stored 3 makes it the fourth, which
        // offers the ad.
        Engine::PlayerPrefs::SetInt(std::string(RewardsPopup::CountKey), c.before);
        auto popup = Show({Reward(kCoin, 5)});
        ASSERT_TRUE(popup);
        EXPECT_EQ(popup->freeButton()->gameObject().activeSelf(), c.free) << c.before;
        EXPECT_EQ(popup->rewardButton()->gameObject().activeSelf(), c.ad) << c.before;
        EXPECT_EQ(Engine::PlayerPrefs::GetInt(std::string(RewardsPopup::CountKey)), c.before + 1);
        Press(popup->closeButton());
        Frames(kClose);
        EXPECT_TRUE(shown->IsCompleted());
    }
    // One window event for each of the four popups, whichever button was offered.
    EXPECT_EQ(recorder->Count(std::string(RewardsPopup::WindowEvent)), 4);
}

// Follows 7 times 1.5, which is 10.5, through the popup: the button text cuts it to 10, while the
// line and the grant round it to 11. Anyone changing the rounding has to keep the two apart.
TEST_F(RewardsPopupTest, SevenAtOneAndAHalfShowsTenAndGrantsElevenThenClosesASecondLater) {
    const int cash = system->GetItem(kCash), coins = system->GetItem(kCoin);
    auto popup = Show({Reward(kCash, 7), Reward(kCoin, 7)});
    ASSERT_TRUE(popup);
    auto* turntable = popup->turntable();
    ASSERT_TRUE(turntable);
    EXPECT_FLOAT_EQ(turntable->multiple, 1.5f);
    // The multiplied cash reads the integer part of 10.5.
    EXPECT_EQ(TextAt(*popup, "Panel/FreeButton/CashRow/Text"), Cash(10));
    EXPECT_EQ(TextAt(*popup, "Panel/RewardButton/CashRow/Text"), Cash(10));
    EXPECT_EQ(TextAt(*popup, "Panel/FreeButton/Multiple"), "1.5X");
    EXPECT_EQ(TextAt(*popup, "Panel/FreeButton/MultipleShadow"), "1.5X");
    EXPECT_EQ(TextAt(*popup, "Panel/Rewards/Line1/Count"),
              "+" + Game::GameUtils::ItemCountToString(kCoin, 7));

    Press(popup->freeButton());
    // The press locks the button and stops the sweep at once, so a second press cannot multiply
    // again and the multiplier stays the one the player saw.
    EXPECT_FALSE(popup->freeButton()->IsInteractable());
    EXPECT_FALSE(turntable->IsPlaying());
    EXPECT_TRUE(popup->IsMultiple());
    Frames(50);  // the amounts grow, change and shrink back
    EXPECT_EQ(TextAt(*popup, "Panel/Rewards/Line1/Count"),
              "+" + Game::GameUtils::ItemCountToString(kCoin, 11));
    EXPECT_FALSE(popup->IsClosed());
    EXPECT_EQ(system->GetItem(kCoin), coins) << "nothing is granted before the close";
    // Together with the 50 frames above this makes 70 since the press, enough for the pause before
    // the popup closes by itself. The extra kClose frames cover the closing animation.
    Frames(20 + kClose);
    EXPECT_TRUE(popup->IsClosed());
    EXPECT_TRUE(shown->IsCompleted());
    EXPECT_EQ(system->GetItem(kCash), cash + 11);
    EXPECT_EQ(system->GetItem(kCoin), coins + 11);
    EXPECT_TRUE(adTrace.Of("ask").empty()) << "a multiplied close asks for no interstitial";
}

TEST_F(RewardsPopupTest, TwoCashRewardsNameTheLastOnTheCloseButtonAndMultiplyTheFirst) {
    // The two buttons name different lines when there are several cash rewards. The close button
    // takes the last, 300, and the multiplied text takes the first, 100 times 2.
    auto popup = Show({Reward(kCash, 100), Reward(kCash, 300)}, 2,
                      std::vector<int>{200, 200, 200, 200, 200});
    ASSERT_TRUE(popup);
    EXPECT_EQ(TextAt(*popup, "Panel/CloseButton/Label"), "Get " + Cash(300));
    EXPECT_EQ(TextAt(*popup, "Panel/FreeButton/CashRow/Text"), Cash(200));
    EXPECT_TRUE(ActiveAt(*popup, "Panel/FreeButton/CashRow"));
}

TEST_F(RewardsPopupTest, ClaimingGrantsTheListedAmountsAndAsksForTheNoMoneyInterstitial) {
    // Coins and cash are compared with their starting values. Item 3003 is compared with a plain 2
    // further down, which relies on a new player owning none.
    const int coins = system->GetItem(kCoin), cash = system->GetItem(kCash);
    // No cash: the button says Claim and the multiplied cash is hidden.
    auto popup = Show({Reward(kCoin, 7), Reward(3003, 2)});
    ASSERT_TRUE(popup);
    EXPECT_EQ(TextAt(*popup, "Panel/CloseButton/Label"), "Claim");
    EXPECT_FALSE(ActiveAt(*popup, "Panel/FreeButton/CashRow"));
    EXPECT_FALSE(ActiveAt(*popup, "Panel/RewardButton/CashRow"));
    Press(popup->closeButton());
    Frames(kClose);
    EXPECT_TRUE(popup->IsClosed());
    EXPECT_EQ(popup->outcome(), RewardsPopup::Outcome::Claimed);
    EXPECT_EQ(system->GetItem(kCoin), coins + 7);
    EXPECT_EQ(system->GetItem(3003), 2);
    EXPECT_EQ(system->GetItem(kCash), cash);
    // Exactly one request is expected. A plain claim asks for an interstitial, while the
    // multiplied close in the test above asks for none.
    const auto asks = adTrace.Of("ask");
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_EQ(asks[0].placement, "int_no_money_show");
}

TEST_F(RewardsPopupTest, LinesBeyondTheTemplateAreGrantedAndAnEmptyListStillOpens) {
    const int coins = system->GetItem(kCoin);
    // Four rewards meet a template with three lines. The fourth has nowhere to show, yet the
    // balance must grow by 1 + 2 + 3 + 4 = 10.
    auto popup = Show({Reward(kCoin, 1), Reward(kCoin, 2), Reward(kCoin, 3), Reward(kCoin, 4)});
    ASSERT_TRUE(popup);
    const auto& lines = popup->rewardItems();
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& line : lines) EXPECT_TRUE(line->gameObject().activeSelf());
    Press(popup->closeButton());
    Frames(kClose);
    EXPECT_EQ(system->GetItem(kCoin), coins + 10);

    // With no rewards the popup must still open, hide its lines and close by itself after the free
    // button. The balance stays at the earlier plus 10, because there is nothing to multiply.
    popup = Show({});
    ASSERT_TRUE(popup);
    EXPECT_FALSE(popup->IsClosed());
    for (const auto& line : popup->rewardItems()) EXPECT_FALSE(line->gameObject().activeSelf());
    EXPECT_EQ(TextAt(*popup, "Panel/CloseButton/Label"), "Claim");
    Press(popup->freeButton());
    Frames(70 + kClose);
    EXPECT_TRUE(shown->IsCompleted());
    EXPECT_EQ(system->GetItem(kCoin), coins + 10);
    EXPECT_EQ(FirstError(), "");
}

TEST_F(RewardsPopupTest, ATitleIndexShowsItsPictureOnlyAndAnUnknownOneNoneWithOneError) {
    auto popup = Show({Reward(kCoin, 1)}, 1);
    ASSERT_TRUE(popup);
    // Goes through all four pictures, so a title left on by the template would fail here as well
    // as a missing one.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ActiveAt(*popup, "Panel/Titles/Title" + std::to_string(i)), i == 1);
    Press(popup->closeButton());
    Frames(kClose);
    EXPECT_EQ(Errors(), 0);

    // An index beyond the pictures must not stop the popup from opening. It hides all four and
    // logs a single error, where the first popup logged none.
    popup = Show({Reward(kCoin, 1)}, 9);
    ASSERT_TRUE(popup);
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(ActiveAt(*popup, "Panel/Titles/Title" + std::to_string(i)));
    EXPECT_EQ(Errors(), 1);
}

TEST_F(RewardsPopupTest, TheSweepStartsAtZeroReportsItsFirstSlotAndMovesOn) {
    // Starts the popup without Show, which steps one frame more to reach the first slot. This test
    // has to see the state before that.
    shown.emplace(RewardsPopup::ShowRewards({Reward(kCash, 10)}, "rv_level_money_show", 2,
                                            std::vector<int>{150, 200}));  // wrong length
    std::shared_ptr<RewardsPopup> popup;
    for (int i = 0; i < 10 && !popup; ++i) {
        // Looks first and steps afterwards, so the loop ends without a further frame once the
        // popup exists.
        popup = std::dynamic_pointer_cast<RewardsPopup>(pm->FindPage(RewardsPopup::PagePath));
        if (!popup) Frame();
    }
    ASSERT_TRUE(popup);
    auto* turntable = popup->turntable();
    ASSERT_TRUE(turntable);
    // Until the first step no slot is selected: the index is -1 and the multiplier 0.
    EXPECT_EQ(turntable->CurrentIndex(), -1);
    EXPECT_FLOAT_EQ(turntable->multiple, 0);
    // Two slots were passed where five are needed, so the list is ignored as a whole and not
    // padded.
    EXPECT_EQ(turntable->multipleList(), Game::Cfg::GlobalCfg::CashRewardMultiple())
        << "a list of the wrong length keeps the template's slots";
    Frame();
    EXPECT_EQ(turntable->CurrentIndex(), 0);
    EXPECT_EQ(turntable->multiplePercent, turntable->multipleList()[0]);
    // Notes a slot only when it differs from the last one noted, so the number of frames spent on
    // each does not matter.
    std::vector<int> reached;
    for (int i = 0; i < 120; ++i) {
        Frame();
        if (reached.empty() || reached.back() != turntable->CurrentIndex())
            reached.push_back(turntable->CurrentIndex());
    }
    // There and back again over the five slots.
    ASSERT_GE(reached.size(), 9u);
    // Five entries up and four back make one full sweep. The end slot 4 appears once because
    // repeats are not noted.
    EXPECT_EQ(std::vector<int>(reached.begin(), reached.begin() + 9),
              (std::vector<int>{0, 1, 2, 3, 4, 3, 2, 1, 0}));
}

TEST_F(RewardsPopupTest, TheAdMultiplierLogsTheClickWatchesTheAdAndMultiplies) {
    // The simulated SDK has to be in place, with some frames for an ad to load, before the popup
    // offers its button.
    sdkForAds = std::make_shared<Sdk::Mediation::SimulatedMediationSdk>(AdsTests::Always(5));
    AdsTests::UseMaxOver(*Tessik::App::Cloud::Varnel::Application(), sdkForAds);
    Frames(60);
    // Three popups already shown make this the fourth, the first that offers the ad and not the
    // free multiplier.
    Engine::PlayerPrefs::SetInt(std::string(RewardsPopup::CountKey), 3);
    const int cash = system->GetItem(kCash);
    auto popup = Show({Reward(kCash, 7)});
    ASSERT_TRUE(popup);
    auto ads = popup->rewardButton();
    ASSERT_TRUE(ads && ads->gameObject().activeSelf());
    EXPECT_EQ(ads->placement, "rv_level_money_show");
    // The click event is logged at once, before the ad has run. The reward follows only after it.
    ads->OnClick();
    EXPECT_EQ(recorder->Count(std::string(RewardsPopup::ClickEvent)), 1);
    EXPECT_FALSE(popup->turntable()->IsPlaying()) << "the sweep stops for the ad";
    // One loop waits for the ad, the growing amounts and the close, up to 600 frames of a
    // thirtieth of a second, or 20 seconds. If the popup stays open, the check below prints the
    // first error.
    for (int i = 0; i < 600 && !popup->IsClosed(); ++i) Frame(1.0 / 30);
    EXPECT_TRUE(popup->IsClosed()) << FirstError();
    EXPECT_EQ(popup->outcome(), RewardsPopup::Outcome::Ad);
    EXPECT_EQ(system->GetItem(kCash), cash + 11);
    // A press after the multiplier counts the click and shows nothing.
    ads->OnClick();
    EXPECT_EQ(recorder->Count(std::string(RewardsPopup::ClickEvent)), 2);
}

TEST_F(RewardsPopupTest, TheLevelCashRewardClosesAShareOfTheGapAndNeverFallsBelowTheMinimum) {
    const int minimum = Game::Cfg::GlobalCfg::MinCashRewardCount();
    ASSERT_GT(minimum, 0);
    // The goal used below belongs to level 1, so the test stops here if the player starts on
    // another level.
    ASSERT_EQ(system->Level(), 1);
    const auto rate = Game::Cfg::GlobalCfg::CashLevelRewardRate();
    ASSERT_EQ(rate.size(), 2u);
    // Level 1's goal, from the shipped table.
    const int goal = 20000;
    // The player holds no cash yet, so the gap is the whole goal of 20,000. Each amount must lie
    // between the two rates times that, with one unit of slack at either end for rounding. Twenty
    // draws give a varying amount the chance to leave the range.
    for (int i = 0; i < 20; ++i) {
        const Reward r = Game::GameUtils::GetCashReward();
        EXPECT_EQ(r.itemId, kCash);
        EXPECT_GE(r.itemCount, static_cast<int>(rate[0] * goal) - 1);
        EXPECT_LE(r.itemCount, static_cast<int>(rate[1] * goal) + 1);
    }
    // Puts cash 500 above the goal. The gap is then negative, and a share of it would be too, so
    // the configured minimum applies.
    system->AddItem(kCash, goal + 500);  // the goal is reached already
    EXPECT_EQ(Game::GameUtils::GetCashReward().itemCount, minimum);
    EXPECT_EQ(Game::GameUtils::GetCashReward().multiple, 1.0f);
}

TEST_F(RewardsPopupTest, AWonLevelPaysItsCashRewardThroughThePopupBeforeTheSuccessPopup) {
    auto page = OpenPage<Game::BVB::GamePage>(std::string(Game::BVB::GamePage::PagePath));
    Game::BVB::BlockGameController* c = nullptr;
    // The controller appears and loads over several frames, so it is fetched again each time and
    // may be null at first.
    for (int i = 0; i < 600 && !(c && c->IsLoadInitialized()); ++i) {
        c = Game::BVB::BlockGameController::Instance();
        Frame();
    }
    ASSERT_TRUE(c && c->IsLoadInitialized()) << FirstError();
    // Swaps the shipped level for one that a single shot can win: one block with one hit point.
    // The old level is ended as not won, so it cannot bring up a reward popup of its own.
    c->EndLevel(false).Forget();
    auto level =
        Game::BVB::GameLevel::Parse(R"({"level":[{"positions":[{"x":4,"y":5}],"maxHp":1}]})");
    Game::BVB::GameLevel::InitializeGameLevel(level);
    c->CreateLevel(std::move(level));
    const int cash = system->GetItem(kCash);
    // Aims straight up at the only block. The loop after it allows 900 frames for the ball to hit
    // and the level to end.
    c->ChangeFireDirection({0, 1});
    c->StartRound();
    std::shared_ptr<RewardsPopup> popup;
    for (int i = 0; i < 900 && !popup; ++i) {
        Frame();
        popup = std::dynamic_pointer_cast<RewardsPopup>(pm->FindPage(RewardsPopup::PagePath));
    }
    ASSERT_TRUE(popup) << FirstError();
    EXPECT_EQ(popup->placement(), "rv_level_money_show");
    EXPECT_EQ(popup->TitleIndex(), 2);
    ASSERT_EQ(popup->rewards().size(), 1u);
    // Copied, because the amount is needed again for the last check, after the popup has closed.
    const Reward reward = popup->rewards()[0];
    EXPECT_EQ(reward.itemId, kCash);
    EXPECT_GE(reward.itemCount, Game::Cfg::GlobalCfg::MinCashRewardCount());
    // The level passes no usable list of its own that differs from the configured one: the
    // turntable runs with the multipliers from the global table, not with the flat list Show uses.
    EXPECT_EQ(popup->turntable()->multipleList(), Game::Cfg::GlobalCfg::CashRewardMultiple());
    EXPECT_FALSE(pm->FindPage(Game::BVB::SuccessPopup::PagePath)) << "the success popup waits";
    Frames(30);
    Press(popup->closeButton());
    std::shared_ptr<OFramework::Page::PageBase> success;
    // The success popup may open only after the rewards popup has closed, so it is looked for over
    // further frames.
    for (int i = 0; i < 120 && !success; ++i) {
        Frame();
        success = pm->FindPage(Game::BVB::SuccessPopup::PagePath);
    }
    EXPECT_TRUE(success);
    EXPECT_EQ(system->GetItem(kCash), cash + reward.itemCount);
}

using NewGraphPopupTest = RewardsPopupTest;

TEST_F(NewGraphPopupTest, TheGraphFliesToTheCounterIsAddedOnceAndAnOwnedOneOpensNothing) {
    // The game page has to be open first, as the counter the graph flies to is part of it.
    auto page = OpenPage<Game::BVB::GamePage>(std::string(Game::BVB::GamePage::PagePath));
    ASSERT_TRUE(page);
    int added = 0;
    OFramework::Orrin::RegisterEvent(
        "OnGraphAdd", [&added](const OFramework::Event::EventArguments&) { ++added; }, this);
    auto show = Game::BVB::NewGraphPopup::ShowIfNew(101);
    std::shared_ptr<Game::BVB::NewGraphPopup> popup;
    for (int i = 0; i < 10 && !popup; ++i) {
        Frame();
        popup = std::dynamic_pointer_cast<Game::BVB::NewGraphPopup>(
            pm->FindPage(Game::BVB::NewGraphPopup::PagePath));
    }
    ASSERT_TRUE(popup) << FirstError();
    EXPECT_EQ(popup->CfgId(), 101);
    auto* frame = popup->transform().Find("Panel/IconBG");
    ASSERT_TRUE(frame);
    // Held as a Ref, which gives null once the object is gone. The plain pointer must not be used
    // after the flight, when the picture has been destroyed.
    Engine::Ref<Engine::GameObject> flying(frame->gameObject().self());
    auto* target = page->transform().Find(Game::BVB::NewGraphPopup::TargetPath);
    ASSERT_TRUE(target);
    popup->transform()
        .Find("Panel/OkButton")
        ->gameObject()
        .GetComponent<Engine::UI::Button>()
        ->Press();
    Frames(15);  // a quarter into the flight
    // The graph is added on arrival and not on the press, so nothing has been counted yet and the
    // popup is still open.
    EXPECT_EQ(added, 0);
    EXPECT_FALSE(popup->IsClosed());
    Frames(30);
    EXPECT_EQ(added, 1);
    EXPECT_TRUE(system->IsGraphExist(101));
    EXPECT_TRUE(popup->IsClosed());
    EXPECT_TRUE(show.IsCompleted());
    EXPECT_FALSE(flying.Get()) << "the flown picture is gone";

    // Finishing the same bonus level again: no second popup.
    auto again = Game::BVB::NewGraphPopup::ShowIfNew(101);
    Frames(5);
    // An owned graph finishes the task without opening a page, so a caller that waits for it
    // simply moves on.
    EXPECT_TRUE(again.IsCompleted());
    EXPECT_FALSE(pm->FindPage(Game::BVB::NewGraphPopup::PagePath));
    EXPECT_EQ(added, 1);
    EXPECT_EQ(FirstError(), "");
}

}  // namespace

namespace {

TEST_F(RewardsPopupTest, CashReadsWithADollarSignOnlyForACampaignInstall) {
    for (const bool organic : {true, false}) {
        // Switched before each popup opens, because the texts are written with the setting that
        // holds at that time.
        SetOrganic(organic);
        auto popup = Show({Reward(kCash, 1500)});
        ASSERT_TRUE(popup);
        const std::string close = TextAt(*popup, "Panel/CloseButton/Label");
        const std::string line = TextAt(*popup, "Panel/Rewards/Line0/Count");
        // Checks both directions in one line: the sign must be there when the install is not
        // organic and absent when it is.
        EXPECT_EQ(close.find('$') != std::string::npos, !organic) << close;
        EXPECT_EQ(line.find('$') != std::string::npos, !organic) << line;
        Press(popup->closeButton());
        Frames(kClose);
    }
}

// Adds the puzzle system to the popup tests, so rewarded bubbles and redeems run with the real
// rewards popup and the simulated ads.
class PuzzleRewardsTest : public RewardsPopupTest {
protected:
    // Calls the page fixture's list and not the one of RewardsPopupTest. That puts the puzzle
    // system before ExtSystem and still adds ExtSystem only once.
    void AddSystems(Marrowby::GameManager& gm) override {
        PlayPageFixture::AddSystems(gm);
        gm.AddSystem<Game::Puzzle::PuzzleSystem>();
        gm.AddSystem<Game::ExtSystem>();
    }
    void TearDown() override {
        // The hooks are static, and one of them may capture locals of the test that has just
        // ended, so they are cleared before the rest is taken down.
        Game::Puzzle::PuzzleSystem::SetPieceRewardShower(nullptr);
        Game::Puzzle::PuzzleSystem::SetRewardSender(nullptr);
        RewardsPopupTest::TearDown();
    }
    /// A simulated mediation SDK that always fills, loaded.
    void UseAds() {
        sdkForAds = std::make_shared<Sdk::Mediation::SimulatedMediationSdk>(AdsTests::Always(5));
        AdsTests::UseMaxOver(*Tessik::App::Cloud::Varnel::Application(), sdkForAds);
        Frames(60);
    }
    /// Steps until `condition` holds or 20 s of frames have passed.
    void FramesUntil(const std::function<bool()>& condition) {
        // Reaching the limit is not a failure in itself; the caller has to check the condition
        // again afterwards.
        for (int i = 0; i < 600 && !condition(); ++i) Frame(1.0 / 30);
    }
};

TEST_F(PuzzleRewardsTest, ABubbleOpensThroughItsRewardedAdAndGrantsItsPieces) {
    using Game::Puzzle::PuzzleSystem;
    UseAds();
    std::vector<std::pair<int, int>> pieces;
    // Records each piece reward as a pair of puzzle id and units, in place of showing it.
    PuzzleSystem::SetPieceRewardShower([&](int id, int units) { pieces.emplace_back(id, units); });
    auto page =
        OpenPage<Game::Puzzle::PuzzlesPage>(std::string(Game::Puzzle::PuzzlesPage::PagePath));
    ASSERT_TRUE(page) << FirstError();
    ASSERT_FALSE(page->Bubbles().empty());
    auto bubble = page->Bubbles()[0].Get();
    const int id = bubble->Id();
    // A mystery bubble has id 0, so this makes sure that the first bubble names a puzzle.
    ASSERT_GT(id, 0);
    auto* puzzle = PuzzleSystem::Instance()->GetPuzzle(id);
    const int before = puzzle->Count();
    const int waiting = puzzle->BubbleCount();
    // With no units waiting the count would never change, and the wait below would run to its
    // limit.
    ASSERT_GT(waiting, 0);

    auto ads = bubble->GetComponent<Marrowby::Sdk::AdsButton>();
    ASSERT_TRUE(ads);
    EXPECT_EQ(ads->placement, "puzzle");
    ads->OnClick();
    EXPECT_EQ(puzzle->Count(), before) << "nothing before the ad rewards";
    // Waits for the count itself to change, so the test does not depend on how long the ad takes.
    FramesUntil([&] { return puzzle->Count() != before; });
    EXPECT_EQ(puzzle->Count(), before + waiting) << FirstError();
    ASSERT_FALSE(pieces.empty());
    EXPECT_EQ(pieces.back(), std::make_pair(id, waiting));

    // The mystery popup's ad opens a mystery bubble and closes the popup.
    const int mysteries = PuzzleSystem::Instance()->MysteryRecieved();
    auto popup = OpenPage<Game::Puzzle::MisteryBubblePopup>(
        std::string(Game::Puzzle::MisteryBubblePopup::PagePath));
    ASSERT_TRUE(popup) << FirstError();
    auto popupAds = popup->adButton.Get();
    ASSERT_TRUE(popupAds);
    EXPECT_EQ(popupAds->placement, "puzzle");
    Frames(60);  // the next ad loads
    popupAds->OnClick();
    FramesUntil([&] { return popup->IsClosed(); });
    EXPECT_TRUE(popup->IsClosed());
    EXPECT_EQ(PuzzleSystem::Instance()->MysteryRecieved(), mysteries + 1);
}

TEST_F(PuzzleRewardsTest, ARedeemPaysItsCoinsThroughTheRewardsPopup) {
    using Game::Puzzle::PuzzleSystem;
    // An empty hook keeps piece rewards from showing anything of their own, so the popup found
    // below is the one for the redeem.
    PuzzleSystem::SetPieceRewardShower([](int, int) {});
    auto* puzzles = PuzzleSystem::Instance();
    auto* first = puzzles->GetPuzzle(120001);
    ASSERT_TRUE(first);
    // Adds pieces until the 50 units of the target are there; the limit of 20 keeps a puzzle that
    // does not fill from looping for ever.
    for (int i = 0; i < 20 && first->Count() < 50; ++i) first->AddNext();
    ASSERT_GE(first->Count(), 50);
    const int coins = system->GetItem(kCoin);
    // The reward sender is left as the game set it, so the coins go through the popup. With the
    // sender cleared, as in the puzzles page test, they are paid at once.
    puzzles->SendReward(120001);

    std::shared_ptr<RewardsPopup> popup;
    for (int i = 0; i < 10 && !popup; ++i) {
        Frame();
        popup = std::dynamic_pointer_cast<RewardsPopup>(pm->FindPage(RewardsPopup::PagePath));
    }
    ASSERT_TRUE(popup) << FirstError();
    ASSERT_EQ(popup->rewards().size(), 1u);
    EXPECT_EQ(popup->rewards()[0].itemId, kCoin);
    EXPECT_EQ(popup->rewards()[0].itemCount, 20000);
    EXPECT_EQ(popup->placement(), "puzzle");
    EXPECT_EQ(system->GetItem(kCoin), coins) << "the coins come when the popup closes";
    Frame();
    Press(popup->closeButton());
    Frames(kClose);
    EXPECT_TRUE(popup->IsClosed());
    // The close button pays the listed 20,000 without a multiplier.
    EXPECT_EQ(system->GetItem(kCoin), coins + 20000);
}

}  // namespace
