/*
 * Keeps one selection, a tab and a tier, and redraws the page from it. The toggle listeners write
 * _tab or _class and call OnSelectChanged, which looks the pair up with TierOf, fills the texts
 * and stores the target item and amount. OnRedeemClick compares that stored target with what the
 * player owns and shows a toast. OnPageCreate selects the tab its opener asked for, then fills in
 * the owned amounts and the graph progress, which do not depend on the selection.
 */
#include "progression/Redeem/RedeemDetailWindow.h"

#include <string>

#include "config/Tables/GameLevelCfg.h"
#include "framework/Orrin.h"
#include "framework/UI/UIExtensions.h"
#include "platform/TextFormat.h"
#include "platform/UI/Layout.h"
#include "platform/UI/RectTransform.h"
#include "progression/GameSystem/GameSystem.h"
#include "progression/GameUtils.h"
#include "progression/Redeem/RedeemTiers.h"
#include "progression/ToastPopup.h"
#include "progression/UI/PageOpener.h"

namespace Game::Redeem {

namespace {

constexpr int kCashId = 3001;
constexpr int kCoinId = 3002;

int Owned(int id) {
    auto* game = GameSystem::Instance();
    return game ? game->GetItem(id) : 0;
}

void SetText(const Engine::Ref<Engine::UI::Text>& ref, const std::string& value) {
    if (auto text = ref.Get()) text->SetText(value);
}

int SpecialLevelCount() {
    int n = 0;
    if (auto levels = OFramework::Orrin::GetCfg<Cfg::GameLevelCfg>())
        for (const auto& row : levels->EntryList()) n += row.IsSpecial() ? 1 : 0;
    return n;
}

}  // namespace

void RedeemDetailWindow::Reflect(Engine::TypeBuilder<RedeemDetailWindow>& t) {
    t.Base<OFramework::Page::PageBase>()
        .Field("_cashTabToggle", &RedeemDetailWindow::_cashTabToggle)
        .Field("_coinTabToggle", &RedeemDetailWindow::_coinTabToggle)
        .Field("_currentCashText", &RedeemDetailWindow::_currentCashText)
        .Field("_currentCoinsText", &RedeemDetailWindow::_currentCoinsText)
        .Field("_classToggles", &RedeemDetailWindow::_classToggles)
        .Field("_classTextList", &RedeemDetailWindow::_classTextList)
        .Field("_cashTextList", &RedeemDetailWindow::_cashTextList)
        .Field("_costTextList", &RedeemDetailWindow::_costTextList)
        .Field("_costIconImgs", &RedeemDetailWindow::_costIconImgs)
        .Field("_cashIcon", &RedeemDetailWindow::_cashIcon)
        .Field("_coinIcon", &RedeemDetailWindow::_coinIcon)
        .Field("_graphs", &RedeemDetailWindow::_graphs)
        .Field("_graphsProgress", &RedeemDetailWindow::_graphsProgress)
        .Field("_graphsText", &RedeemDetailWindow::_graphsText)
        .Field("_graphsDescriptionText", &RedeemDetailWindow::_graphsDescriptionText)
        .Field("_amazonButton", &RedeemDetailWindow::_amazonButton)
        .Field("_paypalButton", &RedeemDetailWindow::_paypalButton)
        .Field("_goButton", &RedeemDetailWindow::_goButton);
}

void RedeemDetailWindow::AttachToggle(const Engine::Ref<Engine::UI::Toggle>& ref,
                                      std::function<void(RedeemDetailWindow&, bool)> handler) {
    auto toggle = ref.Get();
    if (!toggle) return;
    std::weak_ptr<RedeemDetailWindow> weak = self<RedeemDetailWindow>();
    // The lambda checks IsDestroyed as well as the weak pointer, because a destroyed page can
    // still be held by a shared pointer elsewhere.
    const int id = toggle->onValueChanged().AddListener([weak, handler](bool on) {
        if (auto page = weak.lock(); page && !page->IsDestroyed()) handler(*page, on);
    });
    // Each id is stored with its toggle, so OnPageDestroy can remove exactly the listeners added
    // here.
    _listeners.emplace_back(ref, id);
    // The listener reports later changes only; this call picks up a toggle that the template
    // already has on.
    handler(*this, toggle->isOn());
}

void RedeemDetailWindow::OnPageAwake() {
    AttachToggle(_cashTabToggle, [](RedeemDetailWindow& page, bool on) {
        // Changing tabs can notify both toggles, one with false and one with true. Only the one
        // switched on may select, or the cash toggle going off could put _tab back to cash after
        // coins was chosen.
        if (!on) return;
        page._tab = kCashTab;
        page.OnSelectChanged();
    });
    AttachToggle(_coinTabToggle, [](RedeemDetailWindow& page, bool on) {
        if (!on) return;
        page._tab = kCoinTab;
        page.OnSelectChanged();
    });
    for (size_t i = 0; i < _classToggles.size(); ++i) {
        // A toggle's position in _classToggles is its tier, so the template has to list them in
        // the order of the rows in kRedeemTiers.
        const int tier = static_cast<int>(i);
        AttachToggle(_classToggles[i], [tier](RedeemDetailWindow& page, bool on) {
            if (!on) return;
            page._class = tier;
            page.OnSelectChanged();
        });
    }
    std::weak_ptr<RedeemDetailWindow> weak = self<RedeemDetailWindow>();
    // Takes a member function pointer, so both cash-out buttons can share one handler. A button
    // the template leaves empty is skipped.
    auto attach = [this, weak](const Engine::Ref<Engine::UI::Button>& ref,
                               void (RedeemDetailWindow::*handler)()) {
        if (auto button = ref.Get())
            OFramework::UIExtensions::AddButtonClick(
                *button,
                [weak, handler] {
                    if (auto page = weak.lock(); page && !page->IsDestroyed()) ((*page).*handler)();
                },
                *this);
    };
    attach(_amazonButton, &RedeemDetailWindow::OnRedeemClick);
    attach(_paypalButton, &RedeemDetailWindow::OnRedeemClick);
    attach(_goButton, &RedeemDetailWindow::OnGoClick);
}

void RedeemDetailWindow::OnPageDestroy() {
    for (auto& [ref, id] : _listeners)
        if (auto toggle = ref.Get()) toggle->onValueChanged().RemoveListener(id);
    _listeners.clear();
}

void RedeemDetailWindow::OnPageCreate(const OFramework::Event::Arguments& args) {
    const int tab = args.Get<int>(0) == 0 ? kCashTab : kCoinTab;
    if (auto toggle = (tab == kCashTab ? _cashTabToggle : _coinTabToggle).Get())
        toggle->SetIsOn(true);
    if (!_classToggles.empty())
        if (auto toggle = _classToggles.front().Get()) toggle->SetIsOn(true);
    // A toggle that was on already notified nobody; the page still shows what was asked for.
    if (_tab != tab || _class != 0) {
        // This also covers a missing toggle: with coins asked for and no coin toggle set, a new
        // page still has _tab at 0 here. If the listeners have already selected the right pair,
        // the refresh is not repeated.
        _tab = tab;
        _class = 0;
        OnSelectChanged();
    }

    SetText(_currentCashText, GameUtils::ItemCountToString(kCashId, Owned(kCashId)));
    SetText(_currentCoinsText, GameUtils::ItemCountToString(kCoinId, Owned(kCoinId)));
    RebuildLayout();

    const int specials = SpecialLevelCount();
    auto* game = GameSystem::Instance();
    const int owned = game ? game->GetGraphsCount() : 0;
    // The cast forces a float division, so 12 of 48 fills 0.25 and not 0. Without special levels
    // the fill is 0, which avoids dividing by zero.
    if (auto fill = _graphsProgress.Get())
        fill->SetFillAmount(specials > 0 ? static_cast<float>(owned) / specials : 0.0f);
    SetText(_graphsDescriptionText, "Unlock all " + std::to_string(specials) + " Graphs");
    SetText(_graphsText, Engine::Format("{0}/", owned) + std::to_string(specials));
}

void RedeemDetailWindow::OnSelectChanged() {
    const auto& selected = TierOf(_tab, _class);
    _targetItemId = selected.itemId;
    // Each label shows its own tier. The kTierCount bound matters because TierOf clamps: a fourth
    // label would otherwise repeat the third tier.
    for (size_t i = 0; i < _classTextList.size() && i < kTierCount; ++i)
        SetText(_classTextList[i], std::string(TierOf(_tab, static_cast<int>(i)).label));
    for (auto& ref : _costIconImgs)
        if (auto icon = ref.Get()) icon->SetSprite(_tab == kCashTab ? _cashIcon : _coinIcon);
    // Unlike the tier labels above, every text in these two lists gets the value of the one
    // selected tier.
    for (auto& ref : _cashTextList) SetText(ref, std::string(selected.moneyText));
    for (auto& ref : _costTextList) SetText(ref, std::string(selected.costText));
    _targetItemCount = selected.targetCount;
    // Visibility depends on the owned amounts alone, not on the tab: 100,000 units of item 3001 or
    // 10,000,000 of item 3002 show the section on both.
    if (auto graphs = _graphs.Get())
        graphs->SetActive(ShowsGraphsSection(Owned(kCashId), Owned(kCoinId)));
    RebuildLayout();
}

// New texts can change the size of their elements, so the layout is recomputed at once.
void RedeemDetailWindow::RebuildLayout() {
    if (auto rect = Engine::RectTransform::Find(gameObject()))
        Engine::UI::LayoutRebuilder::ForceRebuildImmediate(*rect);
}

void RedeemDetailWindow::OnRedeemClick() {
    // The owned amount is read at the click, so units gained while the page is open count,
    // although the amount texts are written only in OnPageCreate.
    const auto toast = RedeemToastFor(_tab, Owned(_targetItemId), _targetItemCount);
    ToastPopup::Show(toast.key, toast.args);
}

void RedeemDetailWindow::OnGoClick() {
    OpenShippedPage(GraphsPagePath);
}

}  // namespace Game::Redeem
