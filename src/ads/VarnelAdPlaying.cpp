/*
 * Forms the static facade through which a game plays ads, over whichever strategy and players are
 * supplied. All state sits in one process-wide object. Initialisation starts the manager, resolves
 * the players, gives them to the strategy and requests the first ads; later shows ask the strategy
 * for a unit and either play it or request a load. Player events come back through handlers that
 * trace them, send an analytics event where one is configured and then call the game's slot.
 * Players are resolved lazily and their handlers attached once, when the container first provides
 * them.
 */
#include "ads/VarnelAdPlaying.h"

#include <charconv>
#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

#include "ads/AdTrace.h"
#include "analytics/LogEventReporter.h"
#include "common/IocContainer.h"
#include "common/Logging.h"

namespace Tessik::App::Ads {

namespace {

using Name = AdPlayingEventNames::Name;

/// Which parameters an event carries, in order.
enum class Params {
    UnitTypePlacement,  // "unitId", "adType", "placement"
    TypeUnit,           // "adType", "unitId"
    UnitType,           // "unitId", "adType"
    // The one style that spells the key "unit_id" and leaves out the ad type. Interstitial shown,
    // dismissed and completed events use it, so changing the spelling changes the data that
    // reports receive.
    UnitIdPlacement,    // "unit_id", "placement"
};

// Everything the facade remembers between calls. The handlers read it afresh on each event, so new
// event names or game callbacks take effect at once, without subscribing again.
struct State {
    // True only after the manager's start task was found complete with a true result. The show and
    // readiness calls refuse to work while it is false.
    bool isInitialled = false;
    std::shared_ptr<Common::ILogger> logger;
    // Off until EnableAdPlayingEvent. While it is off, traces and game callbacks still run and
    // only the analytics events are held back.
    bool enableLogEvent = false;
    AdPlayingEventNames eventNames = AdPlayingEventNames::Defaults();
    std::shared_ptr<IAdPlayingStrategy> adPlayingStrategy;
    // The three players stay null until the container first provides them. A set pointer also
    // means that the handlers are attached, which is what prevents a second subscription.
    std::shared_ptr<IRewardedVideoPlayer> rewardedVideoPlayer;
    std::shared_ptr<IInterstitialVideoPlayer> interstitialVideoPlayer;
    std::shared_ptr<IBannerPlayer> bannerPlayer;
    // One undo step per attached handler. Each step refers to a list inside a player, so the steps
    // have to run while the players above are still held.
    std::vector<std::function<void()>> unsubscribe;

    // The game's slots.
    RewardedVideoClickedHandler rewardedClicked;
    RewardedVideoClosedHandler rewardedClosed;
    RewardedVideoShownHandler rewardedShown;
    RewardedVideoLoadedHandler rewardedLoaded;
    RewardedVideoLoadFailedHandler rewardedLoadFailed;
    RewardedVideoShowFailedHandler rewardedShowFailed;
    RewardedVideoRevenuePaidHandler rewardedRevenuePaid;
    RewardedVideoCompletedHandler rewardedCompleted;
    InterstitialVideoDismissedHandler interstitialDismissed;
    InterstitialVideoLoadedHandler interstitialLoaded;
    InterstitialVideoLoadFailedHandler interstitialLoadFailed;
    InterstitialVideoShownHandler interstitialShown;
    InterstitialVideoShowFailedHandler interstitialShowFailed;
    InterstitialVideoClickedHandler interstitialClicked;
    InterstitialVideoRevenuePaidHandler interstitialRevenuePaid;
    InterstitialVideoCompletedHandler interstitialCompleted;
    BannerLoadedHandler bannerLoaded;
    BannerFailedHandler bannerFailed;
    BannerClickedHandler bannerClicked;
    BannerRevenuePaidHandler bannerRevenuePaid;
};

// Creates the state on first use, so it is available however early a caller's own static
// initialisation runs.
State& S() {
    // Never destroyed: game systems and components that detach from the slots may outlive any
    // static of this file at exit.
    static State* state = new State;
    return *state;
}

// Only a logger that was really found is cached. Until then each call asks the container again and
// falls back to the empty logger, so a logger registered late is still picked up. Once cached, it
// stays until the reset.
Common::ILogger& Log() {
    auto& s = S();
    if (!s.logger) {
        auto found = Common::IocContainer::Resolve<Common::ILogger>();
        if (!found) return *Common::EmptyLogger::Instance();
        s.logger = std::move(found);
    }
    return *s.logger;
}

// An unset name and an empty one mean the same thing: do not send the event.
bool Named(const Name& name) {
    return name && !name->empty();
}

// Sends one analytics event if events are enabled and this one has a name. With suffixed set, the
// placement becomes part of the name: "ad_rewarded_clicked" and placement "shop" give
// "ad_rewarded_clicked_shop". An empty placement still adds the underscore.
void LogAdEvent(const Name& name, bool suffixed, Params style, std::string_view adType,
                const std::string& unit, const std::string& placement) {
    auto& s = S();
    if (!s.enableLogEvent || !Named(name)) return;
    std::string eventName = *name;
    if (suffixed) {
        // Room for the name, the underscore and the placement, so the two appends do not
        // reallocate.
        eventName.reserve(eventName.size() + 1 + placement.size());
        eventName += '_';
        eventName += placement;
    }
    auto parameters = LogEvents::MakeParameters();
    // Three is the largest number of parameters that a style adds.
    parameters->Reserve(3);
    switch (style) {
        case Params::UnitTypePlacement:
            // The keys within each case are distinct literals, so adding them needs no check for
            // duplicates.
            parameters->AddUnchecked("unitId", unit);
            parameters->AddUnchecked("adType", std::string(adType));
            parameters->AddUnchecked("placement", placement);
            break;
        case Params::TypeUnit:
            parameters->AddUnchecked("adType", std::string(adType));
            parameters->AddUnchecked("unitId", unit);
            break;
        case Params::UnitType:
            parameters->AddUnchecked("unitId", unit);
            parameters->AddUnchecked("adType", std::string(adType));
            break;
        case Params::UnitIdPlacement:
            parameters->AddUnchecked("unit_id", unit);
            parameters->AddUnchecked("placement", placement);
            break;
    }
    // The task is let go, so the ad handler does not wait for the event to be delivered and the
    // game callback follows straight away.
    LogEvents::LogEventReporter::LogEvent(std::move(eventName), std::move(parameters)).Forget();
}

// Needs two names, the event's own and that of the parameter holding the amount; if either is
// unset or empty, nothing is sent. The placement is a parameter here and never a suffix. The
// amount's parameter name is configurable, so it could equal a fixed one: with "label", the amount
// would take the place of the label text.
void LogRevenueEvent(const Name& name, std::string_view adType, const std::string& unit,
                     const std::string& label, float value, const std::string& placement) {
    auto& s = S();
    const Name& valueName = s.eventNames.RevenuePaidEventParameterName;
    if (!s.enableLogEvent || !Named(name) || !Named(valueName)) return;
    auto parameters = LogEvents::MakeParameters();
    // Five fixed parameters plus the amount.
    parameters->Reserve(6);
    parameters->AddUnchecked("unitId", unit);
    parameters->AddUnchecked("placement", placement);
    parameters->AddUnchecked("label", label);
    parameters->AddUnchecked("adType", std::string(adType));
    parameters->AddUnchecked("purchaseType", "ad");
    // A parameter name repeating one of the above replaces it rather than doubling it.
    parameters->Set(*valueName, RevenueText(value));
    LogEvents::LogEventReporter::LogEvent(*name, std::move(parameters)).Forget();
}

/// Runs the game's callbacks; a failure is logged with `failure` + its message and ends the
/// handling.
template <class L, class... A>
void CallGame(const L& slot, const char* failure, const A&... args) {
    // Skips the call when the game has attached nothing to the slot.
    if (slot.empty()) return;
    try {
        // An exception from a game callback stops here, so it does not travel back into the player
        // that raised the event.
        slot.Invoke(args...);
    } catch (const std::exception& e) {
        Log().LogError(std::string(failure) + e.what());
    } catch (...) {
        // Catches values thrown that do not derive from std::exception and so have no message to
        // append.
        Log().LogError(std::string(failure) + "unknown error");
    }
}

// These texts serve both as the trace's ad kind and as the "adType" parameter, so changing one
// alters traces and analytics together.
constexpr std::string_view kRewarded = "rewarded";
constexpr std::string_view kInterstitial = "interstitial";
constexpr std::string_view kBanner = "banner";

// ------------------------------------------------------------------------ rewarded handlers

void OnRewardedClicked(const std::string& unit, const std::string& placement) {
    // The handlers below share this order: trace, analytics, then the game. The game comes last so
    // that a throwing callback cannot suppress the trace or the event.
    AdTrace::Emit(kRewarded, "clicked", placement, unit);
    LogAdEvent(S().eventNames.RewardedVideoClickedEventName, true, Params::UnitTypePlacement,
               kRewarded, unit, placement);
    CallGame(S().rewardedClicked,
             "[VarnelAdPlaying] On rewarded video clicked callback error:", unit, placement);
}
// A failed load has no placement, so the event name stays unsuffixed and the trace gets an empty
// one. The error text goes to the trace and the game but not into the analytics event.
void OnRewardedLoadFailed(const std::string& unit, const std::string& error) {
    AdTrace::Emit(kRewarded, "load_failed", {}, unit, error);
    LogAdEvent(S().eventNames.RewardedVideoLoadFailedEventName, false, Params::TypeUnit, kRewarded,
               unit, {});
    CallGame(S().rewardedLoadFailed,
             "[VarnelAdPlaying] On rewarded video load failed callback error:", unit, error);
}
void OnRewardedShowFailed(const std::string& unit, const std::string& error,
                          const std::string& placement) {
    AdTrace::Emit(kRewarded, "show_failed", placement, unit, error);
    // The event records where the show failed but not why; the error text reaches only the trace
    // and the game.
    LogAdEvent(S().eventNames.RewardedVideoShowFailedEventName, true, Params::UnitTypePlacement,
               kRewarded, unit, placement);
    CallGame(S().rewardedShowFailed,
             "[VarnelAdPlaying] On rewarded video failed to play callback error:", unit, error,
             placement);
}
void OnRewardedLoaded(const std::string& unit, const std::string& placement) {
    AdTrace::Emit(kRewarded, "loaded", placement, unit);
    // Defaults() assigns no name to this event, so it goes out only when a configuration names it.
    LogAdEvent(S().eventNames.RewardedVideoLoadedEventName, true, Params::UnitTypePlacement,
               kRewarded, unit, placement);
    CallGame(S().rewardedLoaded, "[VarnelAdPlaying] On rewarded video loaded callback error:", unit,
             placement);
}
// The label is passed on as the player gave it; the mediation players put the network's name
// there. The trace records the label but not the amount.
void OnRewardedRevenuePaid(const std::string& unit, const std::string& label, float value,
                           const std::string& placement) {
    AdTrace::Emit(kRewarded, "revenue_paid", placement, unit, label);
    LogRevenueEvent(S().eventNames.RewardedVideoRevenuePaidEventName, kRewarded, unit, label, value,
                    placement);
    CallGame(S().rewardedRevenuePaid,
             "[VarnelAdPlaying] On rewarded video revenue paid callback error:", unit, label, value,
             placement);
}
// Traced and passed to the game without an analytics event, as is the shown notification below.
void OnRewardedClosed(const std::string& unit, const std::string& placement) {
    AdTrace::Emit(kRewarded, "closed", placement, unit);
    CallGame(S().rewardedClosed, "[VarnelAdPlaying] On rewarded video closed callback error:", unit,
             placement);
}
void OnRewardedShown(const std::string& unit, const std::string& placement) {
    AdTrace::Emit(kRewarded, "shown", placement, unit);
    CallGame(S().rewardedShown, "[VarnelAdPlaying] On rewarded video shown callback error:", unit,
             placement);
}
// With the mediation players this follows directly after the revenue notification, so a game that
// grants its reward here does so on payment, not on close.
void OnRewardedCompleted(const std::string& unit, const std::string& placement) {
    AdTrace::Emit(kRewarded, "completed", placement, unit);
    LogAdEvent(S().eventNames.RewardedVideoCompletedEventName, true, Params::UnitTypePlacement,
               kRewarded, unit, placement);
    CallGame(S().rewardedCompleted,
             "[VarnelAdPlaying] On rewarded video completed callback error:", unit, placement);
}

// ------------------------------------------------------------------------ interstitial handlers

void OnInterstitialClicked(const std::string& unit, const std::string& placement) {
    AdTrace::Emit(kInterstitial, "clicked", placement, unit);
    // Interstitial clicks are not suffixed, unlike rewarded ones: the name stays
    // "ad_interstitial_clicked" and the placement travels only as a parameter.
    LogAdEvent(S().eventNames.InterstitialVideoClickedEventName, false, Params::UnitTypePlacement,
               kInterstitial, unit, placement);
    CallGame(S().interstitialClicked,
             "[VarnelAdPlaying] On interstitial video clicked callback error:", unit, placement);
}
void OnInterstitialLoadFailed(const std::string& unit, const std::string& error) {
    AdTrace::Emit(kInterstitial, "load_failed", {}, unit, error);
    // Same two parameters as a rewarded load failure, but with the unit id added first.
    LogAdEvent(S().eventNames.InterstitialVideoLoadFailedEventName, false, Params::UnitType,
               kInterstitial, unit, {});
    CallGame(S().interstitialLoadFailed,
             "[VarnelAdPlaying] On interstitial video load failed callback error:", unit, error);
}
void OnInterstitialShowFailed(const std::string& unit, const std::string& error,
                              const std::string& placement) {
    AdTrace::Emit(kInterstitial, "show_failed", placement, unit, error);
    LogAdEvent(S().eventNames.InterstitialVideoShowFailedEventName, false,
               Params::UnitTypePlacement, kInterstitial, unit, placement);
    CallGame(S().interstitialShowFailed,
             "[VarnelAdPlaying] On interstitial video failed to play callback error:", unit, error,
             placement);
}
void OnInterstitialLoaded(const std::string& unit, const std::string& placement) {
    AdTrace::Emit(kInterstitial, "loaded", placement, unit);
    LogAdEvent(S().eventNames.InterstitialVideoLoadedEventName, false, Params::UnitTypePlacement,
               kInterstitial, unit, placement);
    CallGame(S().interstitialLoaded,
             "[VarnelAdPlaying] On interstitial video loaded callback error:", unit, placement);
}
void OnInterstitialRevenuePaid(const std::string& unit, const std::string& label, float value,
                               const std::string& placement) {
    AdTrace::Emit(kInterstitial, "revenue_paid", placement, unit, label);
    // By default this shares its event name with the other two kinds, so the "adType" parameter is
    // what separates them.
    LogRevenueEvent(S().eventNames.InterstitialVideoRevenuePaidEventName, kInterstitial, unit,
                    label, value, placement);
    CallGame(S().interstitialRevenuePaid,
             "[VarnelAdPlaying] On interstitial video revenue paid callback error:", unit, label,
             value, placement);
}
// The trace says "closed", the same word as for rewarded ads, although the player event and the
// game's slot are called dismissed. A dismissal at placement "level_end" is sent by default as
// "ad_interstitial_closed_level_end".
void OnInterstitialDismissed(const std::string& unit, const std::string& placement) {
    AdTrace::Emit(kInterstitial, "closed", placement, unit);
    LogAdEvent(S().eventNames.InterstitialVideoDismissedEventName, true, Params::UnitIdPlacement,
               kInterstitial, unit, placement);
    CallGame(S().interstitialDismissed,
             "[VarnelAdPlaying] On interstitial video dismissed callback error:", unit, placement);
}
// Unlike the rewarded counterpart, this one can send an analytics event, provided that a
// configuration names it.
void OnInterstitialShown(const std::string& unit, const std::string& placement) {
    AdTrace::Emit(kInterstitial, "shown", placement, unit);
    LogAdEvent(S().eventNames.InterstitialVideoShownEventName, true, Params::UnitIdPlacement,
               kInterstitial, unit, placement);
    CallGame(S().interstitialShown,
             "[VarnelAdPlaying] On interstitial video shown callback error:", unit, placement);
}
void OnInterstitialCompleted(const std::string& unit, const std::string& placement) {
    AdTrace::Emit(kInterstitial, "completed", placement, unit);
    LogAdEvent(S().eventNames.InterstitialVideoCompletedEventName, true, Params::UnitIdPlacement,
               kInterstitial, unit, placement);
    CallGame(S().interstitialCompleted,
             "[VarnelAdPlaying] On interstitial video completed callback error:", unit, placement);
}

// ------------------------------------------------------------------------ banner handlers

void OnBannerClicked(const std::string& unit, const std::string& placement) {
    // Banners have handlers for clicks, loads, failed loads and revenue only; there is no shown or
    // closed step to follow.
    AdTrace::Emit(kBanner, "clicked", placement, unit);
    LogAdEvent(S().eventNames.BannerClickedEventName, false, Params::UnitTypePlacement, kBanner,
               unit, placement);
    CallGame(S().bannerClicked, "[VarnelAdPlaying] On banner clicked callback error:", unit,
             placement);
}
void OnBannerLoadFailed(const std::string& unit, const std::string& error) {
    AdTrace::Emit(kBanner, "load_failed", {}, unit, error);
    LogAdEvent(S().eventNames.BannerLoadFailedEventName, false, Params::UnitType, kBanner, unit,
               {});
    CallGame(S().bannerFailed, "[VarnelAdPlaying] On banner load failed callback error:", unit,
             error);
}
void OnBannerLoaded(const std::string& unit, const std::string& placement) {
    AdTrace::Emit(kBanner, "loaded", placement, unit);
    // Suffixed with the placement, whereas the banner click event is not.
    LogAdEvent(S().eventNames.BannerLoadedEventName, true, Params::UnitTypePlacement, kBanner, unit,
               placement);
    CallGame(S().bannerLoaded, "[VarnelAdPlaying] On banner loaded callback error:", unit,
             placement);
}
void OnBannerRevenuePaid(const std::string& unit, const std::string& label, float value,
                         const std::string& placement) {
    AdTrace::Emit(kBanner, "revenue_paid", placement, unit, label);
    LogRevenueEvent(S().eventNames.BannerRevenuePaidEventName, kBanner, unit, label, value,
                    placement);
    CallGame(S().bannerRevenuePaid,
             "[VarnelAdPlaying] On banner revenue paid callback error:", unit, label, value,
             placement);
}

template <class L, class F>
void Subscribe(L& list, F handler) {
    // The id returned by the list is the only way to take this handler off again. The undo step
    // keeps a reference to the list, not a copy, so the list's owner must still exist when the
    // step runs; the player pointer held in the state ensures that.
    const int id = list.Add(handler);
    S().unsubscribe.push_back([&list, id] { list.Remove(id); });
}

// Returns the cached player, or resolves it and attaches the handlers. The early return on a
// cached player is what keeps each event from being handled twice.
std::shared_ptr<IRewardedVideoPlayer> ResolveRewarded() {
    auto& s = S();
    if (s.rewardedVideoPlayer) return s.rewardedVideoPlayer;
    auto player = Common::IocContainer::Resolve<IRewardedVideoPlayer>();
    // The empty player is returned without being cached, so a real player registered later is
    // found by the next call.
    if (!player) return EmptyRewardedVideoPlayer::Instance();
    // Held in the state before the handlers are attached, since their undo steps refer to lists
    // inside this player.
    s.rewardedVideoPlayer = player;
    Subscribe(player->OnClicked, OnRewardedClicked);
    Subscribe(player->OnLoadFailed, OnRewardedLoadFailed);
    Subscribe(player->OnShowFailed, OnRewardedShowFailed);
    Subscribe(player->OnLoaded, OnRewardedLoaded);
    Subscribe(player->OnRevenuePaid, OnRewardedRevenuePaid);
    Subscribe(player->OnClosed, OnRewardedClosed);
    Subscribe(player->OnShown, OnRewardedShown);
    Subscribe(player->OnCompleted, OnRewardedCompleted);
    return player;
}

// Follows the same pattern as the rewarded player: cached after the first success, never cached
// when the container has none.
std::shared_ptr<IInterstitialVideoPlayer> ResolveInterstitial() {
    auto& s = S();
    if (s.interstitialVideoPlayer) return s.interstitialVideoPlayer;
    auto player = Common::IocContainer::Resolve<IInterstitialVideoPlayer>();
    if (!player) return EmptyInterstitialVideoPlayer::Instance();
    s.interstitialVideoPlayer = player;
    Subscribe(player->OnClicked, OnInterstitialClicked);
    Subscribe(player->OnLoadFailed, OnInterstitialLoadFailed);
    Subscribe(player->OnShowFailed, OnInterstitialShowFailed);
    Subscribe(player->OnLoaded, OnInterstitialLoaded);
    Subscribe(player->OnRevenuePaid, OnInterstitialRevenuePaid);
    Subscribe(player->OnDismissed, OnInterstitialDismissed);
    Subscribe(player->OnShown, OnInterstitialShown);
    Subscribe(player->OnCompleted, OnInterstitialCompleted);
    return player;
}

// As for the video players, with the smaller set of banner events.
std::shared_ptr<IBannerPlayer> ResolveBanner() {
    auto& s = S();
    if (s.bannerPlayer) return s.bannerPlayer;
    auto player = Common::IocContainer::Resolve<IBannerPlayer>();
    if (!player) return EmptyBannerPlayer::Instance();
    s.bannerPlayer = player;
    Subscribe(player->OnClicked, OnBannerClicked);
    Subscribe(player->OnLoadFailed, OnBannerLoadFailed);
    Subscribe(player->OnLoaded, OnBannerLoaded);
    Subscribe(player->OnRevenuePaid, OnBannerRevenuePaid);
    return player;
}

// An absent key and an explicit null both give no name, which turns that event off. An empty
// string is accepted and has the same effect later, in Named. Any other type throws, with the key
// in the message.
Name Member(const nlohmann::json& j, const char* name) {
    if (!j.contains(name) || j.at(name).is_null()) return std::nullopt;
    if (!j.at(name).is_string())
        throw std::invalid_argument(std::string("the ad event name \"") + name +
                                    "\" is not a string");
    return j.at(name).get<std::string>();
}

}  // namespace

// Writes the amount with exactly ten decimals, independent of the locale and without an exponent,
// so 0.25 becomes "0.2500000000". The float's own rounding can show: 0.01 arrives as a float
// slightly below it and gives "0.0099999998". The buffer is ample, as the largest finite float
// needs 39 digits, a point, ten decimals and perhaps a sign, 51 characters in all.
std::string RevenueText(float value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                std::chars_format::fixed, 10);
    if (result.ec != std::errc()) return "0.0000000000";
    return std::string(buffer, result.ptr);
}

// ------------------------------------------------------------------------ event names

AdPlayingEventNames AdPlayingEventNames::Defaults() {
    // Names only some of the events. Those not assigned here, such as the loaded and load-failed
    // ones, are not sent until a configuration names them.
    AdPlayingEventNames n;
    n.RevenuePaidEventParameterName = "vnlRevenue";
    n.RewardedVideoClickedEventName = "ad_rewarded_clicked";
    n.RewardedVideoClosedEventName = "ad_rewarded_closed";
    // The three revenue events share one name on purpose of counting as the same kind of purchase;
    // "adType" tells them apart.
    n.RewardedVideoRevenuePaidEventName = "vnl_purchase";
    n.RewardedVideoCompletedEventName = "ad_rewarded_completed";
    n.InterstitialVideoRevenuePaidEventName = "vnl_purchase";
    n.InterstitialVideoDismissedEventName = "ad_interstitial_closed";
    n.InterstitialVideoClickedEventName = "ad_interstitial_clicked";
    n.InterstitialVideoCompletedEventName = "ad_interstitial_completed";
    n.BannerClickedEventName = "ad_banner_clicked";
    n.BannerRevenuePaidEventName = "vnl_purchase";
    return n;
}

// Starts from nothing rather than from Defaults(), so a key left out of the JSON disables that
// event instead of keeping its default name. Leaving out "revenuePaidEventParameterName" silences
// all three revenue events, because LogRevenueEvent needs it.
AdPlayingEventNames AdPlayingEventNames::FromJson(const nlohmann::json& j) {
    if (!j.is_object()) throw std::invalid_argument("the ad event names are not an object");
    AdPlayingEventNames n;
    n.RevenuePaidEventParameterName = Member(j, "revenuePaidEventParameterName");
    n.RewardedVideoLoadedEventName = Member(j, "rewardedVideoLoadedEventName");
    n.RewardedVideoClickedEventName = Member(j, "rewardedVideoClickedEventName");
    n.RewardedVideoShownEventName = Member(j, "rewardedVideoShownEventName");
    n.RewardedVideoClosedEventName = Member(j, "rewardedVideoClosedEventName");
    n.RewardedVideoLoadFailedEventName = Member(j, "rewardedVideoLoadFailedEventName");
    n.RewardedVideoShowFailedEventName = Member(j, "rewardedVideoShowFailedEventName");
    n.RewardedVideoRevenuePaidEventName = Member(j, "rewardedVideoRevenuePaidEventName");
    n.RewardedVideoCompletedEventName = Member(j, "rewardedVideoCompletedEventName");
    n.InterstitialVideoLoadedEventName = Member(j, "interstitialVideoLoadedEventName");
    n.InterstitialVideoLoadFailedEventName = Member(j, "interstitialVideoLoadFailedEventName");
    n.InterstitialVideoShownEventName = Member(j, "interstitialVideoShownEventName");
    n.InterstitialVideoShowFailedEventName = Member(j, "interstitialVideoShowFailedEventName");
    n.InterstitialVideoRevenuePaidEventName = Member(j, "interstitialVideoRevenuePaidEventName");
    n.InterstitialVideoDismissedEventName = Member(j, "interstitialVideoDismissedEventName");
    n.InterstitialVideoClickedEventName = Member(j, "interstitialVideoClickedEventName");
    n.InterstitialVideoCompletedEventName = Member(j, "interstitialVideoCompletedEventName");
    n.BannerLoadedEventName = Member(j, "bannerLoadedEventName");
    n.BannerLoadFailedEventName = Member(j, "bannerLoadFailedEventName");
    n.BannerClickedEventName = Member(j, "bannerClickedEventName");
    n.BannerRevenuePaidEventName = Member(j, "bannerRevenuePaidEventName");
    return n;
}

// ------------------------------------------------------------------------ callbacks

RewardedVideoClosedHandler& VarnelAdPlayingCallbacks::OnRewardedVideoClosed() {
    // Hands out the live slot itself, so a game can attach before initialisation and stay attached
    // afterwards. The reference remains valid for the whole run, since the state is never
    // destroyed, but ResetForTests empties the slot.
    return S().rewardedClosed;
}
RewardedVideoShownHandler& VarnelAdPlayingCallbacks::OnRewardedVideoShown() {
    return S().rewardedShown;
}
RewardedVideoCompletedHandler& VarnelAdPlayingCallbacks::OnRewardedVideoCompleted() {
    return S().rewardedCompleted;
}
InterstitialVideoDismissedHandler& VarnelAdPlayingCallbacks::OnInterstitialVideoDismissed() {
    return S().interstitialDismissed;
}

// ------------------------------------------------------------------------ empty players

std::shared_ptr<EmptyRewardedVideoPlayer> EmptyRewardedVideoPlayer::Instance() {
    // One shared instance, which holds no ad state; its methods only report that no player is
    // registered.
    static auto instance = std::make_shared<EmptyRewardedVideoPlayer>();
    return instance;
}
void EmptyRewardedVideoPlayer::RequestRewardedVideo(const std::string&) {
    Log().LogError("Has no rewared video player, please init.");
}
bool EmptyRewardedVideoPlayer::HasRewardedVideo(const std::string&) {
    Log().LogError("Has no rewared video player, please init.");
    // Answering false sends ShowRewardedVideo down its request path, so showing without a player
    // logs this error twice, once for the check and once for the request.
    return false;
}
void EmptyRewardedVideoPlayer::ShowRewardedVideo(const std::string&, const std::string&) {
    Log().LogError("Has no rewared video player, please init.");
}
std::shared_ptr<EmptyInterstitialVideoPlayer> EmptyInterstitialVideoPlayer::Instance() {
    static auto instance = std::make_shared<EmptyInterstitialVideoPlayer>();
    return instance;
}
std::shared_ptr<EmptyBannerPlayer> EmptyBannerPlayer::Instance() {
    static auto instance = std::make_shared<EmptyBannerPlayer>();
    return instance;
}

// ------------------------------------------------------------------------ facade

void VarnelAdPlayingExtensions::InitializeAdPlayerManager(
    Client&, std::shared_ptr<IAdPlayingStrategy> adPlayingStrategy) {
    // The strategy is stored before the initialised check, so a repeated call changes the strategy
    // that later shows consult, even though it then stops with a warning and requests nothing.
    auto& s = S();
    s.adPlayingStrategy = std::move(adPlayingStrategy);
    if (s.isInitialled) {
        Log().LogWarning("[VarnelAdPlaying] Advertising SDK has been initialized.");
        return;
    }
    auto manager = Common::IocContainer::Resolve<IAdPlayerManager>();
    // Leaves the facade uninitialised, so the call can be repeated once a manager is registered.
    if (!manager) {
        Log().LogError("[VarnelAdPlaying] Advertising SDK Manager is not registered.");
        return;
    }
    // The start is not awaited. Result() is read only from a finished task, and a start that is
    // still running counts as not initialised here.
    auto started = manager->Initialize();
    try {
        s.isInitialled = started.IsCompleted() && started.Result();
    } catch (const std::exception& e) {
        // A failed start is logged rather than thrown to the game. Execution then continues with
        // the strategy and player setup below.
        Log().LogError(std::string("[VarnelAdPlaying] Advertising SDK failed to start:") +
                       e.what());
        s.isInitialled = false;
    }
    // A start still in progress is left to finish on its own.
    if (!started.IsCompleted()) started.Forget();
    // Without a strategy there is nobody to choose units, so the players are neither resolved nor
    // asked for ads here.
    auto strategy = s.adPlayingStrategy;
    if (!strategy) return;
    // Resolving a real player attaches this facade's handlers before the strategy receives it. All
    // three players are handed over before the first request, so a notification raised during a
    // request already finds its listeners.
    strategy->SetRewardedVideoPlayer(ResolveRewarded());
    strategy->SetInterstitialVideoPlayer(ResolveInterstitial());
    strategy->SetBannerPlayer(ResolveBanner());

    // The first requests name no placement. Rewarded ads are requested only if none is ready yet;
    // the interstitial and banner requests below are made without asking.
    if (auto unit = strategy->GetRewardedVideoAdUnitId({})) {
        auto player = ResolveRewarded();
        if (!player->HasRewardedVideo(*unit)) {
            AdTrace::Emit(kRewarded, "request", {}, *unit);
            player->RequestRewardedVideo(*unit);
        }
    }
    if (auto unit = strategy->GetInterstitialVideoAdUnitId({})) {
        AdTrace::Emit(kInterstitial, "request", {}, *unit);
        ResolveInterstitial()->RequestInterstitialVideo(*unit);
    }
    if (auto unit = strategy->GetBannerAdUnitId({})) {
        AdTrace::Emit(kBanner, "request", {}, *unit);
        // The position is fixed at bottom centre. With the mediation player this request already
        // creates the banner.
        ResolveBanner()->RequestBanner(*unit, BannerPosition::BottomCenter);
    }
}

// Omitted names leave the current set in place, the defaults at first. A given set replaces the
// whole of it, so names missing from the new one are not filled in from the old. May be called
// before or after initialisation, and returns the client for chaining.
VarnelAdPlayingExtensions::Client& VarnelAdPlayingExtensions::EnableAdPlayingEvent(
    Client& client, std::optional<AdPlayingEventNames> eventNames) {
    auto& s = S();
    s.enableLogEvent = true;
    if (eventNames) s.eventNames = std::move(*eventNames);
    return client;
}

// The strategy picks the unit and the player says whether it is ready. Having no unit is answered
// with false, and no load is started either way.
bool VarnelAdPlayingExtensions::HasRewardedVideo(Client&, const std::string& placement) {
    auto& s = S();
    if (!s.isInitialled || !s.adPlayingStrategy) {
        Log().LogError(
            "[VarnelAdPlaying] HasRewardedVideo: The advertising SDK is not initialized..");
        return false;
    }
    auto unit = s.adPlayingStrategy->GetRewardedVideoAdUnitId(placement);
    if (!unit) return false;
    return ResolveRewarded()->HasRewardedVideo(*unit);
}

// True means that the ad was handed to the player, not that it appeared; the shown and show-failed
// events report that. False covers not being initialised, no unit for the placement, and no ad
// ready.
bool VarnelAdPlayingExtensions::ShowRewardedVideo(Client&, const std::string& placement) {
    auto& s = S();
    if (!s.isInitialled || !s.adPlayingStrategy) {
        Log().LogError(
            "[VarnelAdPlaying] ShowRewardedVideo: The advertising SDK is not initialized..");
        return false;
    }
    auto unit = s.adPlayingStrategy->GetRewardedVideoAdUnitId(placement);
    if (!unit) return false;
    // Kept in a local so that the check and the show or request go to the same player, even where
    // resolving would give a different one later.
    auto player = ResolveRewarded();
    if (player->HasRewardedVideo(*unit)) {
        AdTrace::Emit(kRewarded, "show", placement, *unit);
        player->ShowRewardedVideo(*unit, placement);
        return true;
    }
    // With nothing ready, the call is turned into a load so that a later attempt can succeed. The
    // ad is not shown by itself once it has loaded.
    AdTrace::Emit(kRewarded, "request", placement, *unit);
    player->RequestRewardedVideo(*unit);
    return false;
}

// Follows the same steps as the rewarded version, but treats a missing unit as worth a trace and
// an error.
bool VarnelAdPlayingExtensions::ShowInterstitialVideo(Client&, const std::string& placement) {
    auto& s = S();
    if (!s.isInitialled || !s.adPlayingStrategy) {
        Log().LogError(
            "[VarnelAdPlaying] ShowInterstitialVideo: The advertising SDK is not initialized..");
        return false;
    }
    auto unit = s.adPlayingStrategy->GetInterstitialVideoAdUnitId(placement);
    // With the default strategy this also happens once the play cap is used up: a MaxTimesToPlay
    // of 3 allows four plays in a run, and after those no unit is offered.
    if (!unit) {
        AdTrace::Emit(kInterstitial, "no_unit", placement, {});
        Log().LogError("[VarnelAdPlaying] Has no ad unit id for interstitial.");
        return false;
    }
    auto player = ResolveInterstitial();
    if (player->HasInterstitialVideo(*unit)) {
        AdTrace::Emit(kInterstitial, "show", placement, *unit);
        player->ShowInterstitialVideo(*unit, placement);
        return true;
    }
    // As for rewarded ads, a show with nothing ready becomes a load request and still answers
    // false.
    AdTrace::Emit(kInterstitial, "request", placement, *unit);
    player->RequestInterstitialVideo(*unit);
    return false;
}

bool VarnelAdPlayingExtensions::IsInitialled() {
    return S().isInitialled;
}
// Refers to the live set, so its contents change when EnableAdPlayingEvent installs new names.
const AdPlayingEventNames& VarnelAdPlayingExtensions::EventNames() {
    return S().eventNames;
}
bool VarnelAdPlayingExtensions::IsLogEventEnabled() {
    return S().enableLogEvent;
}
// More than a getter: the first call that finds a registered player also attaches the facade's
// handlers to it. The other two player accessors do the same, and each returns an empty player
// rather than null when none is registered.
std::shared_ptr<IRewardedVideoPlayer> VarnelAdPlayingExtensions::RewardedVideoPlayer() {
    return ResolveRewarded();
}
std::shared_ptr<IInterstitialVideoPlayer> VarnelAdPlayingExtensions::InterstitialVideoPlayer() {
    return ResolveInterstitial();
}
std::shared_ptr<IBannerPlayer> VarnelAdPlayingExtensions::BannerPlayer() {
    return ResolveBanner();
}

// Puts the state object back to its starting values without replacing it, so references to the
// slots and event names obtained earlier remain valid.
void VarnelAdPlayingExtensions::ResetForTests() {
    auto& s = S();
    // Has to come before the players are released below, because each undo step reaches into a
    // list inside a player and that player may be destroyed with the last reference.
    for (auto& undo : s.unsubscribe) undo();
    s.unsubscribe.clear();
    s.isInitialled = false;
    s.logger.reset();
    s.enableLogEvent = false;
    s.eventNames = AdPlayingEventNames::Defaults();
    s.adPlayingStrategy.reset();
    s.rewardedVideoPlayer.reset();
    s.interstitialVideoPlayer.reset();
    s.bannerPlayer.reset();
    // The loop runs over pointers of a single type, so it can take only the slots whose handler
    // lists share one; the slots that also receive an error text or revenue details are cleared
    // one by one after it.
    for (auto* list : {&s.rewardedClicked, &s.rewardedClosed, &s.rewardedShown, &s.rewardedLoaded,
                       &s.rewardedCompleted, &s.interstitialDismissed, &s.interstitialLoaded,
                       &s.interstitialShown, &s.interstitialClicked, &s.interstitialCompleted,
                       &s.bannerLoaded, &s.bannerClicked})
        list->Clear();
    s.rewardedLoadFailed.Clear();
    s.rewardedShowFailed.Clear();
    s.rewardedRevenuePaid.Clear();
    s.interstitialLoadFailed.Clear();
    s.interstitialShowFailed.Clear();
    s.interstitialRevenuePaid.Clear();
    s.bannerFailed.Clear();
    s.bannerRevenuePaid.Clear();
}

}  // namespace Tessik::App::Ads
