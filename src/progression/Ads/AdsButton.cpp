/*
 * Drives a button that plays a rewarded video and hands out the reward. A click passes an optional
 * condition and an availability check, then attaches handlers to the shared ad callbacks and asks
 * for the video. Completion only sets a flag; closing starts a coroutine that waits a limited time
 * for that flag, pays out if it is set and detaches the handlers.
 */
#include "progression/Ads/AdsButton.h"

#include <any>

#include "ads/VarnelAdPlaying.h"
#include "cloud/Varnel.h"
#include "framework/Orrin.h"
#include "framework/UI/UIExtensions.h"
#include "platform/Debug.h"
#include "platform/GameObject.h"
#include "platform/PlayerLoop.h"
#include "platform/Time.h"
#include "progression/Ads/EventDefine.h"

namespace Marrowby::Sdk {

namespace {

using Tessik::App::Ads::VarnelAdPlayingCallbacks;
using Tessik::App::Ads::VarnelAdPlayingExtensions;

void Publish(const char* key, const std::string& placement) {
    // Without an event manager the event is dropped. The placement travels as a std::string in
    // std::any, so receivers must cast to exactly that type.
    if (OFramework::Orrin::EventMgr()) OFramework::Orrin::PublishEvent(key, {std::any(placement)});
}

}  // namespace

void AdsButton::Reflect(Engine::TypeBuilder<AdsButton>& t) {
    t.Field("placement", &AdsButton::placement);
}

void AdsButton::Awake() {
    _button = GetComponent<Engine::UI::Button>();
    auto button = _button.Get();
    // Without a button on the same object the component stays idle.
    if (!button) return;
    std::weak_ptr<AdsButton> weak = self<AdsButton>();
    OFramework::UIExtensions::AddButtonClick(
        *button,
        [weak] {
            if (auto me = weak.lock(); me && !me->IsDestroyed()) me->OnClick();
        },
        *this, OFramework::UIExtensions::kAdClickSeconds);
}

void AdsButton::OnDestroy() {
    // The callback lists are shared and outlive this button, so its handlers have to be taken out.
    Detach();
}

void AdsButton::OnClick() {
    // The condition is optional; if it throws a standard exception, that counts as a no and the
    // click ends.
    if (ShouldShowRv) {
        bool show = false;
        try {
            show = ShouldShowRv();
        } catch (const std::exception& e) {
            Engine::Debug::LogWarning(std::string("AdsButton: ShouldShowRv failed: ") + e.what());
        }
        if (!show) return;
    }
    auto& app = *Tessik::App::Cloud::Varnel::Application();
    // Tested before Attach, so a click without an available video registers no handlers.
    if (!VarnelAdPlayingExtensions::HasRewardedVideo(app, placement)) {
        Publish(EventDefine::OnFailedShowRewardedAd, placement);
        return;
    }
    // Attached before the show call, so that callbacks raised during that call are not missed.
    Attach();
    if (OnWillShowRv) OnWillShowRv();
    Publish(EventDefine::OnWillShowRewardedAd, placement);
    if (VarnelAdPlayingExtensions::ShowRewardedVideo(app, placement)) {
        // Blocks further presses only once the show was accepted; after a refusal the button stays
        // usable.
        if (auto button = _button.Get()) button->SetInteractable(false);
    }
}

void AdsButton::Attach() {
    // One set of handlers at a time, however often the button was pressed.
    Detach();
    std::weak_ptr<AdsButton> weak = self<AdsButton>();
    _shownId = VarnelAdPlayingCallbacks::OnRewardedVideoShown().Add(
        [weak](const std::string&, const std::string&) {
            if (auto me = weak.lock(); me && !me->IsDestroyed() && me->OnRvShow) me->OnRvShow();
        });
    _completedId = VarnelAdPlayingCallbacks::OnRewardedVideoCompleted().Add(
        [weak](const std::string&, const std::string&) {
            // No reward is given here: completion may come before or after closing, and the flag
            // lets WaitForReward deal with both orders.
            if (auto me = weak.lock()) me->_isAdRewarded = true;
        });
    _closedId = VarnelAdPlayingCallbacks::OnRewardedVideoClosed().Add(
        [weak](const std::string&, const std::string&) {
            if (auto me = weak.lock(); me && !me->IsDestroyed()) me->OnClosed();
        });
}

void AdsButton::Detach() {
    VarnelAdPlayingCallbacks::OnRewardedVideoShown().Remove(_shownId);
    VarnelAdPlayingCallbacks::OnRewardedVideoCompleted().Remove(_completedId);
    VarnelAdPlayingCallbacks::OnRewardedVideoClosed().Remove(_closedId);
    _shownId = _completedId = _closedId = 0;
}

void AdsButton::OnClosed() {
    Publish(EventDefine::OnRvClosed, placement);
    // The shared pointer passed in keeps this object's memory valid while the coroutine is
    // suspended.
    WaitForReward(self<AdsButton>()).Forget();
}

Engine::Task<void> AdsButton::WaitForReward(std::shared_ptr<AdsButton> self) {
    // Real time, so a paused or slowed game does not stretch the limit. If the video closes at 100
    // s, a completion at 103 s still pays, and without one the wait ends at 110 s.
    const double since = Engine::Time::realtimeSinceStartup();
    const auto token = self->GetCancellationTokenOnDestroy();
    // The flag is tested once per frame; the wait ends with the reward or after 10 s.
    while (!self->_isAdRewarded &&
           Engine::Time::realtimeSinceStartup() - since < kRewardWaitSeconds) {
        co_await Engine::NextFrame(Engine::PlayerLoopTiming::Update, token);
    }
    // If completion came first, the loop is skipped and the reward is paid without waiting a
    // frame.
    if (self->_isAdRewarded) {
        if (self->OnRewarded) self->OnRewarded();
        if (auto button = self->_button.Get()) button->SetInteractable(true);
        // Cleared so that the next video has to earn its own reward. The event follows the payout,
        // so its receivers see the reward already handled.
        self->_isAdRewarded = false;
        Publish(EventDefine::OnRvRewarded, self->placement);
    }
    // Not earlier: during the wait the completion handler is what sets the flag.
    self->Detach();
}

}  // namespace Marrowby::Sdk
