#pragma once
/// A stand-in for an ad mediation service, behaving like one: the SDK starts after a short
/// delay, loads take a varying time and end in an ad, a no-fill or a network failure (each
/// with an error code, a message and the waterfall's account), a shown ad is consumed, pays
/// its revenue at the impression (from the configured eCPM, named after one of a few
/// networks), may be clicked, and is hidden when it closes. Banners load at one of nine
/// positions.
///
/// Time is the engine's real time (Delay with DelayType::Realtime), so the manual clock of
/// tests and `bvb sim` drives it, and a paused game (time scale 0) does not stop an ad. Every
/// notification comes in a later frame than the call that caused it. Needs a running
/// Engine::Runtime; its pending work ends with that Runtime. Main thread only.

#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/Task.h"
#include "sdk/mediation/IAdPresenter.h"
#include "sdk/mediation/IMediationSdk.h"
#include "sdk/mediation/SimulatedMediationSettings.h"

namespace Sdk::Mediation {

class SimulatedMediationSdk final : public IMediationSdk,
                                    public std::enable_shared_from_this<SimulatedMediationSdk> {
public:
    /// The networks that serve the simulated ads.
    static const std::vector<std::string>& NetworkNames();

    explicit SimulatedMediationSdk(SimulatedMediationSettings settings = {});

    void SetSdkKey(std::string sdkKey) override { sdkKey_ = std::move(sdkKey); }
    void InitializeSdk() override;
    bool IsInitialized() const override { return initialized_; }
    void Subscribe(AdFormat format, std::weak_ptr<IAdListener> listener) override;
    void LoadAd(AdFormat format, const std::string& adUnitId) override;
    bool IsAdReady(AdFormat format, const std::string& adUnitId) const override;
    void ShowAd(AdFormat format, const std::string& adUnitId,
                const std::string& placement) override;
    void CreateBanner(const std::string& adUnitId, BannerPosition position) override;

    /// Null: ads play unseen on a timer.
    void SetPresenter(std::shared_ptr<IAdPresenter> presenter) {
        presenter_ = std::move(presenter);
    }
    const SimulatedMediationSettings& Settings() const { return settings_; }
    /// Takes effect for the loads and shows that start afterwards.
    void SetSettings(const SimulatedMediationSettings& settings) { settings_ = settings; }
    bool IsShowingFullscreenAd() const { return showing_; }
    /// The position of the last banner created for the unit, or -1.
    int BannerPositionOf(const std::string& adUnitId) const;

private:
    struct Unit {
        bool loading = false;
        bool ready = false;
        AdInfo ad;
    };
    using Key = std::pair<AdFormat, std::string>;
    enum class Outcome { Filled, NoFill, NetworkError, Timeout };

    template <class M, class... A>
    void Notify(AdFormat format, M method, const A&... args);
    Outcome DrawOutcome();
    double Uniform(double lo, double hi);
    ErrorInfo LoadError(Outcome outcome, const std::string& network);

    static Engine::Task<void> RunInit(std::shared_ptr<SimulatedMediationSdk> self);
    static Engine::Task<void> RunLoad(std::shared_ptr<SimulatedMediationSdk> self, AdFormat format,
                                      std::string adUnitId);
    static Engine::Task<void> RunDisplayFailed(std::shared_ptr<SimulatedMediationSdk> self,
                                               AdInfo ad, ErrorInfo error);
    static Engine::Task<void> RunShow(std::shared_ptr<SimulatedMediationSdk> self, AdInfo ad);
    static Engine::Task<void> RunRevenue(std::shared_ptr<SimulatedMediationSdk> self, AdInfo ad,
                                         double delay);

    SimulatedMediationSettings settings_;
    std::mt19937_64 random_;
    std::string sdkKey_;
    bool started_ = false;
    bool initialized_ = false;
    bool showing_ = false;
    std::map<Key, Unit> units_;
    std::map<std::string, int> bannerPositions_;
    std::vector<std::weak_ptr<IAdListener>> listeners_[3];
    std::shared_ptr<IAdPresenter> presenter_;
};

/// Makes a simulated SDK with `settings` the current one, its ads shown by the full-screen
/// overlay (`watched`: a person closes them; else they close by themselves).
std::shared_ptr<SimulatedMediationSdk> UseSimulatedMediation(
    const SimulatedMediationSettings& settings, bool watched);

}  // namespace Sdk::Mediation
