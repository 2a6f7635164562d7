#pragma once
/// AdsButton: the button through which every rewarded ad of the game is requested. A click
/// (at most one per second) asks the owner (ShouldShowRv), checks that an ad is loaded (else
/// "OnFailedShowRewardedAd"), listens to the facade's rewarded shown / completed / closed
/// callbacks, announces "OnWillShowRewardedAd" and shows the ad; the button stays
/// non-interactive until a reward arrives. After the close it waits up to 10 s (real time) for
/// a late reward: with one, OnRewarded runs, the button takes input again and "OnRvRewarded" is
/// published. Every event carries the placement. Main thread only.

#include <functional>
#include <string>
#include <string_view>

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/Object.h"
#include "platform/Task.h"
#include "platform/UI/Button.h"

namespace Marrowby::Sdk {

class AdsButton : public Engine::Component {
public:
    static constexpr std::string_view TypeName = "Marrowby.Sdk.AdsButton";
    /// Seconds a reward may arrive after the close.
    static constexpr double kRewardWaitSeconds = 10;
    /// Template field: "placement".
    static void Reflect(Engine::TypeBuilder<AdsButton>& t);

    std::string placement;
    std::function<bool()> ShouldShowRv;
    std::function<void()> OnWillShowRv;
    std::function<void()> OnRvShow;
    std::function<void()> OnRewarded;

    /// What a click does (the click stream throttles before this).
    void OnClick();
    bool IsAdRewarded() const { return _isAdRewarded; }
    bool IsAttached() const { return _shownId != 0; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void Attach();
    void Detach();
    void OnClosed();
    static Engine::Task<void> WaitForReward(std::shared_ptr<AdsButton> self);

    Engine::Ref<Engine::UI::Button> _button;
    bool _isAdRewarded = false;
    int _shownId = 0, _completedId = 0, _closedId = 0;
};

}  // namespace Marrowby::Sdk
