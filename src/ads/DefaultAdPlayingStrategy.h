#pragma once
/// The default ad playing strategy: which unit plays each kind, how often an interstitial unit
/// may play, reloading after a close and timed retries after a failed load.
///
/// - Unit choice: the configured units of the kind by ascending Priority (equal priorities in
///   configuration order), the first one only; a lower-priority unit is never a fallback. No
///   unit: warning "No ad unit id found." and none.
/// - Interstitial cap: the unit is offered while its play count is at most MaxTimesToPlay, so
///   MaxTimesToPlay + 1 plays per run.
/// - Closed / dismissed: the retry count goes back to 0, the play count grows, and while it is
///   at most MaxTimesToPlay an ad is requested at once unless one is loaded.
/// - Load failed: below the number of intervals, a retry is scheduled after the interval at
///   index RetryTimes (on the repeating-task service, through the cloud client's AddTask) and
///   an ad is requested at once unless one is loaded; at the limit, "Retry max times." and the
///   count starts over. A load resets the count.
///
/// Nothing is persisted. Main thread only; the retry timers run from the repeating-task service.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ads/AdPlayers.h"
#include "common/TessikBase.h"
#include "platform/Task.h"

namespace Tessik::App::Ads {

struct AdUnitConfiguration {
    Ads::AdType AdType = Ads::AdType::Rewarded;
    std::string AdUnitId;
    /// Lower is preferred.
    std::int32_t Priority = 0;
    std::int32_t MaxTimesToPlay = 0;
};

/// JSON: {"rewardedMaxTimes", "adUnits": [{"adType", "adUnitId", "priority",
/// "maxTimesToPlay"}], "retryIntervals"}.
struct DefaultAdPlayingStrategyConfiguration {
    /// Carried, not used by the strategy.
    std::int32_t RewardedMaxTimes = 0;
    std::vector<AdUnitConfiguration> AdUnits;
    /// Milliseconds.
    std::vector<std::int32_t> RetryIntervals;

    /// Throws std::invalid_argument for a member of the wrong type.
    static DefaultAdPlayingStrategyConfiguration FromJson(const nlohmann::json& j);
    nlohmann::ordered_json ToJson() const;
};

/// The load-retry state of one unit.
class AdUnitIdRequestInfo {
public:
    using Callback = std::function<Engine::Task<void>(std::string)>;

    AdUnitIdRequestInfo(std::string adUnitId, Callback callback)
        : AdUnitId(std::move(adUnitId)), callback_(std::move(callback)) {}

    std::string AdUnitId;
    std::int32_t RetryTimes = 0;

    /// Counts one retry, then schedules the callback with AdUnitId once, `period` ms from now.
    void SetTimeout(std::int32_t period);

private:
    Callback callback_;
};

class DefaultAdPlayingStrategy : public Common::TessikBase,
                                 public IAdPlayingStrategy,
                                 public std::enable_shared_from_this<DefaultAdPlayingStrategy> {
public:
    explicit DefaultAdPlayingStrategy(DefaultAdPlayingStrategyConfiguration configuration);
    ~DefaultAdPlayingStrategy() override;

    std::optional<std::string> GetRewardedVideoAdUnitId(const std::string& placement) override;
    std::optional<std::string> GetInterstitialVideoAdUnitId(const std::string& placement) override;
    std::optional<std::string> GetBannerAdUnitId(const std::string& placement) override;
    void SetRewardedVideoPlayer(std::shared_ptr<IRewardedVideoPlayer> player) override;
    void SetInterstitialVideoPlayer(std::shared_ptr<IInterstitialVideoPlayer> player) override;
    void SetBannerPlayer(std::shared_ptr<IBannerPlayer> player) override;

    /// The retry timer's handler.
    Engine::Task<void> TimerTimeout(std::optional<std::string> adUnitId);

    const DefaultAdPlayingStrategyConfiguration& Configuration() const { return configuration; }
    /// Closes (rewarded) or dismissals (interstitial) of the unit in this run.
    int PlayTimes(const std::string& adUnitId) const;
    /// The unit's retry record, or null before its first failure.
    const AdUnitIdRequestInfo* RetryInfo(const std::string& adUnitId) const;

    std::string ClassName() const override { return "DefaultAdPlayingStrategy"; }

private:
    const AdUnitConfiguration* FirstUnit(AdType type);
    const AdUnitConfiguration* FindUnit(const std::string& adUnitId) const;
    void OnLoaded(AdType type, const std::string& adUnitId, const std::string& placement);
    void OnClosed(AdType type, const std::string& adUnitId, const std::string& placement);
    void OnLoadFailed(AdType type, const std::string& adUnitId);
    bool HasAd(AdType type, const std::string& adUnitId);
    void Request(AdType type, const std::string& adUnitId);
    AdUnitIdRequestInfo& RetryRecord(const std::string& adUnitId);
    void ScheduleRetry(AdType type, AdUnitIdRequestInfo& info, std::int32_t period);
    bool DebugOn();

    DefaultAdPlayingStrategyConfiguration configuration;
    std::shared_ptr<IRewardedVideoPlayer> rewardedVideoPlayer;
    std::shared_ptr<IInterstitialVideoPlayer> interstitialVideoPlayer;
    std::shared_ptr<IBannerPlayer> bannerPlayer;
    std::map<std::string, AdUnitIdRequestInfo> requestAdRetryTimes;
    std::map<std::string, int> adUnitIdPlayTimes;

    struct Subscription {
        int loadFailed = 0, closed = 0, loaded = 0;
    };
    Subscription rewardedSubscription_, interstitialSubscription_;
};

/// "rewarded", "interstitial", "banner".
std::string_view AdTypeName(AdType type);

}  // namespace Tessik::App::Ads
