/*
 * Picks the ad unit to play for each ad kind and keeps rewarded and interstitial ads loaded
 * through the players it subscribes to. A failed load sets a timer from the configured intervals
 * and asks again at once; the timer asks again if there is still no ad, then sets the next one.
 * Both paths advance one retry count per unit id, which a load or a close puts back to zero.
 * Closes are counted per unit too, and that count limits preloading and the choice of
 * interstitials. Timers reach the strategy only while a shared_ptr owns it.
 */
#include "ads/DefaultAdPlayingStrategy.h"

#include <algorithm>
#include <stdexcept>

#include "ads/AdTrace.h"
#include "cloud/Varnel.h"

namespace Tessik::App::Ads {

// The views point at string literals, so they stay valid after the call. The last return covers a
// value cast from a number outside the enum.
std::string_view AdTypeName(AdType type) {
    switch (type) {
        case AdType::Rewarded:
            return "rewarded";
        case AdType::Interstitial:
            return "interstitial";
        case AdType::Banner:
            return "banner";
    }
    return "unknown";
}

// ------------------------------------------------------------------------ configuration

namespace {

// A missing member and an explicit null both give the fallback. The library's own type error
// becomes an invalid_argument that names the member, the same exception type FromJson throws for
// its other checks.
template <class T>
T Member(const nlohmann::json& j, const char* name, T fallback) {
    if (!j.contains(name) || j.at(name).is_null()) return fallback;
    try {
        return j.at(name).get<T>();
    } catch (const nlohmann::json::exception&) {
        throw std::invalid_argument(std::string("the ad strategy member \"") + name +
                                    "\" has the wrong type");
    }
}

}  // namespace

// One bad unit rejects the whole configuration, since a failed check throws before anything is
// returned. Absent members become zero or empty, so a unit without adType counts as rewarded (0).
DefaultAdPlayingStrategyConfiguration DefaultAdPlayingStrategyConfiguration::FromJson(
    const nlohmann::json& j) {
    if (!j.is_object())
        throw std::invalid_argument("the ad strategy configuration is not an object");
    DefaultAdPlayingStrategyConfiguration c;
    c.RewardedMaxTimes = Member<std::int32_t>(j, "rewardedMaxTimes", 0);
    c.RetryIntervals = Member<std::vector<std::int32_t>>(j, "retryIntervals", {});
    for (const auto& u : Member<std::vector<nlohmann::json>>(j, "adUnits", {})) {
        if (!u.is_object()) throw std::invalid_argument("an ad unit is not an object");
        AdUnitConfiguration unit;
        const int type = Member<int>(u, "adType", 0);
        // Checked before the cast, because static_cast would accept a number that names no
        // enumerator, such as 3.
        if (type < 0 || type > 2) throw std::invalid_argument("an ad unit has an unknown adType");
        unit.AdType = static_cast<AdType>(type);
        unit.AdUnitId = Member<std::string>(u, "adUnitId", "");
        unit.Priority = Member<std::int32_t>(u, "priority", 0);
        unit.MaxTimesToPlay = Member<std::int32_t>(u, "maxTimesToPlay", 0);
        c.AdUnits.push_back(std::move(unit));
    }
    return c;
}

// Writes the member names FromJson reads, so the result can be parsed back; ordered_json keeps
// them in the order assigned here.
nlohmann::ordered_json DefaultAdPlayingStrategyConfiguration::ToJson() const {
    nlohmann::ordered_json j;
    j["rewardedMaxTimes"] = RewardedMaxTimes;
    j["adUnits"] = nlohmann::ordered_json::array();
    for (const auto& u : AdUnits) {
        nlohmann::ordered_json unit;
        unit["adType"] = static_cast<int>(u.AdType);
        unit["adUnitId"] = u.AdUnitId;
        unit["priority"] = u.Priority;
        unit["maxTimesToPlay"] = u.MaxTimesToPlay;
        j["adUnits"].push_back(std::move(unit));
    }
    j["retryIntervals"] = RetryIntervals;
    return j;
}

// The count rises when the timer is set, not when it fires, so a caller must pick its interval
// first: the first retry uses index 0 and leaves RetryTimes at 1.
void AdUnitIdRequestInfo::SetTimeout(std::int32_t period) {
    ++RetryTimes;
    Cloud::Varnel::Application()->AddTask(period, period, 1, callback_, AdUnitId);
}

// ------------------------------------------------------------------------ strategy

DefaultAdPlayingStrategy::DefaultAdPlayingStrategy(
    DefaultAdPlayingStrategyConfiguration configuration)
    : configuration(std::move(configuration)) {}

// The handlers capture a plain `this`, so one left behind would run on a destroyed object.
DefaultAdPlayingStrategy::~DefaultAdPlayingStrategy() {
    // The players may outlive the strategy (tests); its handlers must not.
    if (rewardedVideoPlayer) {
        rewardedVideoPlayer->OnLoadFailed.Remove(rewardedSubscription_.loadFailed);
        rewardedVideoPlayer->OnClosed.Remove(rewardedSubscription_.closed);
        rewardedVideoPlayer->OnLoaded.Remove(rewardedSubscription_.loaded);
    }
    if (interstitialVideoPlayer) {
        interstitialVideoPlayer->OnLoadFailed.Remove(interstitialSubscription_.loadFailed);
        // The `closed` id was issued by OnDismissed. Each list numbers its ids from 1, so removing
        // it from another list could drop someone else's handler.
        interstitialVideoPlayer->OnDismissed.Remove(interstitialSubscription_.closed);
        interstitialVideoPlayer->OnLoaded.Remove(interstitialSubscription_.loaded);
    }
}

// Asked before a debug message is joined together, so that the string work is skipped at higher
// log levels.
bool DefaultAdPlayingStrategy::DebugOn() {
    return Logger()->EnableLogLevel() <= Common::LogLevel::Debug;
}

// Returns a pointer into configuration.AdUnits, valid while that vector is unchanged, or null
// after a warning. With priorities 2, 1, 1 the second entry is chosen.
const AdUnitConfiguration* DefaultAdPlayingStrategy::FirstUnit(AdType type) {
    const AdUnitConfiguration* best = nullptr;
    // Strictly lower wins, so equal priorities keep their configuration order.
    for (const auto& unit : configuration.AdUnits)
        if (unit.AdType == type && (!best || unit.Priority < best->Priority)) best = &unit;
    if (!best) Logger()->LogWarning("No ad unit id found.");
    return best;
}

// The first entry wins when an id appears twice, so its type and limit apply.
const AdUnitConfiguration* DefaultAdPlayingStrategy::FindUnit(const std::string& adUnitId) const {
    for (const auto& unit : configuration.AdUnits)
        if (unit.AdUnitId == adUnitId) return &unit;
    return nullptr;
}

// Applies no play limit, unlike the interstitial choice below.
std::optional<std::string> DefaultAdPlayingStrategy::GetRewardedVideoAdUnitId(const std::string&) {
    const auto* unit = FirstUnit(AdType::Rewarded);
    return unit ? std::optional<std::string>(unit->AdUnitId) : std::nullopt;
}

std::optional<std::string> DefaultAdPlayingStrategy::GetInterstitialVideoAdUnitId(
    const std::string&) {
    const auto* unit = FirstUnit(AdType::Interstitial);
    if (!unit) return std::nullopt;
    // Uses the same bound as OnClosed: with a maximum of 3 the unit is still offered after three
    // closes and withheld after the fourth.
    if (PlayTimes(unit->AdUnitId) > unit->MaxTimesToPlay) return std::nullopt;
    return unit->AdUnitId;
}

std::optional<std::string> DefaultAdPlayingStrategy::GetBannerAdUnitId(const std::string&) {
    const auto* unit = FirstUnit(AdType::Banner);
    return unit ? std::optional<std::string>(unit->AdUnitId) : std::nullopt;
}

void DefaultAdPlayingStrategy::SetRewardedVideoPlayer(
    std::shared_ptr<IRewardedVideoPlayer> player) {
    // A null player changes nothing: the current one stays set and subscribed.
    if (!player) return;
    // Done before the pointer is replaced, since the ids belong to the old player's lists. Setting
    // the same player again also passes through here, which keeps its handlers from being doubled.
    if (rewardedVideoPlayer) {
        rewardedVideoPlayer->OnLoadFailed.Remove(rewardedSubscription_.loadFailed);
        rewardedVideoPlayer->OnClosed.Remove(rewardedSubscription_.closed);
        rewardedVideoPlayer->OnLoaded.Remove(rewardedSubscription_.loaded);
    }
    rewardedVideoPlayer = std::move(player);
    rewardedSubscription_.loadFailed =
        rewardedVideoPlayer->OnLoadFailed.Add([this](const std::string& unit, const std::string&) {
            OnLoadFailed(AdType::Rewarded, unit);
        });
    rewardedSubscription_.closed = rewardedVideoPlayer->OnClosed.Add(
        [this](const std::string& unit, const std::string& placement) {
            OnClosed(AdType::Rewarded, unit, placement);
        });
    rewardedSubscription_.loaded = rewardedVideoPlayer->OnLoaded.Add(
        [this](const std::string& unit, const std::string& placement) {
            OnLoaded(AdType::Rewarded, unit, placement);
        });
}

// Works as SetRewardedVideoPlayer does, with OnDismissed taking the part of OnClosed.
void DefaultAdPlayingStrategy::SetInterstitialVideoPlayer(
    std::shared_ptr<IInterstitialVideoPlayer> player) {
    if (!player) return;
    if (interstitialVideoPlayer) {
        interstitialVideoPlayer->OnLoadFailed.Remove(interstitialSubscription_.loadFailed);
        interstitialVideoPlayer->OnDismissed.Remove(interstitialSubscription_.closed);
        interstitialVideoPlayer->OnLoaded.Remove(interstitialSubscription_.loaded);
    }
    interstitialVideoPlayer = std::move(player);
    interstitialSubscription_.loadFailed = interstitialVideoPlayer->OnLoadFailed.Add(
        [this](const std::string& unit, const std::string&) {
            OnLoadFailed(AdType::Interstitial, unit);
        });
    interstitialSubscription_.closed = interstitialVideoPlayer->OnDismissed.Add(
        [this](const std::string& unit, const std::string& placement) {
            OnClosed(AdType::Interstitial, unit, placement);
        });
    interstitialSubscription_.loaded = interstitialVideoPlayer->OnLoaded.Add(
        [this](const std::string& unit, const std::string& placement) {
            OnLoaded(AdType::Interstitial, unit, placement);
        });
}

// A banner player is only stored. No handler is added to it, so its failures and clicks do not
// touch the retry and play counts.
void DefaultAdPlayingStrategy::SetBannerPlayer(std::shared_ptr<IBannerPlayer> player) {
    if (player) bannerPlayer = std::move(player);
}

int DefaultAdPlayingStrategy::PlayTimes(const std::string& adUnitId) const {
    auto it = adUnitIdPlayTimes.find(adUnitId);
    return it == adUnitIdPlayTimes.end() ? 0 : it->second;
}

// Null until RetryRecord has made a record for the unit; looking it up here does not create one.
const AdUnitIdRequestInfo* DefaultAdPlayingStrategy::RetryInfo(const std::string& adUnitId) const {
    auto it = requestAdRetryTimes.find(adUnitId);
    return it == requestAdRetryTimes.end() ? nullptr : &it->second;
}

// False also when the kind has no player set, and for banners, whose interface has no such query.
bool DefaultAdPlayingStrategy::HasAd(AdType type, const std::string& adUnitId) {
    if (type == AdType::Rewarded)
        return rewardedVideoPlayer && rewardedVideoPlayer->HasRewardedVideo(adUnitId);
    if (type == AdType::Interstitial)
        return interstitialVideoPlayer && interstitialVideoPlayer->HasInterstitialVideo(adUnitId);
    return false;
}

void DefaultAdPlayingStrategy::Request(AdType type, const std::string& adUnitId) {
    AdTrace::Emit(AdTypeName(type), "request", {}, adUnitId);
    if (type == AdType::Rewarded && rewardedVideoPlayer)
        rewardedVideoPlayer->RequestRewardedVideo(adUnitId);
    else if (type == AdType::Interstitial && interstitialVideoPlayer)
        interstitialVideoPlayer->RequestInterstitialVideo(adUnitId);
}

void DefaultAdPlayingStrategy::OnLoaded(AdType type, const std::string& adUnitId,
                                        const std::string& placement) {
    if (DebugOn())
        Logger()->LogDebug((type == AdType::Rewarded ? "Strategy: Rewarded video loaded:"
                                                     : "Strategy: Interstitial video loaded:") +
                           adUnitId + " @ " + placement);
    // The next failure starts again from the first interval. A timer already set is not cancelled;
    // when it fires, TimerTimeout stops there if the ad is still available.
    if (auto it = requestAdRetryTimes.find(adUnitId); it != requestAdRetryTimes.end())
        it->second.RetryTimes = 0;
}

void DefaultAdPlayingStrategy::OnClosed(AdType type, const std::string& adUnitId,
                                        const std::string& placement) {
    if (DebugOn())
        Logger()->LogDebug((type == AdType::Rewarded ? "Strategy: Rewarded video closed:"
                                                     : "Strategy: Interstitial video dismissed:") +
                           adUnitId + " @ " + placement);
    if (auto it = requestAdRetryTimes.find(adUnitId); it != requestAdRetryTimes.end())
        it->second.RetryTimes = 0;
    // A unit seen for the first time starts at 0, so its first close gives 1.
    const int count = ++adUnitIdPlayTimes[adUnitId];
    const auto* unit = FindUnit(adUnitId);
    // Preloads the next ad within the limit: with a maximum of 3, closes 1 to 3 may request and
    // the fourth does not. An id missing from the configuration is counted but not requested.
    if (unit && count <= unit->MaxTimesToPlay && !HasAd(type, adUnitId)) Request(type, adUnitId);
}

// Finds the unit's retry record or makes it with a count of zero. The timer callback holds a
// weak_ptr, so a pending timer neither keeps the strategy alive nor touches it once it is gone. If
// no shared_ptr owns the strategy when the record is made, that pointer is empty and the unit's
// timers do nothing.
AdUnitIdRequestInfo& DefaultAdPlayingStrategy::RetryRecord(const std::string& adUnitId) {
    auto it = requestAdRetryTimes.find(adUnitId);
    if (it != requestAdRetryTimes.end()) return it->second;
    std::weak_ptr<DefaultAdPlayingStrategy> weak = weak_from_this();
    AdUnitIdRequestInfo::Callback callback = [weak](std::string id) -> Engine::Task<void> {
        if (auto self = weak.lock()) return self->TimerTimeout(std::move(id));
        return Engine::Task<void>::CompletedTask();
    };
    return requestAdRetryTimes.emplace(adUnitId, AdUnitIdRequestInfo(adUnitId, std::move(callback)))
        .first->second;
}

void DefaultAdPlayingStrategy::ScheduleRetry(AdType type, AdUnitIdRequestInfo& info,
                                             std::int32_t period) {
    // Emit does its own check for a listener; this one saves turning the period into text when
    // nobody listens.
    if (AdTrace::Enabled())
        AdTrace::Emit(AdTypeName(type), "retry_scheduled", {}, info.AdUnitId,
                      std::to_string(period));
    info.SetTimeout(period);
}

void DefaultAdPlayingStrategy::OnLoadFailed(AdType type, const std::string& adUnitId) {
    if (DebugOn())
        Logger()->LogDebug((type == AdType::Rewarded
                                ? "Strategy: Rewarded video load failed:"
                                : "Strategy: Interstitial video load failed:") +
                           adUnitId);
    AdUnitIdRequestInfo& info = RetryRecord(adUnitId);
    const auto& intervals = configuration.RetryIntervals;
    // With intervals {5000, 10000} the counts 0 and 1 schedule a retry, and a failure at 2 gives
    // up and resets, so a later failure begins a new round. An empty list gives up at the first
    // failure.
    if (info.RetryTimes >= static_cast<std::int32_t>(intervals.size())) {
        Logger()->LogDebug("Retry max times.");
        AdTrace::Emit(AdTypeName(type), "retry_max", {}, adUnitId);
        info.RetryTimes = 0;
        return;
    }
    Logger()->LogDebug("Strategy: retry times:{0}", info.RetryTimes);
    // Scheduling comes before the request because it raises the count. If a player reported
    // failure from inside the request, this method would run again with the higher count and so
    // reach the limit instead of recursing without end.
    ScheduleRetry(type, info, intervals[static_cast<std::size_t>(info.RetryTimes)]);
    if (!HasAd(type, adUnitId)) Request(type, adUnitId);
}

// Runs when a retry timer fires. It does its work before returning, so the task it hands back is
// already complete.
Engine::Task<void> DefaultAdPlayingStrategy::TimerTimeout(std::optional<std::string> adUnitId) {
    Logger()->LogDebug("Strategy: Timer callback:{0}", adUnitId.value_or(""));
    if (!adUnitId) {
        Logger()->LogError("Strategy: ad unit id can not null.");
        return Engine::Task<void>::CompletedTask();
    }
    const auto* unit = FindUnit(*adUnitId);
    if (!unit) {
        Logger()->LogError("Strategy: Not found ad unit id");
        return Engine::Task<void>::CompletedTask();
    }
    AdTrace::Emit(AdTypeName(unit->AdType), "retry_timer", {}, *adUnitId);
    AdUnitIdRequestInfo& info = RetryRecord(*adUnitId);
    const auto& intervals = configuration.RetryIntervals;
    // The chain of timers ends here without resetting the count; the next load, close or failed
    // load does that.
    if (info.RetryTimes >= static_cast<std::int32_t>(intervals.size())) {
        Logger()->LogInformation("Strategy: Retry times to max.");
        return Engine::Task<void>::CompletedTask();
    }
    // Read before the request, since a failure raised from inside it would advance RetryTimes
    // through OnLoadFailed and could push the index past the end.
    const std::int32_t period = intervals[static_cast<std::size_t>(info.RetryTimes)];
    if (unit->AdType == AdType::Interstitial || unit->AdType == AdType::Rewarded) {
        // An ad that arrived in the meantime ends the chain: nothing is requested and no further
        // timer is set.
        if (HasAd(unit->AdType, *adUnitId)) return Engine::Task<void>::CompletedTask();
        Logger()->LogInformation(unit->AdType == AdType::Interstitial
                                     ? "Strategy: Retry request interstitial video, AdUnitId:{0}, "
                                       "Times:{1}"
                                     : "Strategy: Retry request rewarded video, AdUnitId:{0}, "
                                       "Times:{1}",
                                 *adUnitId, info.RetryTimes);
        Request(unit->AdType, *adUnitId);
    }
    // Sets the next timer without waiting for the request's outcome. With {5000, 10000} and no
    // other events, the timer set at count 0 fires at count 1, and this sets the 10000 one and
    // leaves the count at 2.
    ScheduleRetry(unit->AdType, info, period);
    return Engine::Task<void>::CompletedTask();
}

}  // namespace Tessik::App::Ads
