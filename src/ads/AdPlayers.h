#pragma once
/// The ad kinds and the player interfaces the ad code works against: a player loads and shows
/// ads of one kind for an ad unit (an id issued by the mediation service) and raises its
/// notifications to every subscriber in subscription order. The mediation players
/// (MaxAdPlayers.h) implement them; the facade (VarnelAdPlaying.h) and the strategy
/// (DefaultAdPlayingStrategy.h) subscribe. Main thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ads/AdCallbackList.h"
#include "platform/Task.h"

namespace Tessik::App::Ads {

enum class AdType : std::int32_t { Rewarded = 0, Interstitial = 1, Banner = 2 };

enum class BannerPosition : std::int32_t {
    TopLeft = 0,
    TopCenter = 1,
    TopRight = 2,
    Centered = 3,
    BottomLeft = 4,
    BottomCenter = 5,
    BottomRight = 6,
};

/// (adUnitId, placement)
using AdUnitPlacementHandlers = AdCallbackList<const std::string&, const std::string&>;
/// (adUnitId, error)
using AdLoadFailedHandlers = AdCallbackList<const std::string&, const std::string&>;
/// (adUnitId, error, placement)
using AdShowFailedHandlers =
    AdCallbackList<const std::string&, const std::string&, const std::string&>;
/// (adUnitId, label, value, placement)
using AdRevenuePaidHandlers =
    AdCallbackList<const std::string&, const std::string&, float, const std::string&>;

using RewardedVideoLoadedHandler = AdUnitPlacementHandlers;
using RewardedVideoShownHandler = AdUnitPlacementHandlers;
using RewardedVideoClickedHandler = AdUnitPlacementHandlers;
using RewardedVideoClosedHandler = AdUnitPlacementHandlers;
using RewardedVideoCompletedHandler = AdUnitPlacementHandlers;
using RewardedVideoLoadFailedHandler = AdLoadFailedHandlers;
using RewardedVideoShowFailedHandler = AdShowFailedHandlers;
using RewardedVideoRevenuePaidHandler = AdRevenuePaidHandlers;
using InterstitialVideoLoadedHandler = AdUnitPlacementHandlers;
using InterstitialVideoShownHandler = AdUnitPlacementHandlers;
using InterstitialVideoClickedHandler = AdUnitPlacementHandlers;
using InterstitialVideoDismissedHandler = AdUnitPlacementHandlers;
using InterstitialVideoCompletedHandler = AdUnitPlacementHandlers;
using InterstitialVideoLoadFailedHandler = AdLoadFailedHandlers;
using InterstitialVideoShowFailedHandler = AdShowFailedHandlers;
using InterstitialVideoRevenuePaidHandler = AdRevenuePaidHandlers;
using BannerLoadedHandler = AdUnitPlacementHandlers;
using BannerClickedHandler = AdUnitPlacementHandlers;
using BannerFailedHandler = AdLoadFailedHandlers;
using BannerRevenuePaidHandler = AdRevenuePaidHandlers;

class IRewardedVideoPlayer {
public:
    virtual ~IRewardedVideoPlayer() = default;
    RewardedVideoClickedHandler OnClicked;
    RewardedVideoClosedHandler OnClosed;
    RewardedVideoShownHandler OnShown;
    RewardedVideoLoadedHandler OnLoaded;
    RewardedVideoLoadFailedHandler OnLoadFailed;
    RewardedVideoShowFailedHandler OnShowFailed;
    RewardedVideoRevenuePaidHandler OnRevenuePaid;
    RewardedVideoCompletedHandler OnCompleted;

    /// Starts loading an ad for the unit.
    virtual void RequestRewardedVideo(const std::string& adUnitId) = 0;
    /// An ad is loaded and ready for the unit.
    virtual bool HasRewardedVideo(const std::string& adUnitId) = 0;
    virtual void ShowRewardedVideo(const std::string& adUnitId, const std::string& placement) = 0;
};

class IInterstitialVideoPlayer {
public:
    virtual ~IInterstitialVideoPlayer() = default;
    InterstitialVideoDismissedHandler OnDismissed;
    InterstitialVideoLoadedHandler OnLoaded;
    InterstitialVideoLoadFailedHandler OnLoadFailed;
    InterstitialVideoShownHandler OnShown;
    InterstitialVideoShowFailedHandler OnShowFailed;
    InterstitialVideoClickedHandler OnClicked;
    InterstitialVideoRevenuePaidHandler OnRevenuePaid;
    InterstitialVideoCompletedHandler OnCompleted;

    virtual void RequestInterstitialVideo(const std::string& adUnitId) = 0;
    virtual bool HasInterstitialVideo(const std::string& adUnitId) = 0;
    virtual void ShowInterstitialVideo(const std::string& adUnitId,
                                       const std::string& placement) = 0;
};

class IBannerPlayer {
public:
    virtual ~IBannerPlayer() = default;
    BannerLoadedHandler OnLoaded;
    BannerFailedHandler OnLoadFailed;
    BannerClickedHandler OnClicked;
    BannerRevenuePaidHandler OnRevenuePaid;

    virtual void RequestBanner(const std::string& adUnitId, BannerPosition position) = 0;
};

class IAdPlayerManager {
public:
    virtual ~IAdPlayerManager() = default;
    /// Starts the mediation SDK; true when it is ready.
    virtual Engine::Task<bool> Initialize() = 0;
};

class IAdPlayingStrategy {
public:
    virtual ~IAdPlayingStrategy() = default;
    /// The unit to use for the kind, or none. The placement may steer the choice.
    virtual std::optional<std::string> GetRewardedVideoAdUnitId(const std::string& placement) = 0;
    virtual std::optional<std::string> GetInterstitialVideoAdUnitId(
        const std::string& placement) = 0;
    virtual std::optional<std::string> GetBannerAdUnitId(const std::string& placement) = 0;
    virtual void SetRewardedVideoPlayer(std::shared_ptr<IRewardedVideoPlayer> player) = 0;
    virtual void SetInterstitialVideoPlayer(std::shared_ptr<IInterstitialVideoPlayer> player) = 0;
    virtual void SetBannerPlayer(std::shared_ptr<IBannerPlayer> player) = 0;
};

}  // namespace Tessik::App::Ads
