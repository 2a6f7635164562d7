// The strategy's unit choice and the mediation players' mapping, against fakes.

#include "AdsTestSupport.h"

namespace AdsTests {
namespace {

/// Records the calls and lets the test raise notifications by hand.
class FakeSdk final : public Mediation::IMediationSdk {
public:
    void SetSdkKey(std::string key) override { sdkKey = std::move(key); }
    // Counted rather than flagged, so that a second start by the manager would be seen.
    void InitializeSdk() override { ++starts; }
    // Stays false even after a start. A manager over this fake can report itself initialized only
    // by listening to OnSdkInitialized, not by asking here.
    bool IsInitialized() const override { return false; }
    // Only a weak reference is kept, so the fake does not prolong a player's listener. A later
    // subscription for the same format replaces the earlier one.
    void Subscribe(Mediation::AdFormat format, std::weak_ptr<Mediation::IAdListener> l) override {
        listeners[static_cast<int>(format)] = std::move(l);
    }
    void LoadAd(Mediation::AdFormat, const std::string& unit) override { loads.push_back(unit); }
    bool IsAdReady(Mediation::AdFormat, const std::string&) const override { return ready; }
    void ShowAd(Mediation::AdFormat, const std::string&, const std::string&) override {}
    // The position is stored as a plain number so that the tests can compare it with the mediation
    // side's values.
    void CreateBanner(const std::string&, Mediation::BannerPosition position) override {
        bannerPositions.push_back(static_cast<int>(position));
    }
    // Gives the test the player's end of the connection, to raise notifications as the SDK would.
    // The format must have a subscriber that is still alive: the temporary from lock() ends with
    // this call, so the returned reference is valid only while the player keeps its listener.
    Mediation::IAdListener& Listener(Mediation::AdFormat f) {
        return *listeners[static_cast<int>(f)].lock();
    }

    std::string sdkKey;
    int starts = 0;
    bool ready = false;
    std::vector<std::string> loads;
    std::vector<int> bannerPositions;
    // One slot for each format, indexed by the enumeration's value.
    std::weak_ptr<Mediation::IAdListener> listeners[3];
};

// Stands in for a real player below the strategy. Tests raise the inherited notifications
// directly, set `ready` to decide whether an ad is available, and read `requests` to see what the
// strategy asked for.
class FakeRewarded final : public Ads::IRewardedVideoPlayer {
public:
    void RequestRewardedVideo(const std::string& unit) override { requests.push_back(unit); }
    bool HasRewardedVideo(const std::string&) override { return ready; }
    void ShowRewardedVideo(const std::string&, const std::string&) override {}
    bool ready = false;
    std::vector<std::string> requests;
};

using Unit = Ads::AdUnitConfiguration;

// A smaller number means a higher priority, and a tie goes to the unit listed first. Units of
// another kind are passed over even with a better number, so a list with only an interstitial at 0
// yields no rewarded unit.
TEST_F(AdsTest, UnitChoiceTakesTheFirstOfTheLowestPriorityOnly) {
    struct Case {
        const char* name;
        std::vector<Unit> units;
        std::optional<std::string> rewarded;
    };
    const Case cases[] = {
        {"lower priority wins",
         {{Ads::AdType::Rewarded, "a", 2, 9}, {Ads::AdType::Rewarded, "b", 1, 9}},
         "b"},
        {"equal priority: listed first",
         {{Ads::AdType::Rewarded, "a", 1, 9}, {Ads::AdType::Rewarded, "b", 1, 9}},
         "a"},
        {"other kinds do not count", {{Ads::AdType::Interstitial, "i", 0, 9}}, std::nullopt},
    };
    for (const auto& c : cases) {
        Ads::DefaultAdPlayingStrategyConfiguration config;
        config.AdUnits = c.units;
        // Each case gets a new strategy, so no play or retry counts carry over from the case
        // before.
        auto s = std::make_shared<Ads::DefaultAdPlayingStrategy>(config);
        EXPECT_EQ(s->GetRewardedVideoAdUnitId("p"), c.rewarded) << c.name;
    }
    EXPECT_TRUE(log.Contains(Engine::LogType::Warning, "No ad unit id found."));
}

// Failures do not make the strategy fall back to a unit of lower priority: it keeps asking for
// "high" and never turns to "low". The second half shows that a close or a timer asks for an ad
// only if the player has none.
TEST_F(AdsTest, TheChosenUnitStaysWhileItFailsAndAClosedUnitWithAnAdIsNotReloaded) {
    Ads::DefaultAdPlayingStrategyConfiguration config;
    config.AdUnits = {{Ads::AdType::Rewarded, "low", 2, 9}, {Ads::AdType::Rewarded, "high", 1, 9}};
    // One interval leaves room for a single retry; with an empty list the failure below would hit
    // the limit and request nothing.
    config.RetryIntervals = {5000};
    auto s = std::make_shared<Ads::DefaultAdPlayingStrategy>(config);
    auto player = std::make_shared<FakeRewarded>();
    // From here on the strategy reacts to the player's notifications, so the Invoke calls below
    // drive it directly.
    s->SetRewardedVideoPlayer(player);
    player->OnLoadFailed.Invoke("high", "x");
    EXPECT_EQ(s->GetRewardedVideoAdUnitId("p"), "high");
    EXPECT_EQ(player->requests, std::vector<std::string>{"high"}) << "an immediate new request";
    // From this point the player claims to hold an ad, which is what turns the following close and
    // timer into no-ops.
    player->ready = true;
    player->OnClosed.Invoke("high", "p");
    EXPECT_EQ(player->requests.size(), 1u) << "an ad is loaded already";
    // A timer that finds an ad does nothing more.
    (void)s->TimerTimeout(std::string("high"));
    EXPECT_EQ(player->requests.size(), 1u);
    (void)s->TimerTimeout(std::nullopt);
    (void)s->TimerTimeout(std::string("nope"));
    // A missing id and an unknown id are both answered with a log entry; neither throws or sends a
    // request.
    EXPECT_TRUE(log.Contains(Engine::LogType::Error, "Strategy: ad unit id can not null."));
    EXPECT_TRUE(log.Contains(Engine::LogType::Error, "Strategy: Not found ad unit id"));
}

// The cap is compared before the play is counted: a count of 0 is not above a cap of 0, so the
// unit is offered, and after one dismissal 1 is above 0 and it is refused.
TEST_F(AdsTest, AnInterstitialCappedAtZeroIsOfferedOnce) {
    Ads::DefaultAdPlayingStrategyConfiguration config;
    config.AdUnits = {{Ads::AdType::Interstitial, "i", 1, 0}};
    auto s = std::make_shared<Ads::DefaultAdPlayingStrategy>(config);
    auto fake = std::make_shared<FakeSdk>();
    // A real player sits between the fake SDK and the strategy, so the hidden notification below
    // travels the full way from SDK to player to strategy before the play is counted.
    auto player = std::make_shared<Ads::MaxInterstitialVideoPlayer>(fake);
    s->SetInterstitialVideoPlayer(player);
    EXPECT_EQ(s->GetInterstitialVideoAdUnitId("p"), "i");
    fake->Listener(Mediation::AdFormat::Interstitial).OnAdHidden({"i", {}, "n", "p", 0});
    EXPECT_EQ(s->GetInterstitialVideoAdUnitId("p"), std::nullopt);
    EXPECT_TRUE(fake->loads.empty()) << "no reload past the cap";
}

// With no intervals the first failure already finds the limit. Neither a timer nor the immediate
// new request follows, so the unit is not asked for again by this failure.
TEST_F(AdsTest, AnEmptyIntervalListNeverSchedules) {
    Ads::DefaultAdPlayingStrategyConfiguration config;
    config.AdUnits = {{Ads::AdType::Rewarded, "r", 1, 9}};
    auto s = std::make_shared<Ads::DefaultAdPlayingStrategy>(config);
    auto player = std::make_shared<FakeRewarded>();
    s->SetRewardedVideoPlayer(player);
    player->OnLoadFailed.Invoke("r", "x");
    EXPECT_TRUE(log.Contains(Engine::LogType::Log, "Retry max times."));
    EXPECT_TRUE(Trace("retry_scheduled").empty());
    EXPECT_TRUE(player->requests.empty());
}

// Each player puts its own kind of ad in front of the same error fields: code name, message and
// failure info. A display failure also ends with the placement, which a load failure does not
// have.
TEST_F(AdsTest, PlayersWriteTheSdkErrorIntoTheMessage) {
    auto fake = std::make_shared<FakeSdk>();
    Ads::MaxRewardedVideoPlayer rewarded(fake);
    Ads::MaxInterstitialVideoPlayer interstitial(fake);
    Ads::MaxBannerPlayer banner(fake);
    std::vector<std::string> errors;
    auto keep = [&](const std::string&, const std::string& e) { errors.push_back(e); };
    rewarded.OnLoadFailed.Add(keep);
    interstitial.OnLoadFailed.Add(keep);
    banner.OnLoadFailed.Add(keep);
    // This notification has a third argument, the placement, so the shared handler above does not
    // fit it.
    interstitial.OnShowFailed.Add(
        [&](const std::string&, const std::string& e, const std::string&) { errors.push_back(e); });
    const Mediation::ErrorInfo error{Mediation::ErrorCode::NoFill, "x", "y"};
    fake->Listener(Mediation::AdFormat::Rewarded).OnAdLoadFailed("u", error);
    fake->Listener(Mediation::AdFormat::Interstitial).OnAdLoadFailed("u", error);
    fake->Listener(Mediation::AdFormat::Banner).OnAdLoadFailed("u", error);
    fake->Listener(Mediation::AdFormat::Interstitial)
        .OnAdDisplayFailed({"u", {}, "n", "pl", 0}, error);
    EXPECT_EQ(errors,
              (std::vector<std::string>{
                  "Rewarded video load failed. ErrorCode:NoFill,Message:x, FailureInfo:y",
                  "Interstitial video load failed. ErrorCode:NoFill,Message:x, FailureInfo:y",
                  "Banner load failed. ErrorCode:NoFill,Message:x, FailureInfo:y",
                  "Interstitial video display failed. ErrorCode:NoFill,Message:x, "
                  "FailureInfo:y,Placement:pl"}));
    // The text given to subscribers is also what appears in the error log.
    EXPECT_TRUE(log.Contains(Engine::LogType::Error, errors[0]));
}

// A single revenue notification from the SDK raises two of the player's own: revenue first, then
// completed. Subscribers may rely on that order and on both carrying the same placement.
TEST_F(AdsTest, RevenueComesBeforeCompletedWithTheSamePlacement) {
    auto fake = std::make_shared<FakeSdk>();
    Ads::MaxRewardedVideoPlayer rewarded(fake);
    std::vector<std::string> order;
    rewarded.OnRevenuePaid.Add([&](const std::string&, const std::string& label, float value,
                                   const std::string& placement) {
        order.push_back("revenue " + label + " " + placement);
        // The SDK reports a double and the player passes on a float, so the comparison allows for
        // the rounding.
        EXPECT_FLOAT_EQ(value, 0.004f);
    });
    rewarded.OnCompleted.Add([&](const std::string&, const std::string& placement) {
        order.push_back("completed " + placement);
    });
    fake->Listener(Mediation::AdFormat::Rewarded).OnAdRevenuePaid({"u", {}, "Pangle", "pz", 0.004});
    EXPECT_EQ(order, (std::vector<std::string>{"revenue Pangle pz", "completed pz"}));
}

// The expected numbers belong to the mediation side and jump from 3 to 6, so this table has to be
// kept in step with that enumeration. A value outside the named positions, here 42, falls back to
// 7, the same as bottom centre.
TEST_F(AdsTest, BannerPositionsMapByNameAndAnythingElseIsBottomCentre) {
    auto fake = std::make_shared<FakeSdk>();
    Ads::MaxBannerPlayer banner(fake);
    const std::pair<Ads::BannerPosition, int> cases[] = {
        {Ads::BannerPosition::TopLeft, 0},     {Ads::BannerPosition::TopCenter, 1},
        {Ads::BannerPosition::TopRight, 2},    {Ads::BannerPosition::Centered, 3},
        {Ads::BannerPosition::BottomLeft, 6},  {Ads::BannerPosition::BottomCenter, 7},
        {Ads::BannerPosition::BottomRight, 8}, {static_cast<Ads::BannerPosition>(42), 7}};
    for (const auto& [position, expected] : cases) {
        banner.RequestBanner("b", position);
        EXPECT_EQ(fake->bannerPositions.back(), expected);
    }
}

// Each subscriber is guarded on its own: the exception from the first neither stops the second nor
// escapes into the SDK's call of the listener.
TEST_F(AdsTest, AThrowingSubscriberNeverReachesTheSdk) {
    auto fake = std::make_shared<FakeSdk>();
    Ads::MaxInterstitialVideoPlayer player(fake);
    int after = 0;
    player.OnLoaded.Add(
        [](const std::string&, const std::string&) { throw std::runtime_error("x"); });
    player.OnLoaded.Add([&](const std::string&, const std::string&) { ++after; });
    EXPECT_NO_THROW(
        fake->Listener(Mediation::AdFormat::Interstitial).OnAdLoaded({"u", {}, "n", "", 0}));
    EXPECT_EQ(after, 1);
}

// Both Initialize calls give true at once, before the SDK has reported anything, and the second
// does not start it again.
TEST_F(AdsTest, TheManagerStartsTheSdkOnceWithItsKeyAndAnswersTrue) {
    auto fake = std::make_shared<FakeSdk>();
    Ads::MaxAdPlayerManager manager(std::string(86, 'z'), fake);
    EXPECT_TRUE(manager.Initialize().Result());
    EXPECT_TRUE(manager.Initialize().Result());
    EXPECT_EQ(fake->starts, 1);
    EXPECT_EQ(fake->sdkKey, std::string(86, 'z'));
    // The fake itself goes on answering false, so the true below can come only from this
    // notification.
    fake->OnSdkInitialized.Invoke({true, "US"});
    EXPECT_TRUE(manager.IsInitialized());
}

// Changes made during a call must not disturb it. The first Invoke runs "a" and "b"; "a" removes
// itself and adds "late", which waits for the next call. The second Invoke then runs "b" and
// "late".
TEST(AdCallbackList, SubscribersMayRemoveThemselvesAndAddOthersWhileRunning) {
    Ads::AdCallbackList<int> list;
    std::vector<std::string> calls;
    // Declared before Add because the handler needs its own id, which is known only once Add has
    // returned; the capture by reference lets it read the value later.
    int self = 0;
    self = list.Add([&](int) {
        calls.push_back("a");
        list.Remove(self);
        list.Add([&](int) { calls.push_back("late"); });
    });
    list.Add([&](int) { calls.push_back("b"); });
    list.Invoke(1);
    list.Invoke(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "b", "late"}));
}

// A specification is a comma-separated list of presets and key=value items.
TEST(SimulatedMediationSettings, SpecsAndTheirErrors) {
    auto s = Mediation::SimulatedMediationSettings::Parse("fill=0.8,latency=1.5,duration=15");
    EXPECT_DOUBLE_EQ(s.fill, 0.8);
    EXPECT_DOUBLE_EQ(s.latency, 1.5);
    EXPECT_DOUBLE_EQ(s.duration, 15);
    EXPECT_DOUBLE_EQ(Mediation::SimulatedMediationSettings::Parse("never").fill, 0);
    EXPECT_DOUBLE_EQ(Mediation::SimulatedMediationSettings::Parse("always").fill, 1);
    // An item after a preset overrides the preset's value, so the fill ends at 0.2.
    EXPECT_DOUBLE_EQ(Mediation::SimulatedMediationSettings::Parse("flaky,fill=0.2").fill, 0.2);
    // Refused are an empty text or item, an unknown preset or key, a value that is missing or not
    // a number, a fill outside 0 to 1, and a duration of zero.
    for (const char* bad : {"", "sometimes", "fill=2", "fill=-0.1", "latency=x", "duration=0",
                            "colour=3", "fill=", "always,,never"})
        EXPECT_THROW(Mediation::SimulatedMediationSettings::Parse(bad), std::invalid_argument)
            << bad;
}

}  // namespace
}  // namespace AdsTests
