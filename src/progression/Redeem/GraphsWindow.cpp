/*
 * Fills a recycling grid with one card for each special level. OnPageAwake collects the special
 * ids from the level table, sorts them once into _specialEntries and hands the grid their number;
 * the grid then asks OnGetItem for cards by index into that list. Ownership is read again from the
 * game system whenever a card is filled, so its picture and mask can change while its place does
 * not.
 */
#include "progression/Redeem/GraphsWindow.h"

#include <algorithm>
#include <string>

#include "config/Tables/GameLevelCfg.h"
#include "framework/Orrin.h"
#include "framework/UI/UIExtensions.h"
#include "platform/GameObject.h"
#include "platform/Transform.h"
#include "platform/UI/Image.h"
#include "progression/GameSystem/GameSystem.h"
#include "progression/ToastPopup.h"

namespace Game {

namespace {

bool Owned(int id) {
    auto* game = GameSystem::Instance();
    return game && game->IsGraphExist(id);
}

int SpecialCount() {
    int n = 0;
    if (auto levels = OFramework::Orrin::GetCfg<Cfg::GameLevelCfg>())
        for (const auto& row : levels->EntryList()) n += row.IsSpecial() ? 1 : 0;
    return n;
}

}  // namespace

void GraphsWindow::Reflect(Engine::TypeBuilder<GraphsWindow>& t) {
    t.Base<OFramework::Page::PageBase>()
        .Field("listView", &GraphsWindow::listView)
        .Field("_atlas", &GraphsWindow::_atlas)
        .Field("_countText", &GraphsWindow::_countText)
        .Field("_redeemButton", &GraphsWindow::_redeemButton);
}

std::vector<int> GraphsWindow::SortOwnedFirst(std::vector<int> ids,
                                              const std::function<bool(int)>& owned) {
    // Equal ownership falls back to the id: with 4 and 9 owned, {9, 2, 4, 1} becomes {4, 9, 1, 2}.
    // The answers of `owned` must not change during the sort, or the comparison stops being a
    // consistent ordering.
    std::sort(ids.begin(), ids.end(), [&](int a, int b) {
        const bool oa = owned(a), ob = owned(b);
        return oa != ob ? oa : a < b;
    });
    return ids;
}

void GraphsWindow::OnPageAwake() {
    std::vector<int> ids;
    if (auto levels = OFramework::Orrin::GetCfg<Cfg::GameLevelCfg>())
        for (const auto& row : levels->EntryList())
            if (row.IsSpecial()) ids.push_back(row.Id());
    _specialEntries = SortOwnedFirst(std::move(ids), Owned);
    if (auto view = listView.Get()) {
        // The callback holds the page weakly, so it does not keep the page alive by itself; once
        // the page is gone it returns null instead of a card.
        std::weak_ptr<GraphsWindow> weak = self<GraphsWindow>();
        view->InitGridView(static_cast<int>(_specialEntries.size()),
                           [weak](Engine::UI::LoopGridView& v, int index, int, int) {
                               auto page = weak.lock();
                               return page ? page->OnGetItem(v, index) : nullptr;
                           });
    }
    if (auto button = _redeemButton.Get())
        OFramework::UIExtensions::AddButtonClick(
            *button, [] { ToastPopup::Show("unlock_graphics_toast"); }, *this);
}

// The left number comes from the game system, the right one from the level table.
void GraphsWindow::OnPageCreate(const OFramework::Event::Arguments&) {
    auto* game = GameSystem::Instance();
    if (auto text = _countText.Get())
        text->SetText(std::to_string(game ? game->GetGraphsCount() : 0) + "/" +
                      std::to_string(SpecialCount()));
}

Engine::UI::LoopGridViewItem* GraphsWindow::OnGetItem(Engine::UI::LoopGridView& view, int index) {
    if (index < 0 || index >= static_cast<int>(_specialEntries.size())) return nullptr;
    auto* item = view.NewListViewItem(ItemTemplate);
    if (!item) return nullptr;
    const int id = _specialEntries[static_cast<size_t>(index)];
    const bool owned = Owned(id);
    auto levels = OFramework::Orrin::GetCfg<Cfg::GameLevelCfg>();
    const auto* row = levels ? levels->FindEntry(id) : nullptr;
    auto& root = item->gameObject().transform();
    if (auto* icon = root.Find("Icon"); icon && row && _atlas)
        if (auto image = icon->gameObject().GetComponent<Engine::UI::Image>())
            image->SetSprite(_atlas->GetSprite(owned ? row->Icon() : row->IconGray()));
    // Set for both states, because a recycled card may still have the mask of the level it showed
    // before.
    if (auto* mask = root.Find("Mask")) mask->gameObject().SetActive(!owned);
    return item;
}

}  // namespace Game
