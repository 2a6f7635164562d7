#pragma once
/// Puts a full-screen ad in front of the player. The simulated SDK hands each shown ad to the
/// presenter; without one it plays the ad on a timer that nobody sees.

#include <functional>
#include <string>

#include "sdk/mediation/IMediationSdk.h"

namespace Sdk::Mediation {

struct AdPresentation {
    AdFormat format = AdFormat::Interstitial;
    std::string networkName;
    std::string placement;
    /// Seconds the ad plays.
    double duration = 15;
    /// Seconds until the viewer may close it.
    double closableAfter = 5;
};

class IAdPresenter {
public:
    virtual ~IAdPresenter() = default;
    /// Shows the ad. `onClicked` runs when the viewer taps the ad, `onClosed` once when it is
    /// gone (closed by the viewer, or by itself when nobody watches). Both on the main thread.
    virtual void Present(const AdPresentation& ad, std::function<void()> onClicked,
                         std::function<void()> onClosed) = 0;
    /// True when a person watches (clicks then come from the viewer, not from chance).
    virtual bool IsWatched() const = 0;
};

}  // namespace Sdk::Mediation
