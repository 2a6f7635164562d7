/*
 * Drives the top bar of the play screen: counters, ball skin icon, buttons and the pulsing click
 * hint. OnPageAwake fills the displays from GameSystem and the config tables, then subscribes to
 * events whose handlers rerun the matching refresher instead of adding up changes, so a repeated
 * event cannot make a figure drift. Clicks pass through AttachButton to handlers that open other
 * pages or show a toast. Opening the money or redeem screen stores a preference that
 * TryShowClickAni reads, so the hint stays off from then on.
 */
#include "play/UI/GamePage.h"

#include <utility>

#include "config/Tables/BallSkinCfg.h"
#include "config/Tables/GameLevelCfg.h"
#include "framework/Orrin.h"
#include "framework/PDebug.h"
#include "framework/UI/UIExtensions.h"
#include "platform/PlayerPrefs.h"
#include "platform/Sprite.h"
#include "platform/TextFormat.h"
#include "platform/Transform.h"
#include "progression/GameSystem/GameSystem.h"
#include "progression/GameUtils.h"
#include "progression/ToastPopup.h"

namespace Game::BVB {

namespace {

// These ids must match both the item store and the first argument of "OnItemUpdate", or a counter
// stops following its item.
constexpr int kCashId = 3001;
constexpr int kCoinId = 3002;

// A text the template leaves unset is skipped, so the refreshers need no check of their own.
void SetText(const Engine::Ref<Engine::UI::Text>& text, const std::string& value) {
    if (auto t = text.Get()) t->SetText(value);
}

void SetShown(const Engine::Ref<Engine::UI::Button>& button, bool shown) {
    if (auto b = button.Get()) b->gameObject().SetActive(shown);
}

}  // namespace

void GamePage::Register() {
    if (Engine::ComponentRegistry::Find<GamePage>()) return;
    Engine::ComponentRegistry::Register<GamePage>(std::string(TypeName));
}

// The strings are the names templates use for these members, so renaming one here cuts the link to
// templates that carry the old name.
void GamePage::Reflect(Engine::TypeBuilder<GamePage>& t) {
    t.Base<OFramework::Page::PageBase>()
        .Field("_cashText", &GamePage::_cashText)
        .Field("_coinText", &GamePage::_coinText)
        .Field("_graphText", &GamePage::_graphText)
        .Field("_settingsButton", &GamePage::_settingsButton)
        .Field("_coinButton", &GamePage::_coinButton)
        .Field("_starsButton", &GamePage::_starsButton)
        .Field("_cashButton", &GamePage::_cashButton)
        .Field("_puzzleButton", &GamePage::_puzzleButton)
        .Field("_graphButton", &GamePage::_graphButton)
        .Field("_redeemButton", &GamePage::_redeemButton)
        .Field("_reflectBallImg", &GamePage::_reflectBallImg)
        .Field("_clickAni", &GamePage::_clickAni);
}

void GamePage::OnPageAwake() {
    SetUIBallSkin();
    SetCashText();
    SetCoinText();
    SetGraphText();
    TryShowClickAni();

    // With no event manager the page keeps the values read above and does not follow later
    // changes. The last argument marks the page as target, which is what UnregisterAll goes by in
    // OnPageDestroy.
    if (OFramework::Orrin::EventMgr()) {
        using Callback = OFramework::Orrin::SyncCallback;
        OFramework::Orrin::RegisterEvent("OnItemUpdate",
                                         Callback::Bind(this, &GamePage::OnItemUpdate), this);
        OFramework::Orrin::RegisterEvent("OnSkinInUse",
                                         Callback::Bind(this, &GamePage::OnSkinInUse), this);
        OFramework::Orrin::RegisterEvent("OnGraphAdd", Callback::Bind(this, &GamePage::OnGraphAdd),
                                         this);
        OFramework::Orrin::RegisterEvent("OnLevelFinished",
                                         Callback::Bind(this, &GamePage::OnLevelFinished), this);
    }

    AttachButton(_settingsButton, &GamePage::OnSettingsClick);
    // Read once for the buttons shown and attached here, while OpenMoneyPage asks again at each
    // click.
    const bool organic = GameSystem::IsOrganic();
    SetShown(_puzzleButton, !organic);
    SetShown(_graphButton, !organic);
    SetShown(_redeemButton, !organic);
    AttachButton(_coinButton, &GamePage::OnCoinClick);
    AttachButton(_cashButton, &GamePage::OnCashClick);
    AttachButton(_starsButton, &GamePage::OnStarsClick);
    if (!organic) {
        AttachButton(_puzzleButton, &GamePage::OnPuzzleClick);
        AttachButton(_graphButton, &GamePage::OnGraphClick);
        AttachButton(_redeemButton, &GamePage::OnRedeemClick);
    }
}

void GamePage::OnPageDestroy() {
    if (OFramework::Orrin::EventMgr()) OFramework::Orrin::UnregisterAll(this);
    // The pulse loops without end, so it has to be killed here or it would go on working on the
    // hint of a destroyed page.
    if (auto pulse = std::exchange(_clickAniPulse, nullptr)) pulse->Kill();
}

// The click callback holds the page weakly and checks IsDestroyed as well, because a page object
// can still be referenced after it was destroyed. A button missing from the template is left out
// without a message.
void GamePage::AttachButton(const Engine::Ref<Engine::UI::Button>& button,
                            void (GamePage::*handler)()) {
    auto b = button.Get();
    if (!b) return;
    std::weak_ptr<GamePage> weak = self<GamePage>();
    OFramework::UIExtensions::AddButtonClick(
        *b,
        [weak, handler] {
            if (auto page = weak.lock(); page && !page->IsDestroyed()) ((*page).*handler)();
        },
        *this);
}

// ---- Refreshers ------------------------------------------------------------------------------

void GamePage::SetCashText() {
    // Without a GameSystem the count is shown as 0 rather than leaving the template's text.
    auto* system = GameSystem::Instance();
    SetText(_cashText,
            GameUtils::ItemCountToString(kCashId, system ? system->GetItem(kCashId) : 0));
}

void GamePage::SetCoinText() {
    auto* system = GameSystem::Instance();
    SetText(_coinText,
            GameUtils::ItemCountToString(kCoinId, system ? system->GetItem(kCoinId) : 0));
}

// With 2 graphs collected and 10 special rows in the level table the text is "2/10"; a missing
// system or table counts as 0 on its side.
void GamePage::SetGraphText() {
    auto* system = GameSystem::Instance();
    int specials = 0;
    if (auto levels = OFramework::Orrin::GetCfg<Cfg::GameLevelCfg>()) {
        for (const auto& row : levels->EntryList()) specials += row.IsSpecial() ? 1 : 0;
    }
    SetText(_graphText, Engine::Format("{0}/{1}", system ? system->GetGraphsCount() : 0, specials));
}

// Finds the icon path for the skin in use and starts the load without waiting for it. Until the
// load ends, or if the skin has no row or icon, the image keeps its present picture.
void GamePage::SetUIBallSkin() {
    auto* system = GameSystem::Instance();
    if (!system || !_reflectBallImg) return;
    const int id = system->GetBallSkin();
    auto skins = OFramework::Orrin::GetCfg<Cfg::BallSkinCfg>();
    const auto* row = skins ? skins->FindEntry(id) : nullptr;
    if (!row || row->Icon().empty()) {
        OFramework::PDebug::LogWarning("Ball skin {0} has no icon", id);
        return;
    }
    LoadBallSkin(self<GamePage>(), id, row->Icon()).Forget();
}

// Static, with the page held weakly and the path taken by value, so the suspended coroutine
// neither keeps the page alive nor reads a string that is gone. If skin 4 is still loading when 7
// is chosen, the late result for 4 finds 7 in use and is dropped.
Engine::Task<void> GamePage::LoadBallSkin(std::weak_ptr<GamePage> page, int skinId,
                                          std::string iconPath) {
    auto sprite = co_await OFramework::Orrin::LoadAsync<Engine::Sprite>(iconPath);
    auto self = page.lock();
    if (!self || self->IsDestroyed() || !sprite) co_return;
    auto* system = GameSystem::Instance();
    // A newer skin may have been chosen while this one loaded.
    if (!system || system->GetBallSkin() != skinId) co_return;
    if (auto image = self->_reflectBallImg.Get()) image->SetSprite(sprite);
}

// Decides afresh from the stored preference and the level, so it can be called at any time. With
// the screen never opened, level 2 hides the hint and level 3 shows it; without a GameSystem it
// stays hidden.
void GamePage::TryShowClickAni() {
    auto* system = GameSystem::Instance();
    const bool showed = Engine::PlayerPrefs::GetInt(std::string(ShowedRedeemPageKey), 0) != 0;
    SetClickAniShown(!showed && system && system->Level() >= ClickAniFromLevel);
}

bool GamePage::IsClickAniShown() const {
    auto hint = _clickAni.Get();
    return hint && hint->activeSelf();
}

void GamePage::SetClickAniShown(bool shown) {
    auto hint = _clickAni.Get();
    if (!hint) return;
    hint->SetActive(shown);
    if (!shown) {
        if (auto pulse = std::exchange(_clickAniPulse, nullptr)) pulse->Kill();
        // The pulse may have been stopped in mid-swing, so the scale is put back to 1 for the next
        // showing.
        hint->transform().SetLocalScale({1, 1, 1});
        return;
    }
    // Called again while showing, as after each finished level; a second tween would compete with
    // the first for the same scale.
    if (_clickAniPulse) return;
    // Each swing takes 0.45 seconds, so growing to 1.15 and coming back takes 0.9, repeated until
    // the tween is killed.
    _clickAniPulse = Engine::Tween::Scale(hint->transform(), 1.15f, 0.45f)
                         ->SetLoops(-1, Engine::LoopType::Yoyo)
                         ->SetEase(Engine::Ease::InOutSine);
}

// ---- Events ----------------------------------------------------------------------------------

void GamePage::OnItemUpdate(const OFramework::Event::EventArguments& arguments) {
    // Only the item id is read from the event; the count comes from GameSystem, and ids other than
    // cash and coins are ignored.
    const int id = arguments.Get<int>(0);
    if (id == kCoinId) {
        SetCoinText();
    } else if (id == kCashId) {
        SetCashText();
    }
}

void GamePage::OnSkinInUse(const OFramework::Event::EventArguments&) {
    SetUIBallSkin();
}

void GamePage::OnGraphAdd(const OFramework::Event::EventArguments&) {
    SetGraphText();
}

void GamePage::OnLevelFinished(const OFramework::Event::EventArguments&) {
    TryShowClickAni();
}

// ---- Buttons ---------------------------------------------------------------------------------

void GamePage::OpenPage(std::string_view pagePath, std::vector<std::any> objects) {
    OFramework::Orrin::OpenPageAsyncForget(std::string(pagePath), std::move(objects));
}

// Stores the flag first and then hides the hint, so a later TryShowClickAni, also on a newly
// opened page, keeps it hidden.
void GamePage::MarkRedeemPageShowed() {
    Engine::PlayerPrefs::SetInt(std::string(ShowedRedeemPageKey), 1);
    SetClickAniShown(false);
}

// Both branches end the hint, so for an organic install opening the shop counts as having seen the
// redeem screen. The tab travels as the first page argument: 0 from the cash button, 1 from the
// coin button.
void GamePage::OpenMoneyPage(int tab) {
    if (GameSystem::IsOrganic()) {
        OpenPage(ShopPagePath, {std::any(tab)});
    } else {
        OpenPage(RedeemPagePath, {std::any(tab)});
    }
    MarkRedeemPageShowed();
}

void GamePage::OnSettingsClick() {
    OpenPage(SettingsPagePath);
}

void GamePage::OnCoinClick() {
    OpenMoneyPage(1);
}

void GamePage::OnCashClick() {
    OpenMoneyPage(0);
}

void GamePage::OnStarsClick() {
    ToastPopup::Show("bonus_level_toast");
}

void GamePage::OnPuzzleClick() {
    OpenPage(PuzzlesPagePath);
}

void GamePage::OnGraphClick() {
    OpenPage(GraphsPagePath);
}

// Goes to the redeem screen without asking for an organic install, because OnPageAwake attaches
// this handler only when the install is not organic.
void GamePage::OnRedeemClick() {
    MarkRedeemPageShowed();
    OpenPage(RedeemPagePath, {std::any(0)});
}

}  // namespace Game::BVB
