/*
 * Shows the coin, cash and graph amounts and leads to the pages behind them through three buttons.
 * The amounts are read in OnPageCreate only, so they do not follow changes made while the page
 * stays open.
 */
#include "progression/Redeem/RedeemWindow.h"

#include <any>
#include <string>

#include "cloud/Varnel.h"
#include "framework/UI/UIExtensions.h"
#include "platform/TextFormat.h"
#include "progression/GameSystem/GameSystem.h"
#include "progression/GameUtils.h"
#include "progression/Redeem/RedeemDetailWindow.h"
#include "progression/UI/PageOpener.h"

namespace Game::Redeem {

void RedeemWindow::Reflect(Engine::TypeBuilder<RedeemWindow>& t) {
    t.Base<OFramework::Page::PageBase>()
        .Field("_coinText", &RedeemWindow::_coinText)
        .Field("_cashText", &RedeemWindow::_cashText)
        .Field("_graphText", &RedeemWindow::_graphText)
        .Field("_coinButton", &RedeemWindow::_coinButton)
        .Field("_cashButton", &RedeemWindow::_cashButton)
        .Field("_graphButton", &RedeemWindow::_graphButton);
}

void RedeemWindow::OnPageAwake() {
    // The click lambda copies path and args, since the parameters of attach are gone by the time
    // of a click. Copying the string_view is enough because the paths passed below are static
    // constants.
    auto attach = [this](const Engine::Ref<Engine::UI::Button>& ref, std::string_view path,
                         std::vector<std::any> args) {
        if (auto button = ref.Get())
            OFramework::UIExtensions::AddButtonClick(
                *button, [path, args] { OpenShippedPage(path, args); }, *this);
    };
    // The argument is the tab that RedeemDetailWindow reads at index 0: 1 opens coins, 0 opens
    // cash.
    attach(_coinButton, RedeemDetailWindow::PagePath, {std::any(1)});
    attach(_cashButton, RedeemDetailWindow::PagePath, {std::any(0)});
    attach(_graphButton, RedeemDetailWindow::GraphsPagePath, {});
}

void RedeemWindow::OnPageCreate(const OFramework::Event::Arguments&) {
    auto* game = GameSystem::Instance();
    if (auto text = _coinText.Get())
        text->SetText(GameUtils::ItemCountToString(3002, game ? game->GetItem(3002) : 0));
    if (auto text = _cashText.Get())
        text->SetText(GameUtils::ItemCountToString(3001, game ? game->GetItem(3001) : 0));
    if (auto text = _graphText.Get())
        text->SetText(Engine::Format("Graph:{0}/50", game ? game->GetGraphsCount() : 0));
    // The event is logged on each OnPageCreate, and its result is not waited for.
    Tessik::App::Cloud::Varnel::Application()->LogEvent(std::string(OpenEvent), {}).Forget();
    PopIn(gameObject());
}

}  // namespace Game::Redeem
