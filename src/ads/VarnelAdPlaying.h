#pragma once
/// The ad facade the game talks to (`VarnelAdPlayingExtensions`, static operations written as
/// extensions of the cloud client) and the game's outcome callbacks (`VarnelAdPlayingCallbacks`).
///
/// Players are resolved lazily from the service container: the first time a kind is needed the
/// container is asked; without a registration the kind's empty player stands in and the
/// container is asked again next time; a player found is kept and the facade subscribes to all
/// its notifications (before the strategy, which gets its players from here).
///
/// Each notification, in order: an analytics event through the event pipeline (when ad
/// analytics are on and the event's name is not empty; not awaited), then the game's callback
/// (a failure is caught and logged with the notification's message; nothing else is told).
/// Revenue events need both their name and RevenuePaidEventParameterName, and carry the value
/// with ten decimals. Main thread only.

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "ads/AdPlayers.h"

namespace Tessik::App::Cloud {
class Varnel;
}

namespace Tessik::App::Ads {

/// The analytics names of the ad notifications; an absent or empty name switches that event
/// off. A new record has every name absent; Defaults() is the facade's starting record.
struct AdPlayingEventNames {
    using Name = std::optional<std::string>;
    Name RevenuePaidEventParameterName;
    Name RewardedVideoLoadedEventName;
    Name RewardedVideoClickedEventName;
    Name RewardedVideoShownEventName;
    Name RewardedVideoClosedEventName;
    Name RewardedVideoLoadFailedEventName;
    Name RewardedVideoShowFailedEventName;
    Name RewardedVideoRevenuePaidEventName;
    Name RewardedVideoCompletedEventName;
    Name InterstitialVideoLoadedEventName;
    Name InterstitialVideoLoadFailedEventName;
    Name InterstitialVideoShownEventName;
    Name InterstitialVideoShowFailedEventName;
    Name InterstitialVideoRevenuePaidEventName;
    Name InterstitialVideoDismissedEventName;
    Name InterstitialVideoClickedEventName;
    Name InterstitialVideoCompletedEventName;
    Name BannerLoadedEventName;
    Name BannerLoadFailedEventName;
    Name BannerClickedEventName;
    Name BannerRevenuePaidEventName;

    static AdPlayingEventNames Defaults();
    /// Members by their JSON names ("rewardedVideoLoadedEventName" …); a member that is not a
    /// string or null throws std::invalid_argument.
    static AdPlayingEventNames FromJson(const nlohmann::json& j);
};

/// The game's callbacks, one slot per notification; the game subscribes through the four
/// accessors, the other slots stay empty.
class VarnelAdPlayingCallbacks {
public:
    static RewardedVideoClosedHandler& OnRewardedVideoClosed();
    static RewardedVideoShownHandler& OnRewardedVideoShown();
    static RewardedVideoCompletedHandler& OnRewardedVideoCompleted();
    static InterstitialVideoDismissedHandler& OnInterstitialVideoDismissed();
};

class VarnelAdPlayingExtensions {
public:
    using Client = Cloud::Varnel;

    /// Stores the strategy; resolves and starts the IAdPlayerManager (once), hands the strategy
    /// its players and preloads the rewarded, interstitial and banner units.
    static void InitializeAdPlayerManager(Client& client,
                                          std::shared_ptr<IAdPlayingStrategy> adPlayingStrategy);
    /// Switches ad analytics on; a present record replaces the names.
    static Client& EnableAdPlayingEvent(Client& client,
                                        std::optional<AdPlayingEventNames> eventNames);
    static bool HasRewardedVideo(Client& client, const std::string& placement);
    /// True when an ad started; without a loaded ad one is requested.
    static bool ShowRewardedVideo(Client& client, const std::string& placement);
    static bool ShowInterstitialVideo(Client& client, const std::string& placement);

    static bool IsInitialled();
    static const AdPlayingEventNames& EventNames();
    static bool IsLogEventEnabled();
    /// The resolved players (the empty player while none is registered).
    static std::shared_ptr<IRewardedVideoPlayer> RewardedVideoPlayer();
    static std::shared_ptr<IInterstitialVideoPlayer> InterstitialVideoPlayer();
    static std::shared_ptr<IBannerPlayer> BannerPlayer();

    /// Forgets the strategy, players, names and callbacks, as a new process would start. For
    /// tests only.
    static void ResetForTests();
};

/// Stand-ins while no player of a kind is registered: they report no ad. The rewarded one logs
/// "Has no rewared video player, please init." at error level on every operation.
class EmptyRewardedVideoPlayer final : public IRewardedVideoPlayer {
public:
    static std::shared_ptr<EmptyRewardedVideoPlayer> Instance();
    void RequestRewardedVideo(const std::string&) override;
    bool HasRewardedVideo(const std::string&) override;
    void ShowRewardedVideo(const std::string&, const std::string&) override;
};
class EmptyInterstitialVideoPlayer final : public IInterstitialVideoPlayer {
public:
    static std::shared_ptr<EmptyInterstitialVideoPlayer> Instance();
    void RequestInterstitialVideo(const std::string&) override {}
    bool HasInterstitialVideo(const std::string&) override { return false; }
    void ShowInterstitialVideo(const std::string&, const std::string&) override {}
};
class EmptyBannerPlayer final : public IBannerPlayer {
public:
    static std::shared_ptr<EmptyBannerPlayer> Instance();
    void RequestBanner(const std::string&, BannerPosition) override {}
};

/// `value` in fixed-point notation with exactly ten decimals ("0.0012345679").
std::string RevenueText(float value);

}  // namespace Tessik::App::Ads
