// The ad stack through the simulated mediation SDK on the manual clock: retries, the play cap,
// analytics, revenue and failing game callbacks.

#include <regex>
#include <stdexcept>

#include "AdsTestSupport.h"

namespace AdsTests {
namespace {

using Ads::VarnelAdPlayingCallbacks;
using Ads::VarnelAdPlayingExtensions;

/// The launch's names that these tests meet, read as a record.
Ads::AdPlayingEventNames LaunchNames() {
    // The record mixes names that are present with members that are left out, such as the banner
    // ones, and one that is explicitly null. A null member counts as "no name", so the event that
    // depends on it stays unlogged instead of the whole record being refused.
    return Ads::AdPlayingEventNames::FromJson({
        {"rewardedVideoLoadedEventName", "vnl_rv_load"},
        {"rewardedVideoClickedEventName", "vnl_rv_click"},
        {"rewardedVideoCompletedEventName", "vnl_rv_complete"},
        {"rewardedVideoClosedEventName", "vnl_rv_close"},
        {"rewardedVideoRevenuePaidEventName", "vnl_rv_revenue"},
        {"interstitialVideoLoadedEventName", "vnl_int_load"},
        {"interstitialVideoShownEventName", "vnl_int_shown"},
        {"interstitialVideoCompletedEventName", "vnl_int_complete"},
        {"interstitialVideoDismissedEventName", "vnl_int_close"},
        {"revenuePaidEventParameterName", nullptr},
    });
}

using Params = std::vector<std::pair<std::string, std::string>>;

// The strategy answers a failed load in two ways: it asks again at once and also schedules a timer
// with the next interval. With no latency, the immediate requests use up the whole interval list
// within the first second, so all five failures happen long before the first 5 s timer is due.
TEST_F(AdsTest, AFailingRewardedUnitWalksTheIntervalsThenStops) {
    auto settings = Mediation::SimulatedMediationSettings::Parse("never");
    settings.latency = 0;  // each answer comes in the next frame
    auto config = LaunchConfiguration();
    // This relies on LaunchConfiguration listing the interstitial unit last. If that unit stayed,
    // its failures would add their own lines, because Trace filters by kind of entry and not by
    // unit, and the exact counts below would no longer hold.
    config.AdUnits.pop_back();  // the rewarded unit alone
    StartAds(settings, config);
    Advance(1);

    // Four failures schedule 5, 10, 12 and 15 s; the fifth finds the limit and schedules nothing.
    const auto scheduled = Trace("retry_scheduled");
    // The size is asserted first because the next lines index up to scheduled[3]; a shorter trace
    // must end the test here rather than read past the end.
    ASSERT_GE(scheduled.size(), 4u);
    EXPECT_EQ(scheduled[0].detail, "5000");
    EXPECT_EQ(scheduled[1].detail, "10000");
    EXPECT_EQ(scheduled[2].detail, "12000");
    EXPECT_EQ(scheduled[3].detail, "15000");
    EXPECT_EQ(scheduled.size(), 4u) << "nothing more before the first timer";
    ASSERT_EQ(Trace("retry_max").size(), 1u);
    EXPECT_EQ(Trace("load_failed").size(), 5u);
    EXPECT_TRUE(log.Contains(Engine::LogType::Log, "Retry max times."));
    EXPECT_TRUE(log.Contains(Engine::LogType::Log, "Strategy: retry times:3"));
    // Finding the limit sets the count back to 0, so the walk through the intervals can begin
    // again. That is also why the timer message checked at the end says Times:0 and not Times:4.
    EXPECT_EQ(strategy->RetryInfo(kRewardedUnit)->RetryTimes, 0);

    // The first timer fires 5 s after the first failure (at the repeating-task tick after it).
    const double firstFailure = Trace("load_failed")[0].t;
    // The clock goes from 1 s to 7 s, which passes the 5 s timer but not the 10 s one. The list
    // may still hold later entries, so only its first one is measured.
    Advance(6);
    const auto timers = Trace("retry_timer");
    ASSERT_FALSE(timers.empty());
    // The tolerance of 0.1 s is three frames of 1/30 s, enough room for the timer to be noticed on
    // a later tick than the exact moment.
    EXPECT_NEAR(timers[0].t - firstFailure, 5.0, 0.1);
    EXPECT_TRUE(log.Contains(Engine::LogType::Log,
                             std::string("Strategy: Retry request rewarded video, AdUnitId:") +
                                 kRewardedUnit + ", Times:0"));
}

// The service is switched from never filling to always filling while a retry is under way. A
// successful load must clear the count, otherwise the unit's next failure would start at a later
// interval or hit the limit early.
TEST_F(AdsTest, ALoadResetsTheRetryCount) {
    auto settings = Mediation::SimulatedMediationSettings::Parse("never");
    settings.latency = 0;
    auto config = LaunchConfiguration();
    config.AdUnits.pop_back();
    StartAds(settings, config);
    Advance(0.1);
    // The strategy must already be tracking the unit here; this also guards the pointer that is
    // dereferenced at the end.
    ASSERT_NE(strategy->RetryInfo(kRewardedUnit), nullptr);
    // The service starts filling: the next retry loads, and the count goes back to 0.
    sdk->SetSettings(Always());
    Advance(6);
    EXPECT_TRUE(VarnelAdPlayingExtensions::HasRewardedVideo(*client, "any"));
    EXPECT_EQ(strategy->RetryInfo(kRewardedUnit)->RetryTimes, 0);
}

// The unit is offered while its play count is not above the cap, and the count rises when an ad is
// dismissed. With a cap of 1: count 0 is offered, count 1 is offered, count 2 is refused, so two
// of the three rounds show an ad.
TEST_F(AdsTest, TheInterstitialCapOffersMaxTimesPlusOnePlays) {
    StartAds(Always(2), LaunchConfiguration(/*interstitialCap=*/1));
    int shown = 0;
    for (int play = 0; play < 3; ++play) {
        // One second covers the 0.2 s load, so a refusal in the third round comes from the cap and
        // not from an ad that is still loading.
        Advance(1);
        if (VarnelAdPlayingExtensions::ShowInterstitialVideo(*client, "int_nextlevel_show"))
            ++shown;
        // The ad plays for 2 s; three seconds let it be dismissed, which is what counts the play,
        // before the next round begins.
        Advance(3);
    }
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(strategy->PlayTimes(kInterstitialUnit), 2);
    EXPECT_TRUE(log.Contains(Engine::LogType::Error,
                             "[VarnelAdPlaying] Has no ad unit id for interstitial."));
    // After the last allowed dismissal the unit is not reloaded.
    EXPECT_FALSE(sdk->IsAdReady(Mediation::AdFormat::Interstitial, kInterstitialUnit));
}

// No frame has run between the start and the first call, so no ad can be ready and the call
// answers false. That call is not remembered as a pending show: after the second call the trace
// holds exactly one "shown" entry.
TEST_F(AdsTest, ShowRewardedWithoutAnAdRequestsOneAndShowsOnTheNextCall) {
    auto settings = Always();
    settings.latency = 1;
    StartAds(settings);
    EXPECT_FALSE(VarnelAdPlayingExtensions::ShowRewardedVideo(*client, "rv_level_money_show"));
    // Two seconds exceed the latency of 1 s set above, so the requested ad has arrived by the
    // second call.
    Advance(2);
    EXPECT_TRUE(VarnelAdPlayingExtensions::ShowRewardedVideo(*client, "rv_level_money_show"));
    Advance(0.1);
    ASSERT_EQ(Trace("shown").size(), 1u);
    EXPECT_EQ(Trace("shown")[0].placement, "rv_level_money_show");
}

// Rewarded event names are built as the configured name, an underscore and the placement, so
// "vnl_rv_click" with "double_reward" becomes "vnl_rv_click_double_reward". The game's own close
// callback is counted separately, to show that the notification arrives even though the close is
// not logged.
TEST_F(AdsTest, LaunchNamesLogTheClickWithItsPlacementAndNothingForTheClose) {
    auto settings = Always(4);
    // The support settings switch clicks off; the click event needs the simulated ad to report
    // one.
    settings.clicks = 1;
    StartAds(settings);
    VarnelAdPlayingExtensions::EnableAdPlayingEvent(*client, LaunchNames());
    int closed = 0;
    VarnelAdPlayingCallbacks::OnRewardedVideoClosed().Add(
        [&](const std::string&, const std::string&) { ++closed; });
    Advance(1);
    ASSERT_TRUE(VarnelAdPlayingExtensions::ShowRewardedVideo(*client, "double_reward"));
    // The ad lasts 4 s, so five seconds take it through click, completion and close.
    Advance(5);

    const auto* click = recorder->Find("vnl_rv_click_double_reward");
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click->parameters, (Params{{"unitId", kRewardedUnit},
                                         {"adType", "rewarded"},
                                         {"placement", "double_reward"}}));
    EXPECT_EQ(recorder->Count("vnl_rv_close"), 0);
    EXPECT_EQ(recorder->Count("vnl_rv_complete_double_reward"), 1);
    EXPECT_EQ(closed, 1);
    // The launch record has no revenue parameter name: no revenue event.
    EXPECT_EQ(recorder->Count("vnl_rv_revenue"), 0);
    // Loads carry the (empty) placement suffix; interstitial loads none.
    EXPECT_GE(recorder->Count("vnl_rv_load_"), 1);
    EXPECT_GE(recorder->Count("vnl_int_load"), 1);
}

// The two spellings are deliberate in the checks: shown, closed and completed events carry
// "unit_id" and no ad type, while the load event carries "unitId" with an ad type and an empty
// placement. Unifying them would change the parameters that are reported.
TEST_F(AdsTest, InterstitialEventsUseUnitIdWithAnUnderscore) {
    StartAds(Always(2));
    VarnelAdPlayingExtensions::EnableAdPlayingEvent(*client, LaunchNames());
    Advance(1);
    ASSERT_TRUE(VarnelAdPlayingExtensions::ShowInterstitialVideo(*client, "int_nextlevel_show"));
    Advance(3);
    for (const char* name : {"vnl_int_shown_int_nextlevel_show", "vnl_int_close_int_nextlevel_show",
                             "vnl_int_complete_int_nextlevel_show"}) {
        const auto* e = recorder->Find(name);
        // The assertion stops the test before the null pointer is dereferenced, and prints which
        // of the three names was not logged.
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->parameters,
                  (Params{{"unit_id", kInterstitialUnit}, {"placement", "int_nextlevel_show"}}));
    }
    const auto* load = recorder->Find("vnl_int_load");
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(
        load->parameters,
        (Params{{"unitId", kInterstitialUnit}, {"adType", "interstitial"}, {"placement", ""}}));
}

// Passing no record selects the default names, which do include a revenue event. The parameters
// are compared by position, so both their order and their spelling are part of what must be kept.
TEST_F(AdsTest, RevenueEventsCarryTheValueWithTenDecimals) {
    StartAds(Always(2));
    VarnelAdPlayingExtensions::EnableAdPlayingEvent(*client, std::nullopt);  // the defaults
    Advance(1);
    ASSERT_TRUE(VarnelAdPlayingExtensions::ShowRewardedVideo(*client, "puzzle"));
    Advance(3);
    const auto* e = recorder->Find("vnl_purchase");
    ASSERT_NE(e, nullptr);
    // The count is asserted before parameters are read by index, up to the sixth.
    ASSERT_EQ(e->parameters.size(), 6u);
    const std::vector<std::string> names{"unitId", "placement",    "label",
                                         "adType", "purchaseType", "vnlRevenue"};
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(e->parameters[i].first, names[i]);
    EXPECT_EQ(e->parameters[1].second, "puzzle");
    EXPECT_EQ(e->parameters[3].second, "rewarded");
    EXPECT_EQ(e->parameters[4].second, "ad");
    // regex_match must cover the whole text, so a value in exponent form, with a sign or with
    // fewer than ten decimals fails here.
    EXPECT_TRUE(std::regex_match(e->parameters[5].second, std::regex(R"(0\.\d{10})")))
        << e->parameters[5].second;
    // The label is the network that served the ad.
    const auto& networks = Mediation::SimulatedMediationSdk::NetworkNames();
    EXPECT_NE(std::find(networks.begin(), networks.end(), e->parameters[2].second), networks.end());
}

// A member of the wrong type makes the whole record fail instead of being skipped, while an absent
// member is allowed and leaves its optional empty.
TEST(AdPlayingEventNames, ARecordWithAWrongMemberIsRefused) {
    EXPECT_THROW(Ads::AdPlayingEventNames::FromJson({{"bannerLoadedEventName", 3}}),
                 std::invalid_argument);
    EXPECT_FALSE(Ads::AdPlayingEventNames::FromJson(nlohmann::json::object())
                     .RewardedVideoClickedEventName.has_value());
}

// The text shows the float's own value, not the decimal it was written as: 0.1f is about
// 0.10000000149, which rounds to 0.1000000015. A tiny 1e-12f becomes plain zeros and does not
// switch to an exponent.
TEST(RevenueText, AlwaysTenDecimals) {
    const std::pair<float, const char*> cases[] = {
        {0.0f, "0.0000000000"}, {1.0f, "1.0000000000"},    {0.5f, "0.5000000000"},
        {0.1f, "0.1000000015"}, {12.25f, "12.2500000000"}, {1e-12f, "0.0000000000"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(Ads::RevenueText(value), text) << value;
}

// A subscriber that throws must not break the chain behind a close: the exception text goes to the
// error log, the play is still counted and the next ad is still requested.
TEST_F(AdsTest, AThrowingGameCallbackIsLoggedAndTheStrategyStillReloads) {
    StartAds(Always(2));
    VarnelAdPlayingCallbacks::OnRewardedVideoClosed().Add(
        [](const std::string&, const std::string&) { throw std::runtime_error("boom"); });
    Advance(1);
    ASSERT_TRUE(VarnelAdPlayingExtensions::ShowRewardedVideo(*client, "rv_round_lucky_show"));
    // Taken after the show and before the 2 s ad closes, so that the requests made at the start
    // are not mistaken for the reload.
    const size_t requestsBefore = Trace("request").size();
    Advance(3);
    EXPECT_TRUE(log.Contains(Engine::LogType::Error,
                             "[VarnelAdPlaying] On rewarded video closed callback error:boom"));
    EXPECT_EQ(strategy->PlayTimes(kRewardedUnit), 1);
    EXPECT_GT(Trace("request").size(), requestsBefore) << "the strategy reloads after the close";
    Advance(1);
    EXPECT_TRUE(VarnelAdPlayingExtensions::HasRewardedVideo(*client, "rv_round_lucky_show"));
}

// EnableAdPlayingEvent is not called here. The game's callbacks must work without it, with the
// same unit and placement, while no analytics event for the dismissal appears.
TEST_F(AdsTest, WithAnalyticsOffNotificationsStillReachTheGame) {
    StartAds(Always(2));
    int dismissed = 0;
    VarnelAdPlayingCallbacks::OnInterstitialVideoDismissed().Add(
        [&](const std::string& unit, const std::string& placement) {
            EXPECT_EQ(unit, kInterstitialUnit);
            EXPECT_EQ(placement, "int_no_money_show");
            ++dismissed;
        });
    Advance(1);
    ASSERT_TRUE(VarnelAdPlayingExtensions::ShowInterstitialVideo(*client, "int_no_money_show"));
    Advance(3);
    EXPECT_EQ(dismissed, 1);
    EXPECT_EQ(recorder->Count("ad_interstitial_closed_int_no_money_show"), 0);
}

// StartAds is not called, so no manager or strategy exists yet. The queries and shows must answer
// false and log the reason, without sending a request to the mediation service.
TEST_F(AdsTest, BeforeInitialisationNothingIsShownOrRequested) {
    EXPECT_FALSE(VarnelAdPlayingExtensions::HasRewardedVideo(*client, "p"));
    EXPECT_FALSE(VarnelAdPlayingExtensions::ShowRewardedVideo(*client, "p"));
    EXPECT_FALSE(VarnelAdPlayingExtensions::ShowInterstitialVideo(*client, "p"));
    EXPECT_TRUE(log.Contains(Engine::LogType::Error,
                             "[VarnelAdPlaying] HasRewardedVideo: The "
                             "advertising SDK is not initialized.."));
    EXPECT_TRUE(Trace("request").empty());
    // Without a registered manager the start is refused.
    VarnelAdPlayingExtensions::InitializeAdPlayerManager(
        *client, std::make_shared<Ads::DefaultAdPlayingStrategy>(LaunchConfiguration()));
    EXPECT_TRUE(log.Contains(Engine::LogType::Error,
                             "[VarnelAdPlaying] Advertising SDK Manager is not registered."));
    EXPECT_FALSE(VarnelAdPlayingExtensions::IsInitialled());
}

TEST_F(AdsTest, PlayersResolveLazilyAndASecondStartOnlyWarns) {
    // Nothing registered: the empty rewarded player stands in, and logs.
    auto empty = VarnelAdPlayingExtensions::RewardedVideoPlayer();
    EXPECT_FALSE(empty->HasRewardedVideo(kRewardedUnit));
    EXPECT_TRUE(log.Contains(Engine::LogType::Error, "Has no rewared video player, please init."));
    StartAds(Always());
    EXPECT_NE(VarnelAdPlayingExtensions::RewardedVideoPlayer(), empty) << "asked again";
    // This call comes with a different key while the ads are already running; it leads to a
    // warning, and the first start still completes below.
    Ads::VarnelMaxExtensions::UseMax(*client, "key", strategy);
    EXPECT_TRUE(log.Contains(Engine::LogType::Warning,
                             "[VarnelAdPlaying] Advertising SDK has been initialized."));
    Advance(1);
    EXPECT_TRUE(sdk->IsInitialized());
    EXPECT_TRUE(log.Contains(Engine::LogType::Log, "MAX SDK Initialized."));
}

}  // namespace
}  // namespace AdsTests
