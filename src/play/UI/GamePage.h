#pragma once
/// GamePage: the play screen. It holds the play field (the nested block game content with its
/// controller) and a top bar with the player's cash, coins and collected graphs, the money,
/// stars, puzzle, graph, redeem and settings buttons, the current ball skin's icon and a looping
/// hint on the money button.
///
/// The counters follow the event bus ("OnItemUpdate", "OnSkinInUse", "OnGraphAdd",
/// "OnLevelFinished"), registered with the page as target and removed when it is destroyed. An
/// organic install sees no puzzle, graph or redeem button, and its money buttons open the shop
/// instead of the redeem screen. A screen whose template is not shipped is not opened: a warning
/// says so.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Event/EventArguments.h"
#include "framework/Page/PageBase.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/Task.h"
#include "platform/Tween.h"
#include "platform/UI/Button.h"
#include "platform/UI/Image.h"
#include "platform/UI/Text.h"

namespace Game::BVB {

class GamePage : public OFramework::Page::PageBase {
public:
    static constexpr std::string_view TypeName = "Game.BVB.GamePage";
    static constexpr std::string_view PagePath = "BVB/Prefabs/UI/GamePage";

    static constexpr std::string_view SettingsPagePath = "Common/Prefabs/UI/SettingsWindow";
    static constexpr std::string_view ShopPagePath = "Common/Prefabs/UI/ShopWindow";
    static constexpr std::string_view RedeemPagePath = "Redeem/Prefabs/UI/RedeemDetailWindow";
    static constexpr std::string_view GraphsPagePath = "BVB/Prefabs/UI/GraphsWindow";
    static constexpr std::string_view PuzzlesPagePath = "Puzzle/Prefabs/PuzzlesPage";
    /// Preference (int): 1 once the money or redeem screen was opened from this page.
    static constexpr std::string_view ShowedRedeemPageKey = "is_showed_redeem_page";
    /// The click hint shows from this player level on.
    static constexpr int ClickAniFromLevel = 3;

    /// Template fields: "_cashText", "_coinText", "_graphText", "_settingsButton",
    /// "_coinButton", "_starsButton", "_cashButton", "_puzzleButton", "_graphButton",
    /// "_redeemButton", "_reflectBallImg", "_clickAni" (an object, pulsing while shown).
    static void Reflect(Engine::TypeBuilder<GamePage>& t);
    /// Registers "Game.BVB.GamePage" for templates. Safe to repeat.
    static void Register();

    // ---- Refreshers ------------------------------------------------------------------------

    void SetCashText();
    void SetCoinText();
    /// Collected graphs "/" the number of special levels.
    void SetGraphText();
    /// Loads the icon of the skin in use into _reflectBallImg (if it is still in use then).
    void SetUIBallSkin();
    /// Shows the click hint while the money screen was never opened and the level is past 2.
    void TryShowClickAni();

    // ---- Button handlers -------------------------------------------------------------------

    void OnSettingsClick();
    void OnCoinClick();
    void OnCashClick();
    void OnStarsClick();
    void OnPuzzleClick();
    void OnGraphClick();
    void OnRedeemClick();

    /// Whether the hint is showing.
    bool IsClickAniShown() const;

    /// Opens `pagePath`; a template missing from the assets is logged as an error by the page
    /// manager and opens nothing.
    static void OpenPage(std::string_view pagePath, std::vector<std::any> objects = {});

protected:
    void OnPageAwake() override;
    void OnPageDestroy() override;

private:
    void OnItemUpdate(const OFramework::Event::EventArguments& arguments);
    void OnSkinInUse(const OFramework::Event::EventArguments& arguments);
    void OnGraphAdd(const OFramework::Event::EventArguments& arguments);
    void OnLevelFinished(const OFramework::Event::EventArguments& arguments);

    void AttachButton(const Engine::Ref<Engine::UI::Button>& button, void (GamePage::*handler)());
    /// Money buttons: the shop for organic installs, else the redeem screen on `tab`.
    void OpenMoneyPage(int tab);
    void MarkRedeemPageShowed();
    void SetClickAniShown(bool shown);
    static Engine::Task<void> LoadBallSkin(std::weak_ptr<GamePage> page, int skinId,
                                           std::string iconPath);

    Engine::Ref<Engine::UI::Text> _cashText;
    Engine::Ref<Engine::UI::Text> _coinText;
    Engine::Ref<Engine::UI::Text> _graphText;
    Engine::Ref<Engine::UI::Button> _settingsButton;
    Engine::Ref<Engine::UI::Button> _coinButton;
    Engine::Ref<Engine::UI::Button> _starsButton;
    Engine::Ref<Engine::UI::Button> _cashButton;
    Engine::Ref<Engine::UI::Button> _puzzleButton;
    Engine::Ref<Engine::UI::Button> _graphButton;
    Engine::Ref<Engine::UI::Button> _redeemButton;
    Engine::Ref<Engine::UI::Image> _reflectBallImg;
    Engine::Ref<Engine::GameObject> _clickAni;

    Engine::Tween::Ptr _clickAniPulse;
};

}  // namespace Game::BVB
