/*
 * Gates interstitials and turns ad and item events into logged events. The ad callbacks write
 * _preAdPlayTime and _adPlayCd, and ShowInterstitialVideo only reads them, so whichever
 * full-screen ad ended last sets the wait before the next interstitial. Event bus handlers last
 * from init to un-init, while the ad callbacks stay attached until the destructor or another init
 * removes them.
 */
#include "progression/Ads/ExtSystem.h"

#include "ads/AdTrace.h"
#include "ads/VarnelAdPlaying.h"
#include "cloud/Varnel.h"
#include "config/Tables/GlobalCfg.h"
#include "framework/Orrin.h"
#include "platform/Random.h"
#include "platform/Time.h"
#include "progression/Ads/EventDefine.h"
#include "progression/GameSystem/GameSystem.h"
#include "progression/GameUtils.h"
#include "progression/ToastPopup.h"

namespace Game {

namespace {

using Tessik::App::Ads::VarnelAdPlayingCallbacks;
using Tessik::App::Ads::VarnelAdPlayingExtensions;

// Fire and forget: the caller doesn't wait for the result.
void LogEvent(std::string name) {
    Tessik::App::Cloud::Varnel::Application()->LogEvent(std::move(name)).Forget();
}

}  // namespace

ExtSystem::~ExtSystem() {
    // The callbacks capture this, so they must be removed before the object is gone.
    DetachAdCallbacks();
}

float ExtSystem::Now() {
    return static_cast<float>(Engine::Time::realtimeSinceStartup());
}

void ExtSystem::OnSystemInit() {
    if (OFramework::Orrin::EventMgr()) {
        using Callback = OFramework::Orrin::SyncCallback;
        OFramework::Orrin::RegisterEvent(Marrowby::EventDefine::OnFailedShowRewardedAd,
                                         Callback::Bind(this, &ExtSystem::OnFailedShowRewardedAd),
                                         this);
        OFramework::Orrin::RegisterEvent("OnItemUpdate",
                                         Callback::Bind(this, &ExtSystem::OnItemUpdate), this);
    }
    // Attached once for the system's life; a second Init does not attach them twice.
    DetachAdCallbacks();
    _rvClosedId = VarnelAdPlayingCallbacks::OnRewardedVideoClosed().Add(
        [this](const std::string&, const std::string&) {
            // The wait counts from the close, so the time spent watching the ad is not part of it.
            _preAdPlayTime = Now();
            _adPlayCd = static_cast<float>(Cfg::GlobalCfg::RvCd());
        });
    _rvCompletedId = VarnelAdPlayingCallbacks::OnRewardedVideoCompleted().Add(
        [](const std::string&, const std::string&) { LogEvent("af_purchase"); });
    _intDismissedId = VarnelAdPlayingCallbacks::OnInterstitialVideoDismissed().Add(
        [this](const std::string&, const std::string&) {
            LogEvent("af_purchase");
            _preAdPlayTime = Now();
            _adPlayCd = static_cast<float>(Cfg::GlobalCfg::IntCd());
        });
}

void ExtSystem::OnSystemUnInit() {
    // Handlers were registered with this as their owner, so one call drops them together.
    if (OFramework::Orrin::EventMgr()) OFramework::Orrin::UnregisterAllEvents(this);
}

void ExtSystem::DetachAdCallbacks() {
    VarnelAdPlayingCallbacks::OnRewardedVideoClosed().Remove(_rvClosedId);
    VarnelAdPlayingCallbacks::OnRewardedVideoCompleted().Remove(_rvCompletedId);
    VarnelAdPlayingCallbacks::OnInterstitialVideoDismissed().Remove(_intDismissedId);
    // Zero is also the initial value, so a repeated detach no longer holds the old ids.
    _rvClosedId = _rvCompletedId = _intDismissedId = 0;
}

void ExtSystem::ShowInterstitialVideo(const std::string& placement) {
    // Each decision is traced, so a run's stream shows why an interstitial did not come.
    auto refuse = [&placement](std::string_view why) {
        Tessik::App::Ads::AdTrace::Emit("interstitial", "ask", placement, {}, why);
    };
    auto* game = GameSystem::Instance();
    const int level = game ? game->Level() : 0;
    // The start level itself is still refused: with 5 configured, level 5 gets none and level 6
    // may. Without a game system the level counts as 0.
    if (Cfg::GlobalCfg::IntStartLevel() >= level) return refuse("level");
    // Both values start at 0, so before the first ad ends there is no wait to sit out.
    if (!(_adPlayCd < Now() - _preAdPlayTime)) return refuse("cooldown");
    if (!(Engine::Random::Value() < Cfg::GlobalCfg::IntRate())) return refuse("chance");
    refuse("asked");
    VarnelAdPlayingExtensions::ShowInterstitialVideo(*Tessik::App::Cloud::Varnel::Application(),
                                                     placement);
}

void ExtSystem::OnFailedShowRewardedAd(const OFramework::Event::EventArguments&) {
    ToastPopup::Show("rewarded_video_not_ready");
}

void ExtSystem::OnItemUpdate(const OFramework::Event::EventArguments& arguments) {
    if (arguments.Get<int>(0) != kCashId) return;
    const long long before = arguments.Get<long long>(1);
    const long long after = arguments.Get<long long>(2);
    constexpr long long kMillion = 1'000'000;
    // Compares whole millions: 2,900,000 to 3,100,000 goes from 2 to 3 and logs 3,000,000. A fall
    // across the boundary logs too, and a jump over several millions logs once, with the final
    // one.
    if (before / kMillion == after / kMillion) return;
    LogEvent("money_" + GameUtils::ItemCountToString(kCashId, (after / kMillion) * kMillion));
}

}  // namespace Game
