/*
 * Shows the puzzle collection: one line per puzzle and a set of bubbles opened by watching ads.
 * PuzzlesPage creates the lines and collects the bubbles when it awakes, then OnPageCreate gives
 * each bubble an id from PuzzleSystem. From there the parts update themselves: a bubble takes the
 * id OpenBubble returns, and a line follows its puzzle's owned units through a subscription.
 * Clicking a line either redeems it or opens its details.
 */
#include "progression/Puzzle/PuzzlesPage.h"

#include <exception>
#include <string>

#include "framework/Orrin.h"
#include "framework/PDebug.h"
#include "framework/UI/UIExtensions.h"
#include "platform/Transform.h"
#include "progression/Ads/AdsButton.h"
#include "progression/Puzzle/PuzzleFormat.h"
#include "progression/Puzzle/PuzzleSystem.h"
#include "progression/ToastPopup.h"
#include "progression/UI/PageOpener.h"

namespace Game::Puzzle {

// ---- PageBubble -------------------------------------------------------------------------------

void PageBubble::Reflect(Engine::TypeBuilder<PageBubble>& t) {
    t.Field("icon", &PageBubble::icon)
        .Field("purplePiece", &PageBubble::purplePiece)
        .Field("atlas", &PageBubble::atlas)
        .Field("pieceSprite", &PageBubble::pieceSprite);
}

void PageBubble::Awake() {
    auto ads = GetComponent<Marrowby::Sdk::AdsButton>();
    if (!ads) return;
    if (ads->placement.empty()) ads->placement = std::string(AdPlacement);
    // The button's callback can come after the bubble was destroyed, so it holds the bubble weakly
    // and checks before use.
    std::weak_ptr<PageBubble> weak = self<PageBubble>();
    ads->OnRewarded = [weak] {
        if (auto bubble = weak.lock(); bubble && !bubble->IsDestroyed()) bubble->OnAdRewarded();
    };
}

void PageBubble::SetId(int id) {
    // Stored before anything can throw, so the next ad opens this id even if its picture could not
    // be set.
    _id = id;
    try {
        auto image = icon.Get();
        if (image) {
            // Ids of 0 or below stand for a mystery bubble, which shows the plain piece sprite and
            // hides the purple piece.
            if (id <= 0) {
                image->SetSprite(pieceSprite);
            } else {
                auto* system = PuzzleSystem::Instance();
                auto* puzzle = system ? system->GetPuzzle(id) : nullptr;
                const auto* row = puzzle ? puzzle->CfgEntry() : nullptr;
                // Jumps to the catch below: the error is logged, and the purple piece and the pop
                // are left untouched.
                if (!row) throw std::runtime_error("no such puzzle");
                image->SetSprite(atlas ? atlas->GetSprite(row->Img()) : nullptr);
            }
        }
        if (auto piece = purplePiece.Get()) piece->SetActive(id > 0);
        // Stops a pop still running, so that two tweens do not scale the same transform.
        if (_pop) _pop->Kill();
        transform().SetLocalScale({0, 0, 1});
        _pop = Engine::Tween::Scale(transform(), 1.0f, PopSeconds)->SetEase(Engine::Ease::OutBack);
    } catch (const std::exception& e) {
        OFramework::PDebug::LogError("SetBubbleId Error _id = {0} : {1}", id,
                                     std::string(e.what()));
    }
}

void PageBubble::OnAdRewarded() {
    // One call opens the current bubble and names its successor. SetId then shows that puzzle, or
    // a mystery bubble for 0, and plays the pop again.
    if (auto* system = PuzzleSystem::Instance()) SetId(system->OpenBubble(_id));
}

// ---- PuzzleItem -------------------------------------------------------------------------------

void PuzzleItem::Reflect(Engine::TypeBuilder<PuzzleItem>& t) {
    t.Field("nameText", &PuzzleItem::nameText)
        .Field("countText", &PuzzleItem::countText)
        .Field("iconImg", &PuzzleItem::iconImg)
        .Field("progress", &PuzzleItem::progress)
        .Field("atlas", &PuzzleItem::atlas)
        .Field("button", &PuzzleItem::button)
        .Field("progress1", &PuzzleItem::progress1)
        .Field("progress2", &PuzzleItem::progress2);
}

void PuzzleItem::Start() {
    if (auto b = button.Get()) {
        Engine::Ref<PuzzleItem> self(this->self<PuzzleItem>());
        OFramework::UIExtensions::AddButtonClick(
            *b,
            [self] {
                if (auto item = self.Get()) item->OnClick();
            },
            *this);
    }
}

void PuzzleItem::OnDestroy() {
    // The puzzle's data belongs to PuzzleSystem and can outlive this line, so the observer has to
    // be removed here.
    if (auto s = std::exchange(_subscription, nullptr)) s->Dispose();
}

void PuzzleItem::SetData(PuzzleData* data) {
    // A line given another puzzle must drop the old subscription first, or counts from both
    // puzzles would reach it.
    if (auto s = std::exchange(_subscription, nullptr)) s->Dispose();
    _id = data ? data->Id() : 0;
    // Set before subscribing: Subscribe delivers the current count at once, and OnCount needs the
    // row for its target. The pointer is borrowed from the PuzzleData, which must outlive its use
    // here.
    _row = data ? data->CfgEntry() : nullptr;
    if (!data || !_row) return;
    if (auto text = nameText.Get()) text->SetText(_row->Name());
    if (auto image = iconImg.Get(); image && atlas) image->SetSprite(atlas->GetSprite(_row->Img()));
    Engine::Ref<PuzzleItem> self(this->self<PuzzleItem>());
    _subscription = data->_count.Subscribe([self](const int& count) {
        if (auto item = self.Get()) item->OnCount(count);
    });
}

// Runs on subscribing and on every later change. With a target of 100, 45 units read "4.5/10" and
// fill 0.45 of the bar; from 100 units on the line is redeemable.
void PuzzleItem::OnCount(int count) {
    const int target = _row ? _row->TargetCount() : 0;
    if (auto text = countText.Get()) text->SetText(CountText(count, target));
    if (auto bar = progress.Get()) {
        bar->SetFillAmount(target > 0 ? static_cast<float>(count) / static_cast<float>(target) : 0);
        _isRedeemable = count >= target;
        bar->SetSprite(_isRedeemable ? progress1 : progress2);
    } else {
        // The flag decides what a click does, so it is kept up to date even without a progress
        // bar.
        _isRedeemable = count >= target;
    }
}

void PuzzleItem::OnClick() {
    if (_isRedeemable) {
        // SendReward lowers the owned units, which comes back through the subscription to OnCount
        // and refreshes the flag. With 130 of 100 units the first click redeems and the next one,
        // at 30, opens the details.
        if (auto* system = PuzzleSystem::Instance()) system->SendReward(_id);
        return;
    }
    auto table = OFramework::Orrin::GetCfg<Cfg::PuzzleCfg>();
    // The row itself is passed on, which spares PuzzleDetailPopup a second lookup.
    if (auto row = table ? table->GetEntryByKey(_id) : nullptr)
        OpenShippedPage(DetailPopupPath, {std::any(row)});
}

// ---- PuzzlesPage ------------------------------------------------------------------------------

void PuzzlesPage::Reflect(Engine::TypeBuilder<PuzzlesPage>& t) {
    t.Base<OFramework::Page::PageBase>()
        .Field("itemsContainer", &PuzzlesPage::itemsContainer)
        .Field("prefab", &PuzzlesPage::prefab)
        .Field("rulesButton", &PuzzlesPage::rulesButton)
        .Field("addressButton", &PuzzlesPage::addressButton);
}

void PuzzlesPage::OnPageAwake() {
    auto* system = PuzzleSystem::Instance();
    auto container = itemsContainer.Get();
    if (system && container && prefab) {
        for (auto* puzzle : system->Puzzles()) {
            auto line = prefab->Instantiate(&container->transform());
            auto item = line ? line->GetComponent<PuzzleItem>() : nullptr;
            if (!item) continue;
            item->SetData(puzzle);
            _items.emplace_back(item);
        }
    }
    // OnPageCreate hands out ids by position in this list, so it must be filled first.
    for (auto& bubble : gameObject().GetComponentsInChildren<PageBubble>(true))
        _bubbles.emplace_back(bubble);
    if (auto b = rulesButton.Get())
        OFramework::UIExtensions::AddButtonClick(
            *b, [] { OpenShippedPage(RulesPopupPath); }, *this);
    if (auto b = addressButton.Get())
        OFramework::UIExtensions::AddButtonClick(
            *b, [] { ToastPopup::Show("puzzle_have_not_redeem"); }, *this);
}

void PuzzlesPage::OnPageCreate(const OFramework::Event::Arguments&) {
    auto* system = PuzzleSystem::Instance();
    // GetBubbleIds is more than a query: it can reserve new bubbles and save them.
    const std::vector<int> ids = system ? system->GetBubbleIds() : std::vector<int>{};
    // Bubbles beyond the returned ids become mystery bubbles: with two ids and four bubbles, the
    // last two get 0. Without a system all of them do.
    for (size_t k = 0; k < _bubbles.size(); ++k)
        if (auto bubble = _bubbles[k].Get()) bubble->SetId(k < ids.size() ? ids[k] : 0);
}

}  // namespace Game::Puzzle
