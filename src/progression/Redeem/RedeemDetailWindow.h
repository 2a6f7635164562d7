#pragma once
/// RedeemDetailWindow: progress towards the cash-out goals. Two tabs (cash, coins) of three
/// tiers each; the page shows the selected tier's value and cost, the player's amounts and the
/// graph collection, and answers both cash-out buttons with a toast naming what is missing. It
/// never pays anything out. Opened with one argument, the tab (0 cash, anything else coins).

#include <memory>
#include <string_view>
#include <vector>

#include "framework/Page/PageBase.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/Sprite.h"
#include "platform/UI/Button.h"
#include "platform/UI/Image.h"
#include "platform/UI/Text.h"
#include "platform/UI/Toggle.h"

namespace Game::Redeem {

class RedeemDetailWindow : public OFramework::Page::PageBase {
public:
    static constexpr std::string_view TypeName = "Game.Redeem.RedeemDetailWindow";
    static constexpr std::string_view PagePath = "Redeem/Prefabs/UI/RedeemDetailWindow";
    static constexpr std::string_view GraphsPagePath = "BVB/Prefabs/UI/GraphsWindow";

    static void Reflect(Engine::TypeBuilder<RedeemDetailWindow>& t);

    int Tab() const { return _tab; }
    int Class() const { return _class; }
    int TargetItemId() const { return _targetItemId; }
    int TargetItemCount() const { return _targetItemCount; }

    /// Refreshes the tier texts, icons and the graphs section for the current tab and tier.
    void OnSelectChanged();
    /// Either cash-out button: the toast of what is still missing.
    void OnRedeemClick();
    void OnGoClick();

    Engine::Ref<Engine::UI::Toggle> _cashTabToggle;
    Engine::Ref<Engine::UI::Toggle> _coinTabToggle;
    Engine::Ref<Engine::UI::Text> _currentCashText;
    Engine::Ref<Engine::UI::Text> _currentCoinsText;
    std::vector<Engine::Ref<Engine::UI::Toggle>> _classToggles;
    std::vector<Engine::Ref<Engine::UI::Text>> _classTextList;
    std::vector<Engine::Ref<Engine::UI::Text>> _cashTextList;
    std::vector<Engine::Ref<Engine::UI::Text>> _costTextList;
    std::vector<Engine::Ref<Engine::UI::Image>> _costIconImgs;
    std::shared_ptr<Engine::Sprite> _cashIcon;
    std::shared_ptr<Engine::Sprite> _coinIcon;
    Engine::Ref<Engine::GameObject> _graphs;
    Engine::Ref<Engine::UI::Image> _graphsProgress;
    Engine::Ref<Engine::UI::Text> _graphsText;
    Engine::Ref<Engine::UI::Text> _graphsDescriptionText;
    Engine::Ref<Engine::UI::Button> _amazonButton;
    Engine::Ref<Engine::UI::Button> _paypalButton;
    Engine::Ref<Engine::UI::Button> _goButton;

protected:
    void OnPageAwake() override;
    void OnPageCreate(const OFramework::Event::Arguments& args) override;
    void OnPageDestroy() override;

private:
    /// Runs `handler` on every change of `toggle` and once now, with its state at this moment.
    void AttachToggle(const Engine::Ref<Engine::UI::Toggle>& toggle,
                      std::function<void(RedeemDetailWindow&, bool)> handler);
    void RebuildLayout();

    int _tab = 0;
    int _class = 0;
    int _targetItemId = 3001;
    int _targetItemCount = 0;
    std::vector<std::pair<Engine::Ref<Engine::UI::Toggle>, int>> _listeners;
};

}  // namespace Game::Redeem
