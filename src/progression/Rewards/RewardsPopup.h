#pragma once
/// RewardsPopup: the one popup that pays out level, lucky-round, bonus-level and puzzle
/// rewards. It lists the rewards (lines beyond the template's count are granted but not
/// shown), shows the title picture of its title index and a strip of multiplier slots with a
/// sweeping pointer (RewardsTurntable). The first three popups of the player's life offer the
/// multiplier for free, every later one for a rewarded ad ("rewards_multiple_count" counts
/// them). Taking it multiplies every reward by the slot under the pointer and closes the popup
/// a second later; the close button asks ExtSystem for the interstitial "int_no_money_show".
/// However it closes, the rewards are granted to GameSystem on close, each rounded up.
/// Analytics: "rv_reward_multiple_window" per popup, "rv_reward_multiple_click" per press of
/// the ad button. Main thread only.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Page/PageBase.h"
#include "platform/ComponentRegistry.h"
#include "platform/Object.h"
#include "platform/Task.h"
#include "progression/GameSystem/Reward.h"

namespace Engine {
class GameObject;
namespace UI {
class Button;
class Text;
}  // namespace UI
}  // namespace Engine
namespace Marrowby::Sdk {
class AdsButton;
}

namespace Game {

class RewardItem;
class RewardsTurntable;

class RewardsPopup : public OFramework::Page::PageBase {
public:
    static constexpr std::string_view TypeName = "Game.RewardsPopup";
    static constexpr std::string_view PagePath = "Common/Prefabs/UI/RewardsPopup";
    static constexpr std::string_view Sound = "Common/Audios/reward_popup";
    static constexpr std::string_view CountKey = "rewards_multiple_count";
    static constexpr std::string_view WindowEvent = "rv_reward_multiple_window";
    static constexpr std::string_view ClickEvent = "rv_reward_multiple_click";
    static constexpr std::string_view NoMoneyPlacement = "int_no_money_show";
    /// Popups that offer the free multiplier, counted over the player's life.
    static constexpr int FreePopups = 3;
    static constexpr float AutoCloseSeconds = 1;

    /// How the popup was left, for the headless driver's stream.
    enum class Outcome { Open, Claimed, Free, Ad };

    /// Template fields: "_turntable", "_closeButton", "_rewardButton", "_freeButton",
    /// "_closeText", "_titleTextImages", "_cashMultipleText1", "_cashMultipleText2",
    /// "_multipleText1" … "_multipleText4", "_lineHeight".
    static void Reflect(Engine::TypeBuilder<RewardsPopup>& t);
    /// Registers the popup, its turntable and its reward lines for templates. Safe to repeat.
    static void Register();

    /// Opens the popup with `rewards` and completes once it has closed and the rewards are
    /// granted. `multipleArguments` replaces the slots' percents when it has as many as the
    /// strip. A popup that cannot be opened grants the rewards unmultiplied (error logged).
    static Engine::Task<void> ShowRewards(std::vector<Reward> rewards, std::string placement,
                                          int titleIndex,
                                          std::optional<std::vector<int>> multipleArguments);
    static Engine::Task<void> ShowReward(Reward reward, std::string placement, int titleIndex,
                                         std::optional<std::vector<int>> multipleArguments);

    /// The free button's action (throttled by its click stream).
    void OnFreeClick();
    /// The close button's action.
    void OnCloseClick();
    /// Multiplies by the slot under the pointer and closes a second later.
    void OnRewardedVideo();

    const std::vector<Reward>& rewards() const { return _rewards; }
    bool IsMultiple() const { return _isMultiple; }
    int TitleIndex() const { return _titleIndex; }
    Outcome outcome() const { return _outcome; }
    const std::string& placement() const { return _placement; }
    RewardsTurntable* turntable() const;
    std::shared_ptr<Engine::UI::Button> freeButton() const;
    std::shared_ptr<Marrowby::Sdk::AdsButton> rewardButton() const;
    std::shared_ptr<Engine::UI::Button> closeButton() const;
    const std::vector<Engine::Ref<RewardItem>>& rewardItems() const { return _rewardItems; }

protected:
    /// args[0]: std::vector<Reward>; args[1]: the title index (int).
    void OnPageCreate(const OFramework::Event::Arguments& args) override;
    void OnPageAwake() override;
    void OnPageClose() override;

private:
    void ShowRewardsUI();
    void ShowMultipleRewards();
    void OnMultiple(float multiple);
    void ShowTitle(int index);
    static Engine::Task<void> CloseLater(std::weak_ptr<RewardsPopup> popup);

    Engine::Ref<RewardsTurntable> _turntable;
    Engine::Ref<Engine::UI::Button> _closeButton;
    Engine::Ref<Marrowby::Sdk::AdsButton> _rewardButton;
    Engine::Ref<Engine::UI::Button> _freeButton;
    Engine::Ref<Engine::UI::Text> _closeText;
    std::vector<Engine::Ref<Engine::GameObject>> _titleTextImages;
    Engine::Ref<Engine::UI::Text> _cashMultipleText1, _cashMultipleText2;
    Engine::Ref<Engine::UI::Text> _multipleText1, _multipleText2, _multipleText3, _multipleText4;
    /// Vertical distance between shown reward lines, which are centred on their parent.
    float _lineHeight = 110;

    std::vector<Engine::Ref<RewardItem>> _rewardItems;
    std::vector<Reward> _rewards;
    bool _isMultiple = false;
    bool _granted = true;
    int _titleIndex = 0;
    std::string _placement;
    Outcome _outcome = Outcome::Open;
};

}  // namespace Game
