#pragma once
/// SuccessPopup: closes a won normal level. Opened by the controller's finish flow (after the
/// player level was raised) with the controller as argument 0, it shows the level about to be
/// played, the score, the coins earned (granted at once: coins equal to the score) and the
/// level's stars. Its next and close buttons run one close flow: the popup stops taking input,
/// the earned stars fly to the controller's star bar ("Top/Stars/Triangle") while the popup
/// fades, then the stars are added, the controller moves on (EndLevel(true)), the interstitial
/// "int_nextlevel_show" is asked of ExtSystem (its rules decide whether one shows) and the popup
/// closes (1.5 s after the click).

#include <memory>
#include <string_view>
#include <vector>

#include "framework/Page/PageBase.h"
#include "platform/ComponentRegistry.h"
#include "platform/Object.h"
#include "platform/Task.h"
#include "platform/UI/Button.h"
#include "platform/UI/Image.h"
#include "platform/UI/Text.h"

namespace Game::BVB {

class BlockGameController;

class SuccessPopup : public OFramework::Page::PageBase {
public:
    static constexpr std::string_view TypeName = "Game.BVB.SuccessPopup";
    static constexpr std::string_view PagePath = "BVB/Prefabs/UI/SuccessPopup";
    static constexpr std::string_view StarsSound = "Common/Audios/stars_popup";
    static constexpr std::string_view InterstitialPlacement = "int_nextlevel_show";
    /// Where the stars fly, below the controller's object.
    static constexpr std::string_view StarTargetPath = "Top/Stars/Triangle";

    /// Template fields: "_levelText", "_scoreText1", "_scoreText2", "_coinText", "_nextButton",
    /// "_closeButton", "_starImages" (three images).
    static void Reflect(Engine::TypeBuilder<SuccessPopup>& t);
    /// Registers "Game.BVB.SuccessPopup" for templates. Safe to repeat.
    static void Register();

    /// The close flow of both buttons; calls after the first do nothing. Without a controller
    /// the popup only fades and closes.
    void OnCloseClick();
    /// True from the first click on.
    bool IsCloseFlowStarted() const { return _closeFlowStarted; }

    const std::vector<Engine::Ref<Engine::UI::Image>>& starImages() const { return _starImages; }

protected:
    /// args[0]: std::shared_ptr<BlockGameController>.
    void OnPageCreate(const OFramework::Event::Arguments& args) override;
    void OnPageAwake() override;

private:
    static Engine::Task<void> CloseFlow(std::weak_ptr<SuccessPopup> popup);
    void FlyStar(Engine::UI::Image& star, Engine::Vector3 target);

    Engine::Ref<Engine::UI::Text> _levelText;
    Engine::Ref<Engine::UI::Text> _scoreText1;
    Engine::Ref<Engine::UI::Text> _scoreText2;
    Engine::Ref<Engine::UI::Text> _coinText;
    Engine::Ref<Engine::UI::Button> _nextButton;
    Engine::Ref<Engine::UI::Button> _closeButton;
    std::vector<Engine::Ref<Engine::UI::Image>> _starImages;
    std::shared_ptr<BlockGameController> _controller;

    int _stars = 0;
    bool _closeFlowStarted = false;
};

}  // namespace Game::BVB
