// The game's ad placement rules: ExtSystem's level, cool-down and chance gates, its analytics,
// and the rewarded-ad button, over the simulated mediation SDK on the manual clock.

#include <any>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/AdsTestSupport.h"
#include "config/CfgTestSupport.h"
#include "framework/GameSystem/GameManager.h"
#include "framework/Orrin.h"
#include "platform/GameObject.h"
#include "platform/UI/Button.h"
#include "platform/UI/Image.h"
#include "platform/UI/RectTransform.h"
#include "progression/Ads/AdStack.h"
#include "progression/Ads/AdsButton.h"
#include "progression/Ads/ExtSystem.h"
#include "progression/GameSystem/GameSystem.h"
#include "progression/GameUtils.h"

namespace {

namespace Ads = Tessik::App::Ads;
namespace Mediation = Sdk::Mediation;
using AdsTests::Always;
using Game::ExtSystem;

// The fixture puts the game's systems on a runtime driven by a manual clock, with a simulated SDK
// beneath the Varnel client. A test calls StartAds with the ad behaviour it wants, sets the player
// level, asks for ads and moves time with Advance. Results are read from two recorders: `trace`
// for what the SDK was told to show and `recorder` for the analytics events.
class AdPlacementTest : public CfgTests::CfgTest {
protected:
    void SetUp() override {
        CfgTest::SetUp();
        UseGameSystemManagers();
        WriteTable("ItemCfg", R"({"_id": 3001, "_initCount": 0}, {"_id": 3002, "_initCount": 0})");
        WriteTable("BallSkinCfg", R"({"_id": 11, "_prefab": "a"})");
        // The limits the tests are timed against: interstitials need a level above 3, and hold off
        // for 60 s after an interstitial and 30 s after a rewarded ad. The rate is copied into the
        // table here, so changing intRate later has no effect.
        WriteTable("GlobalCfg", R"({"_id": "int_start_level", "_intValue": 3},
                                   {"_id": "int_rate", "_floatValue": )" +
                                    std::to_string(intRate) + R"(},
                                   {"_id": "int_cd", "_intValue": 60},
                                   {"_id": "rv_cd", "_intValue": 30})");
        UsePlainSaves();
        // Settings and client are shared by the whole process, so they are put back to a blank
        // state before Start.
        Tessik::App::Cloud::VarnelSettings::SetCurrent({});
        Tessik::App::Cloud::Varnel::ResetForTests();
        Ads::VarnelAdPlayingExtensions::ResetForTests();
        runtime = std::make_unique<Engine::Runtime>(clock);
        Start();
        client = Tessik::App::Cloud::Varnel::Application();
        recorder = std::make_shared<AdsTests::EventRecorder>();
        // Added before the systems are initialized, so events they log on the way up are recorded
        // too.
        Tessik::App::LogEvents::LogEventReporter::AddEventReporter(recorder->Reporter());
        auto* gm = Marrowby::GameManager::Instance();
        gm->AddSystem<Game::GameSystem>();
        gm->AddSystem<ExtSystem>();
        gm->InitializeSystems();
    }
    void TearDown() override {
        trace.reset();
        // The systems are shut down while the client still exists, and the client is released
        // before its shared instance is reset. The null check covers a SetUp that stopped early.
        if (auto* gm = Marrowby::GameManager::Instance()) gm->UnInitializeSystems();
        Ads::VarnelAdPlayingExtensions::ResetForTests();
        client.reset();
        Tessik::App::Cloud::Varnel::ResetForTests();
        // The SDK is taken out of the global slot before the fixture drops its own reference.
        Mediation::SetCurrentSdk(nullptr);
        sdk.reset();
        runtime.reset();
        Tessik::App::Cloud::VarnelSettings::ResetForTests();
        CfgTest::TearDown();
    }

    // Kept apart from SetUp so that each test can choose the ad behaviour. The second at the end
    // gives the first ads time to load. With Always(5) the tests reckon with ads that close after
    // five seconds.
    void StartAds(Mediation::SimulatedMediationSettings settings = Always(5)) {
        sdk = std::make_shared<Mediation::SimulatedMediationSdk>(settings);
        AdsTests::UseMaxOver(*client, sdk);
        Advance(1);
    }
    void Advance(double seconds) { AdsTests::Advance(*runtime, seconds); }
    // Counts the show calls that reached the SDK, leaving rewarded ads out; each comparison adds 0
    // or 1.
    int InterstitialsShown() const {
        int n = 0;
        for (const auto& l : trace->Of("show")) n += l.kind == "interstitial";
        return n;
    }
    Game::GameSystem& Game() { return *Game::GameSystem::Instance(); }
    ExtSystem& Ext() { return *ExtSystem::Instance(); }

    // A rate of 1 lets each request through the chance gate, which keeps the other tests free of
    // luck. A derived fixture must change it before SetUp writes the tables.
    float intRate = 1;
    std::shared_ptr<Engine::ManualClock> clock = std::make_shared<Engine::ManualClock>();
    std::unique_ptr<Engine::Runtime> runtime;
    std::shared_ptr<Tessik::App::Cloud::Varnel> client;
    std::shared_ptr<AdsTests::EventRecorder> recorder;
    std::shared_ptr<Mediation::SimulatedMediationSdk> sdk;
    // Made together with the fixture, so it is already recording when SetUp runs.
    std::unique_ptr<AdsTests::TraceRecorder> trace = std::make_unique<AdsTests::TraceRecorder>();
};

TEST_F(AdPlacementTest, InterstitialsStartAbovePlayerLevelThree) {
    StartAds();
    for (int level = 1; level <= 3; ++level) {
        Game().SetLevel(level);
        Ext().ShowInterstitialVideo("int_nextlevel_show");
    }
    EXPECT_EQ(InterstitialsShown(), 0);
    // This request follows the refused ones with no time in between, so it also shows that a
    // refusal starts no cool-down.
    Game().SetLevel(4);
    Ext().ShowInterstitialVideo("int_nextlevel_show");
    EXPECT_EQ(InterstitialsShown(), 1);
}

TEST_F(AdPlacementTest, AnInterstitialStartsSixtySecondsOfCoolDownAndLogsAfPurchase) {
    StartAds(Always(5));
    Game().SetLevel(10);
    Ext().ShowInterstitialVideo("int_nextlevel_show");
    ASSERT_EQ(InterstitialsShown(), 1);
    Advance(6);  // played and dismissed
    EXPECT_EQ(recorder->Count("af_purchase"), 1);
    // The ad closed about a second ago and this still reads 60: it is the length of the cool-down
    // in force, not the time left.
    EXPECT_FLOAT_EQ(Ext().AdPlayCd(), 60);
    // Now 64 s have passed since the show but about 59 since the close, so the refusal below
    // proves that the time is counted from the close. Three more seconds end it.
    Advance(58);
    Ext().ShowInterstitialVideo("int_no_money_show");
    EXPECT_EQ(InterstitialsShown(), 1) << "inside the cool-down";
    Advance(3);
    Ext().ShowInterstitialVideo("int_no_money_show");
    EXPECT_EQ(InterstitialsShown(), 2);
}

TEST_F(AdPlacementTest, ARewardedCloseHoldsInterstitialsForThirtySeconds) {
    StartAds(Always(5));
    Game().SetLevel(10);
    ASSERT_TRUE(Ads::VarnelAdPlayingExtensions::ShowRewardedVideo(*client, "puzzle"));
    Advance(6);
    EXPECT_FLOAT_EQ(Ext().AdPlayCd(), 30);
    EXPECT_EQ(recorder->Count("af_purchase"), 1) << "the completed reward";
    // About 29 s after the rewarded ad closed, one short of the limit; the later step of three
    // passes it.
    Advance(28);
    Ext().ShowInterstitialVideo("int_nextlevel_show");
    EXPECT_EQ(InterstitialsShown(), 0);
    Advance(3);
    Ext().ShowInterstitialVideo("int_nextlevel_show");
    EXPECT_EQ(InterstitialsShown(), 1);
}

class NoChanceTest : public AdPlacementTest {
protected:
    void SetUp() override {
        // Has to come before the base SetUp, which writes the rate into the table.
        intRate = 0;
        AdPlacementTest::SetUp();
    }
};

TEST_F(NoChanceTest, AZeroRateNeverAsks) {
    StartAds();
    Game().SetLevel(10);
    // Twenty tries at a level that passes, with no ad shown and so no cool-down, leave the rate as
    // the gate that refuses.
    for (int i = 0; i < 20; ++i) Ext().ShowInterstitialVideo("int_nextlevel_show");
    EXPECT_EQ(InterstitialsShown(), 0);
}

TEST_F(AdPlacementTest, CashCrossingAMillionLogsOneMoneyEvent) {
    auto moneyEvents = [&] {
        int n = 0;
        // rfind with position 0 tests for a prefix, so any amount in the event name counts.
        for (const auto& e : recorder->Events()) n += e.name.rfind("money_", 0) == 0;
        return n;
    };
    Game().AddItem(3001, 999'999);
    EXPECT_EQ(moneyEvents(), 0);
    Game().AddItem(3001, 501);  // 1 000 500
    EXPECT_EQ(moneyEvents(), 1);
    // The name carries the million that was crossed, 1 000 000, and not the balance of 1 000 500.
    EXPECT_EQ(recorder->Count("money_" + Game::GameUtils::ItemCountToString(3001, 1'000'000)), 1);
    Game().AddItem(3001, 999'499);  // 1 999 999
    EXPECT_EQ(moneyEvents(), 1);
    // Leaves 999 999, so the balance moves back over the same million it had passed on the way up.
    Game().SubItem(3001, 1'000'000);  // down across a million: logged too
    EXPECT_EQ(moneyEvents(), 2);
    Game().AddItem(3002, 5'000'000);  // coins never
    EXPECT_EQ(moneyEvents(), 2);
}

// ------------------------------------------------------------------------ the rewarded button

class AdsButtonTest : public AdPlacementTest {
protected:
    void SetUp() override {
        AdPlacementTest::SetUp();
        for (const char* key :
             {"OnWillShowRewardedAd", "OnFailedShowRewardedAd", "OnRvClosed", "OnRvRewarded"}) {
            // `this` is also passed as the owner, which lets TearDown remove the four handlers
            // with one call. The key is captured by value because the loop variable is gone when
            // an event arrives.
            OFramework::Orrin::RegisterEvent(
                key,
                [this, key](const OFramework::Event::EventArguments& a) {
                    // The first argument is the placement, so an entry reads "OnRvClosed
                    // rv_level_money_show".
                    events.push_back(std::string(key) + " " + a.Get<std::string>(0));
                },
                this);
        }
        auto go = Engine::GameObject::Create("RvButton");
        Engine::RectTransform::Ensure(*go);
        go->AddComponent<Engine::UI::Image>();
        button = go->AddComponent<Engine::UI::Button>();
        ads = go->AddComponent<Marrowby::Sdk::AdsButton>();
        ads->placement = "rv_level_money_show";
        ads->OnWillShowRv = [this] { hooks.push_back("will"); };
        ads->OnRvShow = [this] { hooks.push_back("show"); };
        ads->OnRewarded = [this] { hooks.push_back("rewarded"); };
    }
    void TearDown() override {
        // The handlers write into this fixture's vectors, so they are removed before anything else
        // is taken down.
        OFramework::Orrin::UnregisterAll(this);
        button.reset();
        ads.reset();
        AdPlacementTest::TearDown();
    }

    std::vector<std::string> events;
    std::vector<std::string> hooks;
    std::shared_ptr<Engine::UI::Button> button;
    std::shared_ptr<Marrowby::Sdk::AdsButton> ads;
};

TEST_F(AdsButtonTest, WithoutAnAdTheButtonOnlyAnnouncesTheFailure) {
    auto settings = Mediation::SimulatedMediationSettings::Parse("never");
    StartAds(settings);
    ads->OnClick();
    // With no ad to show, neither the "will" event nor any hook comes first, and the button stays
    // usable for another try.
    EXPECT_EQ(events, std::vector<std::string>{"OnFailedShowRewardedAd rv_level_money_show"});
    EXPECT_TRUE(hooks.empty());
    EXPECT_TRUE(button->interactable());
}

TEST_F(AdsButtonTest, ARewardAtTheImpressionRewardsAfterTheClose) {
    StartAds(Always(5));
    ads->OnClick();
    // Blocked as soon as the ad starts, and usable again once the reward has been given.
    EXPECT_FALSE(button->interactable());
    Advance(6);
    EXPECT_EQ(hooks, (std::vector<std::string>{"will", "show", "rewarded"}));
    // The reward is announced after the close even though the network reported it at the
    // impression.
    EXPECT_EQ(events, (std::vector<std::string>{"OnWillShowRewardedAd rv_level_money_show",
                                                "OnRvClosed rv_level_money_show",
                                                "OnRvRewarded rv_level_money_show"}));
    EXPECT_TRUE(button->interactable());
    EXPECT_FALSE(ads->IsAttached());
}

TEST_F(AdsButtonTest, ALateRewardCountsWithinTenSecondsOfTheClose) {
    struct Case {
        double lateBy;
        bool rewarded;
    };
    // The ad runs five seconds, so the reports come at 8 s and 16 s: three seconds after the close
    // is inside the ten second window, eleven is outside it.
    for (const Case c : {Case{3, true}, Case{11, false}}) {
        hooks.clear();
        auto settings = Always(5);
        settings.revenueDelay = 5 + c.lateBy;  // the network reports after the close
        // The SDK is started in the first round alone; the second round reuses it and just changes
        // its settings.
        if (!sdk) StartAds(settings);
        sdk->SetSettings(settings);
        Advance(2);  // a fresh ad loaded
        ads->OnClick();
        // Runs one second past the report, so a reward refused in the second case was refused for
        // being late and not because it was still to come.
        Advance(5 + c.lateBy + 1);
        EXPECT_EQ(std::count(hooks.begin(), hooks.end(), "rewarded"), c.rewarded ? 1 : 0)
            << "late by " << c.lateBy;
        // When the reward came, the button is free again; without it the button is still blocked
        // at this point, twelve seconds after the close.
        EXPECT_EQ(button->interactable(), c.rewarded) << "late by " << c.lateBy;
        Advance(11);
    }
}

TEST_F(AdsButtonTest, AClicksWithinASecondStartOneAdAndARefusalNone) {
    StartAds(Always(5));
    button->Press();
    button->Press();
    Advance(0.5);
    button->Press();
    EXPECT_EQ(std::count(hooks.begin(), hooks.end(), "will"), 1);

    // Lets the five second ad finish, so that the next presses meet neither a running ad nor a
    // blocked button.
    Advance(10);
    hooks.clear();
    ads->ShouldShowRv = [] { return false; };
    // Steps past the one second click guard; otherwise that guard, and not the refusal, could be
    // what stops the press.
    Advance(1.1);
    button->Press();
    // A check that throws counts as a refusal, and the exception must not get out through Press,
    // where it would fail the test.
    ads->ShouldShowRv = []() -> bool { throw std::runtime_error("no"); };
    Advance(1.1);
    button->Press();
    EXPECT_TRUE(hooks.empty());
}

TEST(AdSettings, TheRecordIsCheckedWithoutRepeatingItsValues) {
    const std::string key(86, 'K');
    auto ok = Marrowby::Sdk::AdSettings::FromJson({{"sdkKey", key},
                                                   {"rewardedAdUnitId", "0123456789abcdef"},
                                                   {"interstitialAdUnitId", "fedcba9876543210"}});
    EXPECT_EQ(ok.RewardedAdUnitId, "0123456789abcdef");
    // Each record breaks one rule: a key that is too short, an ad unit id in upper case hex, a
    // missing interstitial id, a key of the right length with a character that is not allowed, and
    // an array in place of an object.
    const nlohmann::json bad[] = {{{"sdkKey", "short"},
                                   {"rewardedAdUnitId", "0123456789abcdef"},
                                   {"interstitialAdUnitId", "fedcba9876543210"}},
                                  {{"sdkKey", key},
                                   {"rewardedAdUnitId", "0123456789ABCDEF"},
                                   {"interstitialAdUnitId", "fedcba9876543210"}},
                                  {{"sdkKey", key}, {"rewardedAdUnitId", "0123456789abcdef"}},
                                  {{"sdkKey", std::string(85, 'K') + "!"},
                                   {"rewardedAdUnitId", "0123456789abcdef"},
                                   {"interstitialAdUnitId", "fedcba9876543210"}},
                                  nlohmann::json::array()};
    for (const auto& record : bad) {
        try {
            Marrowby::Sdk::AdSettings::FromJson(record);
            // Reached when the bad record was accepted. An exception of another type is not caught
            // here and fails the test as well.
            ADD_FAILURE() << record.dump();
        } catch (const std::invalid_argument& e) {
            // The message may say which field is wrong but must not quote it, as it could end up
            // in a log. The two searches look for parts of the bad key and of the upper case id.
            EXPECT_EQ(std::string(e.what()).find("KKKK"), std::string::npos) << e.what();
            EXPECT_EQ(std::string(e.what()).find("ABCDEF"), std::string::npos) << e.what();
        }
    }
}

TEST(AdSettings, TheLaunchConfigurationAndNames) {
    Marrowby::Sdk::AdSettings s{std::string(86, 'k'), "0123456789abcdef", "fedcba9876543210"};
    const auto c = Marrowby::Sdk::LaunchAdStrategyConfiguration(s);
    EXPECT_EQ(c.RewardedMaxTimes, 60);
    // Stops the test on a wrong count, since the two units are indexed below; their order is part
    // of what is checked, with 100 plays for the first and 30 for the second.
    ASSERT_EQ(c.AdUnits.size(), 2u);
    EXPECT_EQ(c.AdUnits[0].MaxTimesToPlay, 100);
    EXPECT_EQ(c.AdUnits[1].MaxTimesToPlay, 30);
    EXPECT_EQ(c.RetryIntervals, (std::vector<std::int32_t>{5000, 10000, 12000, 15000}));
    const auto n = Marrowby::Sdk::LaunchAdEventNames();
    // The name is optional, and the launch set leaves it empty on purpose, unlike the event names
    // below.
    EXPECT_FALSE(n.RevenuePaidEventParameterName.has_value());
    EXPECT_EQ(n.InterstitialVideoDismissedEventName, "vnl_int_close");
    EXPECT_EQ(n.RewardedVideoClickedEventName, "vnl_rv_click");
}

}  // namespace
