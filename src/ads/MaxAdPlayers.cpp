/*
 * Connects the app's ad player interfaces to the mediation SDK. Requests, readiness checks and
 * shows go straight down to the SDK, while SDK notifications come back through one listener per ad
 * kind, which logs them and raises the matching player event. Each player subscribes its listener
 * in its constructor, so it can receive notifications before the manager starts the SDK. The
 * manager supplies the key and starts the SDK at most once. Registration fills only the gaps in
 * the container and then hands over to the facade, which resolves these objects again by
 * interface.
 */
#include "ads/MaxAdPlayers.h"

#include <nlohmann/json.hpp>

#include "ads/VarnelAdPlaying.h"
#include "common/IocContainer.h"
#include "platform/Debug.h"
#include "platform/TextFormat.h"

namespace Tessik::App::Ads {

namespace {

namespace M = Sdk::Mediation;

// Falls back to the current SDK when the caller passes null. The choice is made once, at
// construction; each object then keeps its own shared reference, so a later change of the current
// SDK does not reach existing players.
std::shared_ptr<M::IMediationSdk> OrCurrent(std::shared_ptr<M::IMediationSdk> sdk) {
    return sdk ? std::move(sdk) : M::CurrentSdk();
}

// Fills {0} with the name of the error code, {1} with the message and {2} with the load failure
// details. A format that needs a fourth value cannot go through here; see the interstitial display
// failure.
std::string ErrorText(std::string_view format, const M::ErrorInfo& error) {
    return Engine::Format(format, std::string(M::ErrorCodeName(error.Code)), error.Message,
                          error.AdLoadFailureInfo);
}

// Dumping the id as a JSON string puts it in quotes and escapes it, so a unit abc is logged as
// "abc" with the quotes.
std::string UnitJson(const M::AdInfo& ad) {
    return nlohmann::json(ad.AdUnitIdentifier).dump();
}

// The ordered JSON type keeps the fields in insertion order, so the log text always starts with
// the unit id; the plain nlohmann type would sort the keys.
std::string AdInfoJson(const M::AdInfo& ad) {
    nlohmann::ordered_json j;
    j["adUnitIdentifier"] = ad.AdUnitIdentifier;
    j["networkName"] = ad.NetworkName;
    j["placement"] = ad.Placement;
    j["revenue"] = ad.Revenue;
    return j.dump();
}

// Callers test this before building a debug message, so the JSON text is not produced when debug
// output is off. Lower levels are the more verbose ones, hence the <= comparison.
bool DebugOn(Common::TessikBase& owner) {
    return owner.Logger()->EnableLogLevel() <= Common::LogLevel::Debug;
}

/// A failure inside a subscriber never reaches the SDK.
template <class L, class... A>
void Raise(Common::TessikBase& owner, const L& list, const A&... args) {
    // The error callback comes first and the event arguments after it. Exceptions are delivered to
    // the callback as exception pointers and end up in the owner's log.
    list.InvokeEach(
        [&owner](std::exception_ptr error) {
            owner.Logger()->LogError("Ad notification handler failed: " +
                                     Engine::ExceptionText(error));
        },
        args...);
}

}  // namespace

// ------------------------------------------------------------------------ manager

MaxAdPlayerManager::MaxAdPlayerManager(std::string devKey, std::shared_ptr<M::IMediationSdk> sdk)
    : devKey(std::move(devKey)), sdk_(OrCurrent(std::move(sdk))) {}

// Both handlers capture this, so they have to leave the SDK's lists before the manager goes away.
// The ids are still 0 if Initialize never subscribed.
MaxAdPlayerManager::~MaxAdPlayerManager() {
    sdk_->OnSdkInitialized.Remove(initializedId_);
    sdk_->OnConsentDialogDismissed.Remove(consentId_);
}

// The subscribed_ flag makes repeated calls harmless: without it, a second call made before the
// SDK reports ready would add both handlers again and start the SDK twice. The handlers are added
// before InitializeSdk so that a notification raised during that call is not missed, and the key
// is set before the start that needs it.
Engine::Task<bool> MaxAdPlayerManager::Initialize() {
    if (!sdk_->IsInitialized() && !subscribed_) {
        subscribed_ = true;
        initializedId_ = sdk_->OnSdkInitialized.Add([this](const M::SdkConfiguration&) {
            Logger()->LogDebug("MAX SDK Initialized.");
            isInitialized = true;
        });
        consentId_ = sdk_->OnConsentDialogDismissed.Add(
            [this] { Logger()->LogDebug("MAX consent dialog dismissed."); });
        sdk_->SetSdkKey(devKey);
        sdk_->InitializeSdk();
    }
    // The result means that the start was requested, not that the SDK is ready. The facade depends
    // on the task being complete already: it marks itself initialised only from a finished task
    // with a true result.
    return Engine::Task<bool>::FromResult(true);
}

// ------------------------------------------------------------------------ rewarded

class MaxRewardedVideoPlayer::Listener final : public M::IAdListener {
public:
    // The constructor only stores the reference, which matters because the player creates its
    // listener while its own constructor is still running.
    explicit Listener(MaxRewardedVideoPlayer& p) : p_(p) {}
    void OnAdLoaded(const M::AdInfo& ad) override {
        if (DebugOn(p_)) p_.Logger()->LogDebug("Rewarded video loaded, ad info:" + UnitJson(ad));
        Raise(p_, p_.OnLoaded, ad.AdUnitIdentifier, ad.Placement);
    }
    // A failed load arrives with the unit id alone, so no placement can be passed on. The same
    // formatted text goes to the log and to the subscribers.
    void OnAdLoadFailed(const std::string& unit, const M::ErrorInfo& error) override {
        const std::string text = ErrorText(
            "Rewarded video load failed. ErrorCode:{0},Message:{1}, FailureInfo:{2}", error);
        p_.Logger()->LogError(text);
        Raise(p_, p_.OnLoadFailed, unit, text);
    }
    void OnAdDisplayFailed(const M::AdInfo& ad, const M::ErrorInfo& error) override {
        const std::string text = ErrorText(
            "Rewarded video show failed. ErrorCode:{0},Message:{1}, FailureInfo:{2}", error);
        p_.Logger()->LogError(text);
        Raise(p_, p_.OnShowFailed, ad.AdUnitIdentifier, text, ad.Placement);
    }
    void OnAdDisplayed(const M::AdInfo& ad) override {
        if (DebugOn(p_)) p_.Logger()->LogDebug("Rewarded shown, ad info:" + UnitJson(ad));
        Raise(p_, p_.OnShown, ad.AdUnitIdentifier, ad.Placement);
    }
    void OnAdClicked(const M::AdInfo& ad) override {
        if (DebugOn(p_)) p_.Logger()->LogDebug("Rewarded clicked, ad info:" + UnitJson(ad));
        Raise(p_, p_.OnClicked, ad.AdUnitIdentifier, ad.Placement);
    }
    // The SDK's "hidden" is the player's "closed" for rewarded ads; the interstitial listener
    // raises OnDismissed at the same point.
    void OnAdHidden(const M::AdInfo& ad) override {
        if (DebugOn(p_)) p_.Logger()->LogDebug("Rewarded hidden, ad info:" + UnitJson(ad));
        Raise(p_, p_.OnClosed, ad.AdUnitIdentifier, ad.Placement);
    }
    // Completion is derived from payment: this listener raises OnCompleted nowhere else, so an ad
    // that is shown and hidden without a revenue notification never counts as completed. The
    // revenue is narrowed to float for the event, which leaves about seven significant digits.
    void OnAdRevenuePaid(const M::AdInfo& ad) override {
        if (DebugOn(p_)) p_.Logger()->LogDebug("Rewarded revenue paid, ad info:" + UnitJson(ad));
        Raise(p_, p_.OnRevenuePaid, ad.AdUnitIdentifier, ad.NetworkName,
              static_cast<float>(ad.Revenue), ad.Placement);
        Raise(p_, p_.OnCompleted, ad.AdUnitIdentifier, ad.Placement);
    }

private:
    // A plain reference, because the player already owns the listener and a shared pointer back
    // would form a cycle. The player has to exist for as long as notifications can arrive.
    MaxRewardedVideoPlayer& p_;
};

MaxRewardedVideoPlayer::MaxRewardedVideoPlayer(std::shared_ptr<M::IMediationSdk> sdk)
    : sdk_(OrCurrent(std::move(sdk))), listener_(std::make_shared<Listener>(*this)) {
    // The subscription is by format, not by unit, so this one listener serves all rewarded units
    // and each event carries the unit id to tell them apart.
    sdk_->Subscribe(M::AdFormat::Rewarded, listener_);
}
// Returns without a result; the outcome arrives later as OnLoaded or OnLoadFailed.
void MaxRewardedVideoPlayer::RequestRewardedVideo(const std::string& adUnitId) {
    sdk_->LoadAd(M::AdFormat::Rewarded, adUnitId);
}
bool MaxRewardedVideoPlayer::HasRewardedVideo(const std::string& adUnitId) {
    return sdk_->IsAdReady(M::AdFormat::Rewarded, adUnitId);
}
// Does not check readiness itself. The facade asks HasRewardedVideo first and requests a load
// instead when the answer is false.
void MaxRewardedVideoPlayer::ShowRewardedVideo(const std::string& adUnitId,
                                               const std::string& placement) {
    sdk_->ShowAd(M::AdFormat::Rewarded, adUnitId, placement);
}

// ------------------------------------------------------------------------ interstitial

class MaxInterstitialVideoPlayer::Listener final : public M::IAdListener {
public:
    // Works like the rewarded listener, but its debug lines carry the network, placement and
    // revenue as well as the unit id.
    explicit Listener(MaxInterstitialVideoPlayer& p) : p_(p) {}
    void OnAdLoaded(const M::AdInfo& ad) override {
        if (DebugOn(p_))
            p_.Logger()->LogDebug("Interstitial video loaded, ad info:" + AdInfoJson(ad));
        Raise(p_, p_.OnLoaded, ad.AdUnitIdentifier, ad.Placement);
    }
    void OnAdLoadFailed(const std::string& unit, const M::ErrorInfo& error) override {
        const std::string text = ErrorText(
            "Interstitial video load failed. ErrorCode:{0},Message:{1}, FailureInfo:{2}", error);
        p_.Logger()->LogError(text);
        Raise(p_, p_.OnLoadFailed, unit, text);
    }
    void OnAdDisplayFailed(const M::AdInfo& ad, const M::ErrorInfo& error) override {
        // Formats directly instead of through ErrorText, since this message has a fourth slot,
        // {3}, for the placement.
        const std::string text = Engine::Format(
            "Interstitial video display failed. ErrorCode:{0},Message:{1}, FailureInfo:{2},"
            "Placement:{3}",
            std::string(M::ErrorCodeName(error.Code)), error.Message, error.AdLoadFailureInfo,
            ad.Placement);
        p_.Logger()->LogError(text);
        Raise(p_, p_.OnShowFailed, ad.AdUnitIdentifier, text, ad.Placement);
    }
    void OnAdDisplayed(const M::AdInfo& ad) override {
        if (DebugOn(p_))
            p_.Logger()->LogDebug("Interstitial video displayed, ad info:" + AdInfoJson(ad));
        Raise(p_, p_.OnShown, ad.AdUnitIdentifier, ad.Placement);
    }
    void OnAdClicked(const M::AdInfo& ad) override {
        if (DebugOn(p_))
            p_.Logger()->LogDebug("Interstitial video clicked, ad info:" + AdInfoJson(ad));
        Raise(p_, p_.OnClicked, ad.AdUnitIdentifier, ad.Placement);
    }
    // Raises OnDismissed, the event from which the facade sends its interstitial "closed"
    // analytics.
    void OnAdHidden(const M::AdInfo& ad) override {
        if (DebugOn(p_))
            p_.Logger()->LogDebug("Interstitial video hidden, ad info:" + AdInfoJson(ad));
        Raise(p_, p_.OnDismissed, ad.AdUnitIdentifier, ad.Placement);
    }
    // As with rewarded ads, the payment notification also stands for completion, and subscribers
    // see the revenue before the completion.
    void OnAdRevenuePaid(const M::AdInfo& ad) override {
        if (DebugOn(p_))
            p_.Logger()->LogDebug("Interstitial video revenue paid, ad info:" + AdInfoJson(ad));
        Raise(p_, p_.OnRevenuePaid, ad.AdUnitIdentifier, ad.NetworkName,
              static_cast<float>(ad.Revenue), ad.Placement);
        Raise(p_, p_.OnCompleted, ad.AdUnitIdentifier, ad.Placement);
    }

private:
    MaxInterstitialVideoPlayer& p_;
};

MaxInterstitialVideoPlayer::MaxInterstitialVideoPlayer(std::shared_ptr<M::IMediationSdk> sdk)
    : sdk_(OrCurrent(std::move(sdk))), listener_(std::make_shared<Listener>(*this)) {
    sdk_->Subscribe(M::AdFormat::Interstitial, listener_);
}
void MaxInterstitialVideoPlayer::RequestInterstitialVideo(const std::string& adUnitId) {
    sdk_->LoadAd(M::AdFormat::Interstitial, adUnitId);
}
bool MaxInterstitialVideoPlayer::HasInterstitialVideo(const std::string& adUnitId) {
    return sdk_->IsAdReady(M::AdFormat::Interstitial, adUnitId);
}
void MaxInterstitialVideoPlayer::ShowInterstitialVideo(const std::string& adUnitId,
                                                       const std::string& placement) {
    sdk_->ShowAd(M::AdFormat::Interstitial, adUnitId, placement);
}

// ------------------------------------------------------------------------ banner

class MaxBannerPlayer::Listener final : public M::IAdListener {
public:
    // Handles loading, clicks and revenue only; display and hide notifications fall through to the
    // bodies in the listener base class.
    explicit Listener(MaxBannerPlayer& p) : p_(p) {}
    void OnAdLoaded(const M::AdInfo& ad) override {
        if (DebugOn(p_)) p_.Logger()->LogDebug("Banner loaded, ad info:" + AdInfoJson(ad));
        Raise(p_, p_.OnLoaded, ad.AdUnitIdentifier, ad.Placement);
    }
    void OnAdLoadFailed(const std::string& unit, const M::ErrorInfo& error) override {
        const std::string text =
            ErrorText("Banner load failed. ErrorCode:{0},Message:{1}, FailureInfo:{2}", error);
        p_.Logger()->LogError(text);
        Raise(p_, p_.OnLoadFailed, unit, text);
    }
    void OnAdClicked(const M::AdInfo& ad) override {
        if (DebugOn(p_)) p_.Logger()->LogDebug("Banner clicked, ad info:" + AdInfoJson(ad));
        Raise(p_, p_.OnClicked, ad.AdUnitIdentifier, ad.Placement);
    }
    // Unlike the two video kinds, a banner payment does not raise a completion.
    void OnAdRevenuePaid(const M::AdInfo& ad) override {
        if (DebugOn(p_)) p_.Logger()->LogDebug("Banner revenue paid, ad info:" + AdInfoJson(ad));
        Raise(p_, p_.OnRevenuePaid, ad.AdUnitIdentifier, ad.NetworkName,
              static_cast<float>(ad.Revenue), ad.Placement);
    }

private:
    MaxBannerPlayer& p_;
};

MaxBannerPlayer::MaxBannerPlayer(std::shared_ptr<M::IMediationSdk> sdk)
    : sdk_(OrCurrent(std::move(sdk))), listener_(std::make_shared<Listener>(*this)) {
    sdk_->Subscribe(M::AdFormat::Banner, listener_);
}

// Maps by name rather than by a numeric cast. The switch has no default, so a compiler with switch
// warnings enabled can point out a newly added position that is not mapped.
M::BannerPosition MaxBannerPlayer::ToSdkPosition(BannerPosition position) {
    switch (position) {
        case BannerPosition::TopLeft:
            return M::BannerPosition::TopLeft;
        case BannerPosition::TopCenter:
            return M::BannerPosition::TopCenter;
        case BannerPosition::TopRight:
            return M::BannerPosition::TopRight;
        case BannerPosition::Centered:
            return M::BannerPosition::Centered;
        case BannerPosition::BottomLeft:
            return M::BannerPosition::BottomLeft;
        case BannerPosition::BottomCenter:
            return M::BannerPosition::BottomCenter;
        case BannerPosition::BottomRight:
            return M::BannerPosition::BottomRight;
    }
    // Reached only by a value outside the listed positions, for example an integer cast to the
    // enum.
    return M::BannerPosition::BottomCenter;
}

// Asks the SDK to create the banner at once; there is no separate show step as there is for the
// video kinds.
void MaxBannerPlayer::RequestBanner(const std::string& adUnitId, BannerPosition position) {
    sdk_->CreateBanner(adUnitId, ToSdkPosition(position));
}

// ------------------------------------------------------------------------ registration

Cloud::Varnel& VarnelMaxExtensions::UseMax(Cloud::Varnel& client, std::string devKey,
                                           std::shared_ptr<IAdPlayingStrategy> adPlayingStrategy) {
    using Common::IocContainer;
    // An implementation registered earlier wins, so a game can supply its own manager or player
    // before calling this. In that case devKey is left unused, as it goes only to a manager
    // created here. Constructing the players also subscribes them to the SDK.
    if (!IocContainer::Resolve<IAdPlayerManager>())
        IocContainer::RegisterInstance<IAdPlayerManager, MaxAdPlayerManager>(
            std::make_shared<MaxAdPlayerManager>(std::move(devKey)));
    if (!IocContainer::Resolve<IRewardedVideoPlayer>())
        IocContainer::RegisterInstance<IRewardedVideoPlayer, MaxRewardedVideoPlayer>(
            std::make_shared<MaxRewardedVideoPlayer>());
    if (!IocContainer::Resolve<IInterstitialVideoPlayer>())
        IocContainer::RegisterInstance<IInterstitialVideoPlayer, MaxInterstitialVideoPlayer>(
            std::make_shared<MaxInterstitialVideoPlayer>());
    if (!IocContainer::Resolve<IBannerPlayer>())
        IocContainer::RegisterInstance<IBannerPlayer, MaxBannerPlayer>(
            std::make_shared<MaxBannerPlayer>());
    // Must come after the registrations: the facade resolves the manager and the players from the
    // container, and without a manager it logs an error and gives up.
    VarnelAdPlayingExtensions::InitializeAdPlayerManager(client, std::move(adPlayingStrategy));
    return client;
}

}  // namespace Tessik::App::Ads
