/*
 * Fills the puzzle popups and keeps the play screen's button picture changing. The reward and
 * detail popups take their data from the arguments they are opened with, look up the PuzzleCfg row
 * and write name, picture and amounts into whichever template fields are set. The mystery popup
 * instead waits for its ad button and passes the finished ad on to PuzzleSystem. The button
 * gathers its picture names once, then loads the atlas and draws from those names each time it is
 * enabled.
 */
#include "progression/Puzzle/PuzzlePopups.h"

#include <string>

#include "config/Tables/LocalCfg.h"
#include "framework/Orrin.h"
#include "platform/Assets.h"
#include "platform/Random.h"
#include "platform/Time.h"
#include "progression/Puzzle/PuzzleFormat.h"
#include "progression/Puzzle/PuzzleSystem.h"
#include "progression/UI/PageOpener.h"

namespace Game::Puzzle {

void RewardPuzzlePopup::Reflect(Engine::TypeBuilder<RewardPuzzlePopup>& t) {
    t.Base<OFramework::Page::PageBase>()
        .Field("nameText", &RewardPuzzlePopup::nameText)
        .Field("iconImg", &RewardPuzzlePopup::iconImg)
        .Field("atlas", &RewardPuzzlePopup::atlas)
        .Field("countText", &RewardPuzzlePopup::countText)
        .Field("effect", &RewardPuzzlePopup::effect);
}

void RewardPuzzlePopup::OnPageCreate(const OFramework::Event::Arguments& args) {
    const int id = args.Get<int>(0);
    const int units = args.Get<int>(1);
    auto table = OFramework::Orrin::GetCfg<Cfg::PuzzleCfg>();
    // Only name and picture depend on the row: for an unknown id they stay as the template has
    // them, while count, effect and pop-in still follow.
    if (const auto* row = table ? table->FindEntry(id) : nullptr) {
        if (auto text = nameText.Get()) text->SetText(row->Name());
        if (auto image = iconImg.Get(); image && atlas)
            image->SetSprite(atlas->GetSprite(row->Img()));
    }
    if (auto text = countText.Get())
        text->SetText(Cfg::LocalCfg::GetText("puzzle_count", {std::any(UnitsToString(units))}));
    if (auto fx = effect.Get()) fx->SetActive(true);
    PopIn(gameObject());
}

void RewardPuzzlePopup::OnPopupPause() {
    if (auto fx = effect.Get()) fx->SetActive(false);
}

void PuzzleDetailPopup::Reflect(Engine::TypeBuilder<PuzzleDetailPopup>& t) {
    t.Base<OFramework::Page::PageBase>()
        .Field("iconImg", &PuzzleDetailPopup::iconImg)
        .Field("atlas", &PuzzleDetailPopup::atlas)
        .Field("desText", &PuzzleDetailPopup::desText);
}

void PuzzleDetailPopup::OnPageCreate(const OFramework::Event::Arguments& args) {
    using Row = std::shared_ptr<const Cfg::PuzzleCfgEntry>;
    // any_cast matches the stored type exactly, so only a shared_ptr to a const row is taken here.
    // Any other argument leaves `row` null and is read as an id below.
    Row row;
    if (args.Count() > 0)
        if (const auto* given = std::any_cast<Row>(&args.args[0])) row = *given;
    if (!row) {
        // A puzzle id serves as well (the headless picture passes one).
        auto table = OFramework::Orrin::GetCfg<Cfg::PuzzleCfg>();
        row = table ? table->GetEntryByKey(args.Get<int>(0)) : nullptr;
    }
    if (!row) return;
    if (auto image = iconImg.Get(); image && atlas) image->SetSprite(atlas->GetSprite(row->Img()));
    // TargetCount is in tenths of a piece, so a target of 100 is shown as 10; the integer division
    // drops a remainder, and 105 would also show 10.
    if (auto text = desText.Get())
        text->SetText(Cfg::LocalCfg::GetText(
            "puzzle_detail_des", {std::any(row->TargetCount() / 10), std::any(row->Name())}));
    PopIn(gameObject());
}

void PuzzleRulesPopup::Reflect(Engine::TypeBuilder<PuzzleRulesPopup>& t) {
    t.Base<OFramework::Page::PageBase>().Field("feedbackText", &PuzzleRulesPopup::feedbackText);
}

void PuzzleRulesPopup::OnPageStart() {
    if (auto text = feedbackText.Get())
        text->SetText(Cfg::LocalCfg::GetText("puzzle_rules_feedback", {std::any(std::string())}));
}

void PuzzleRulesPopup::OnPageCreate(const OFramework::Event::Arguments&) {
    PopIn(gameObject());
}

void MisteryBubblePopup::Reflect(Engine::TypeBuilder<MisteryBubblePopup>& t) {
    t.Base<OFramework::Page::PageBase>().Field("adButton", &MisteryBubblePopup::adButton);
}

void MisteryBubblePopup::OnPageAwake() {
    auto ads = adButton.Get();
    if (!ads) return;
    // A placement already set on the button wins; the default only fills an empty one.
    if (ads->placement.empty()) ads->placement = std::string(AdPlacement);
    // The ad may finish after the popup is gone. The weak pointer and the IsDestroyed check turn
    // such a late callback into a no-op, and the popup is not kept alive by its own button.
    std::weak_ptr<MisteryBubblePopup> weak = self<MisteryBubblePopup>();
    ads->OnRewarded = [weak] {
        if (auto popup = weak.lock(); popup && !popup->IsDestroyed()) popup->OnAdRewarded();
    };
}

void MisteryBubblePopup::OnPageCreate(const OFramework::Event::Arguments&) {
    PopIn(gameObject());
}

void MisteryBubblePopup::OnAdRewarded() {
    // OpenMysteryBubble shows the pieces itself, so its result is not needed here. The popup
    // closes even when there is no system.
    if (auto* system = PuzzleSystem::Instance()) system->OpenMysteryBubble();
    Close();
}

void PuzzleButton::Reflect(Engine::TypeBuilder<PuzzleButton>& t) {
    t.Field("icon", &PuzzleButton::icon);
}

void PuzzleButton::Awake() {
    if (auto table = OFramework::Orrin::GetCfg<Cfg::PuzzleCfg>())
        for (const auto& row : table->EntryList())
            if (row.IsShowable()) _images.push_back(row.Img());
}

void PuzzleButton::OnEnable() {
    // Without a showable puzzle the template's picture stays and the atlas is not needed.
    if (_images.empty()) return;
    _atlas = Engine::Assets::Load<Engine::SpriteAtlas>(AtlasPath);
    // Starting from zero gives the picture drawn now its full ChangeSeconds, whatever was left
    // from the last time the button was shown.
    _elapsed = 0;
    ShowRandom();
}

void PuzzleButton::Update() {
    _elapsed += static_cast<float>(Engine::Time::deltaTime());
    if (_elapsed < ChangeSeconds) return;
    // Subtracting keeps the overshoot, so the pace does not drift: a change at 2.03 s starts the
    // next wait at 0.03 s.
    _elapsed -= ChangeSeconds;
    ShowRandom();
}

void PuzzleButton::ShowRandom() {
    auto image = icon.Get();
    if (!image || !_atlas || _images.empty()) return;
    // The upper bound is exclusive: three names give 0 to 2. The draw does not look at the current
    // picture, so the same one can come up twice running.
    const int pick = Engine::Random::Range(0, static_cast<int>(_images.size()));
    image->SetSprite(_atlas->GetSprite(_images[static_cast<size_t>(pick)]));
}

}  // namespace Game::Puzzle
