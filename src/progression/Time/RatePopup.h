#pragma once
/// The rate prompt: five stars, a rate button and a close button. Choosing five stars (or
/// pressing rate with five chosen) opens the store page and remembers that the player rated;
/// any other choice only closes the prompt when rate is pressed.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Page/PageBase.h"
#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/Object.h"
#include "platform/Task.h"
#include "platform/UI/Button.h"
#include "platform/UI/Image.h"

namespace Marrowby {

/// One star of the prompt. Its button (on its own object unless `_button` names another) runs
/// OnStarClick with the star, one click per 0.25 s.
class RateStar : public Engine::Component {
public:
    static constexpr std::string_view TypeName = "Marrowby.RateStar";

    Engine::Ref<Engine::UI::Image> starImg;
    Engine::Ref<Engine::UI::Button> _button;
    std::function<void(RateStar&)> OnStarClick;

    static void Reflect(Engine::TypeBuilder<RateStar>& t);

protected:
    void Awake() override;
};

class RatePopup : public OFramework::Page::PageBase {
public:
    static constexpr std::string_view TypeName = "Marrowby.RatePopup";
    static constexpr std::string_view PagePath = "Common/Prefabs/UI/RatePopup";
    /// Stored under "lastShowRateTime" once the player rated with five stars.
    static constexpr const char* kLastShowRateTimeKey = "lastShowRateTime";
    static constexpr int kRatedForever = 2147483647;
    static constexpr int kStarCount = 5;
    /// Fade of one star, and the pause before the next star.
    static constexpr float kStarFadeSeconds = 0.25f;
    static constexpr float kStarStepSeconds = 0.1f;
    /// The close button appears after this delay, fading in over kCloseFadeSeconds.
    static constexpr float kCloseDelaySeconds = 2;
    static constexpr float kCloseFadeSeconds = 1;

    Engine::Ref<Engine::UI::Button> closeBtn;
    Engine::Ref<Engine::UI::Button> rateBtn;
    std::vector<Engine::Ref<RateStar>> rateStarList;
    int preSelectCount = 0;
    int currentSelectCount = kStarCount;
    bool _isRated = false;

    /// "market://details?id=" + the package identifier.
    static std::string StoreUrl();

    /// Chooses `star` (its position in rateStarList + 1 stars); five stars rate at once once
    /// the stars have been shown.
    void OnStarClicked(RateStar& star);
    /// Rates with the current choice and closes the prompt.
    void RateAction();

    /// Registers "Marrowby.RatePopup" and "Marrowby.RateStar" for templates. Safe to repeat.
    static void Register();
    static void Reflect(Engine::TypeBuilder<RatePopup>& t);

protected:
    void OnPageAwake() override;
    void OnPageCreate(const OFramework::Event::Arguments& args) override;
    void OnPageClose() override;

private:
    /// Walks the stars from preSelectCount towards the end the choice moved to, fading each to
    /// its new state. True when it ran to its end (not closed, not overtaken by a newer walk).
    static Engine::Task<bool> ShowStars(std::shared_ptr<RatePopup> popup, unsigned walk);
    static Engine::Task<void> StarAction(std::shared_ptr<RatePopup> popup, unsigned walk);
    unsigned StartWalk() { return ++_walk; }

    unsigned _walk = 0;
};

}  // namespace Marrowby
