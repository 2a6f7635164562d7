#pragma once
/// The operations the app's ad players need from an ad mediation SDK, so that the simulated
/// service here can be replaced by a vendor's SDK on a phone.
///
/// Everything runs on the main thread: operations answer at once, notifications arrive later
/// (never inside the call that caused them), each delivered to the listeners of its ad format
/// in subscription order. Listeners are held weakly; one that is gone is skipped.

#include <memory>
#include <string>
#include <string_view>

#include "platform/Signal.h"

namespace Sdk::Mediation {

enum class AdFormat { Rewarded = 0, Interstitial = 1, Banner = 2 };

/// Why a load or a display failed. The names are printed in the players' error texts.
enum class ErrorCode {
    Unspecified = 0,
    NoFill = 1,
    AdLoadFailed = 2,
    NetworkError = 3,
    NetworkTimeout = 4,
    NoNetwork = 5,
    AdNotReady = 6,
    FullscreenAdAlreadyShowing = 7,
};
std::string_view ErrorCodeName(ErrorCode code);

/// What the SDK tells about one ad.
struct AdInfo {
    std::string AdUnitIdentifier;
    AdFormat Format = AdFormat::Rewarded;
    std::string NetworkName;
    /// The placement given when the ad was shown; empty before.
    std::string Placement;
    /// Revenue in US dollars for this impression; 0 before the impression.
    double Revenue = 0;
};

struct ErrorInfo {
    ErrorCode Code = ErrorCode::Unspecified;
    std::string Message;
    /// The waterfall's account of a failed load: which networks were tried and what each said.
    std::string AdLoadFailureInfo;
};

struct SdkConfiguration {
    bool IsSuccessfullyInitialized = false;
    std::string CountryCode;
};

/// Banner positions of the SDK, numbered 0 to 8.
enum class BannerPosition {
    TopLeft = 0,
    TopCenter = 1,
    TopRight = 2,
    Centered = 3,
    CenterLeft = 4,
    CenterRight = 5,
    BottomLeft = 6,
    BottomCenter = 7,
    BottomRight = 8,
};

/// Receives the notifications of one ad format. Every member has an empty default.
class IAdListener {
public:
    virtual ~IAdListener() = default;
    virtual void OnAdLoaded(const AdInfo&) {}
    virtual void OnAdLoadFailed(const std::string& /*adUnitId*/, const ErrorInfo&) {}
    virtual void OnAdDisplayFailed(const AdInfo&, const ErrorInfo&) {}
    virtual void OnAdDisplayed(const AdInfo&) {}
    virtual void OnAdClicked(const AdInfo&) {}
    virtual void OnAdHidden(const AdInfo&) {}
    virtual void OnAdRevenuePaid(const AdInfo&) {}
};

class IMediationSdk {
public:
    virtual ~IMediationSdk() = default;

    virtual void SetSdkKey(std::string sdkKey) = 0;
    /// Starts the SDK; OnSdkInitialized follows. Later calls do nothing.
    virtual void InitializeSdk() = 0;
    virtual bool IsInitialized() const = 0;

    virtual void Subscribe(AdFormat format, std::weak_ptr<IAdListener> listener) = 0;

    virtual void LoadAd(AdFormat format, const std::string& adUnitId) = 0;
    virtual bool IsAdReady(AdFormat format, const std::string& adUnitId) const = 0;
    /// Shows the ready ad of the unit; without one the display fails (a notification).
    virtual void ShowAd(AdFormat format, const std::string& adUnitId,
                        const std::string& placement) = 0;
    /// Creates (and loads) a banner of the unit at the position.
    virtual void CreateBanner(const std::string& adUnitId, BannerPosition position) = 0;

    Engine::Signal<const SdkConfiguration&> OnSdkInitialized;
    Engine::Signal<> OnConsentDialogDismissed;
};

/// The SDK the app's players use: the one set here, else a simulated one with default settings,
/// made on first use.
std::shared_ptr<IMediationSdk> CurrentSdk();
void SetCurrentSdk(std::shared_ptr<IMediationSdk> sdk);

}  // namespace Sdk::Mediation
