#pragma once
/// RedeemWindow: the cash-out overview (coins, cash, "Graph:n/50") with buttons to the redeem
/// page's coin or cash tab and to the graphs page. No screen of the game opens it; opening it
/// logs "page_cashout".

#include <string_view>

#include "framework/Page/PageBase.h"
#include "platform/ComponentRegistry.h"
#include "platform/Object.h"
#include "platform/UI/Button.h"
#include "platform/UI/Text.h"

namespace Game::Redeem {

class RedeemWindow : public OFramework::Page::PageBase {
public:
    static constexpr std::string_view TypeName = "Game.Redeem.RedeemWindow";
    static constexpr std::string_view PagePath = "Redeem/Prefabs/UI/RedeemWindow";
    static constexpr std::string_view OpenEvent = "page_cashout";

    /// Template fields: "_coinText", "_cashText", "_graphText", "_coinButton", "_cashButton",
    /// "_graphButton".
    static void Reflect(Engine::TypeBuilder<RedeemWindow>& t);

    Engine::Ref<Engine::UI::Text> _coinText;
    Engine::Ref<Engine::UI::Text> _cashText;
    Engine::Ref<Engine::UI::Text> _graphText;
    Engine::Ref<Engine::UI::Button> _coinButton;
    Engine::Ref<Engine::UI::Button> _cashButton;
    Engine::Ref<Engine::UI::Button> _graphButton;

protected:
    void OnPageAwake() override;
    void OnPageCreate(const OFramework::Event::Arguments& args) override;
};

}  // namespace Game::Redeem
