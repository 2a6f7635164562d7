#pragma once
/// ExtSystem: the game's ad placement rules, registered last of the game systems.
///
/// ShowInterstitialVideo(placement) asks the ad facade for an interstitial only once the player
/// level exceeds GlobalCfg::IntStartLevel, the cool-down since the last full-screen ad has
/// passed (strictly) and a uniform draw falls below GlobalCfg::IntRate. An interstitial
/// dismissed starts the IntCd cool-down and logs "af_purchase"; a rewarded ad closed starts the
/// RvCd cool-down; a rewarded ad completed logs "af_purchase". Owned cash crossing a whole
/// million logs "money_" + its amount text. "OnFailedShowRewardedAd" shows the toast
/// "rewarded_video_not_ready". Times are real seconds since start (unaffected by game speed);
/// nothing is persisted. Main thread only.

#include <string>
#include <string_view>

#include "framework/Event/EventArguments.h"
#include "framework/GameSystem/GameSystemBase.h"

namespace Game {

class ExtSystem : public Marrowby::GameSystemBase<ExtSystem> {
public:
    static constexpr std::string_view TypeName = "Game.ExtSystem";
    static constexpr const char* LastShowRateTimeKey = "lastShowRateTime";
    static constexpr int kCashId = 3001;

    ExtSystem() = default;
    ~ExtSystem() override;

    /// Shows an interstitial for `placement` when the rules allow; never fails.
    void ShowInterstitialVideo(const std::string& placement);

    float PreAdPlayTime() const { return _preAdPlayTime; }
    float AdPlayCd() const { return _adPlayCd; }

protected:
    void OnSystemInit() override;
    void OnSystemUnInit() override;

private:
    void OnFailedShowRewardedAd(const OFramework::Event::EventArguments& arguments);
    void OnItemUpdate(const OFramework::Event::EventArguments& arguments);
    void DetachAdCallbacks();
    static float Now();

    float _preAdPlayTime = 0;
    float _adPlayCd = 0;
    int _rvClosedId = 0, _rvCompletedId = 0, _intDismissedId = 0;
};

}  // namespace Game
