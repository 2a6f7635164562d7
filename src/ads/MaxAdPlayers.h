#pragma once
/// The players over the ad mediation SDK (sdk/mediation): a manager that starts the SDK and one
/// player per kind. Each player forwards requests to the SDK and turns the SDK's notifications
/// into its own, with the SDK's error details written into the message. Whether an ad is ready
/// is always asked of the SDK. `UseMax` registers the four objects and starts the facade.
///
/// For both video kinds "completed" is the SDK's revenue notification: OnRevenuePaid (label =
/// the network's name) and then OnCompleted. Main thread only.

#include <memory>
#include <string>

#include "ads/AdPlayers.h"
#include "common/TessikBase.h"
#include "sdk/mediation/IMediationSdk.h"

namespace Tessik::App::Cloud {
class Varnel;
}

namespace Tessik::App::Ads {

class MaxAdPlayerManager final : public Common::TessikBase, public IAdPlayerManager {
public:
    explicit MaxAdPlayerManager(std::string devKey,
                                std::shared_ptr<Sdk::Mediation::IMediationSdk> sdk = nullptr);
    ~MaxAdPlayerManager() override;
    /// Starts the SDK unless it reported itself ready; answers true at once in every case.
    Engine::Task<bool> Initialize() override;
    bool IsInitialized() const { return isInitialized; }

private:
    std::string devKey;
    bool isInitialized = false;
    bool subscribed_ = false;
    int initializedId_ = 0;
    int consentId_ = 0;
    std::shared_ptr<Sdk::Mediation::IMediationSdk> sdk_;
};

class MaxRewardedVideoPlayer final : public Common::TessikBase, public IRewardedVideoPlayer {
public:
    explicit MaxRewardedVideoPlayer(std::shared_ptr<Sdk::Mediation::IMediationSdk> sdk = nullptr);
    void RequestRewardedVideo(const std::string& adUnitId) override;
    bool HasRewardedVideo(const std::string& adUnitId) override;
    void ShowRewardedVideo(const std::string& adUnitId, const std::string& placement) override;

private:
    class Listener;
    std::shared_ptr<Sdk::Mediation::IMediationSdk> sdk_;
    std::shared_ptr<Listener> listener_;
};

class MaxInterstitialVideoPlayer final : public Common::TessikBase,
                                         public IInterstitialVideoPlayer {
public:
    explicit MaxInterstitialVideoPlayer(
        std::shared_ptr<Sdk::Mediation::IMediationSdk> sdk = nullptr);
    void RequestInterstitialVideo(const std::string& adUnitId) override;
    bool HasInterstitialVideo(const std::string& adUnitId) override;
    void ShowInterstitialVideo(const std::string& adUnitId, const std::string& placement) override;

private:
    class Listener;
    std::shared_ptr<Sdk::Mediation::IMediationSdk> sdk_;
    std::shared_ptr<Listener> listener_;
};

class MaxBannerPlayer final : public Common::TessikBase, public IBannerPlayer {
public:
    explicit MaxBannerPlayer(std::shared_ptr<Sdk::Mediation::IMediationSdk> sdk = nullptr);
    /// Creates the banner at the SDK position of `position` (any other value: bottom centre).
    void RequestBanner(const std::string& adUnitId, BannerPosition position) override;

    /// TopLeft 0, TopCenter 1, TopRight 2, Centered 3, BottomLeft 6, BottomCenter 7,
    /// BottomRight 8; anything else 7.
    static Sdk::Mediation::BannerPosition ToSdkPosition(BannerPosition position);

private:
    class Listener;
    std::shared_ptr<Sdk::Mediation::IMediationSdk> sdk_;
    std::shared_ptr<Listener> listener_;
};

class VarnelMaxExtensions {
public:
    /// Registers the manager (with `devKey`) and the three players for their interfaces where
    /// the container has none yet, then starts the facade with the strategy.
    static Cloud::Varnel& UseMax(Cloud::Varnel& client, std::string devKey,
                                 std::shared_ptr<IAdPlayingStrategy> adPlayingStrategy);
};

}  // namespace Tessik::App::Ads
