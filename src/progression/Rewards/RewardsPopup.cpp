/*
 * Runs one reward popup from opening to payout. ShowRewards passes the rewards and title index to
 * the page as arguments, OnPageCreate resets the popup for this opening, and OnPageClose pays out
 * whatever `_rewards` then holds. The free button and the ad button both end in OnRewardedVideo,
 * which stops the turntable, writes its multiplier into the rewards and schedules the close; the
 * close button goes straight to closing. `_isMultiple` lets the multiplier be taken once per
 * opening, and `_granted` lets the payout happen once.
 */
#include "progression/Rewards/RewardsPopup.h"

#include <algorithm>
#include <any>
#include <utility>

#include "cloud/Varnel.h"
#include "config/Tables/ItemCfg.h"
#include "framework/Orrin.h"
#include "framework/PDebug.h"
#include "framework/Page/PageManager.h"
#include "framework/UI/UIExtensions.h"
#include "platform/GameObject.h"
#include "platform/PlayerPrefs.h"
#include "platform/Transform.h"
#include "platform/UI/Button.h"
#include "platform/UI/Layout.h"
#include "platform/UI/RectTransform.h"
#include "platform/UI/Text.h"
#include "progression/Ads/AdsButton.h"
#include "progression/Ads/ExtSystem.h"
#include "progression/GameSystem/GameSystem.h"
#include "progression/GameUtils.h"
#include "progression/Rewards/RewardItem.h"
#include "progression/Rewards/RewardsTurntable.h"

namespace Game {

namespace {

constexpr int kCashId = Cfg::ItemCfg::CashId;

// Does nothing while there is no application object; the returned task is dropped, so callers do
// not wait for the event.
void LogEvent(std::string_view name) {
    if (auto app = Tessik::App::Cloud::Varnel::Application())
        app->LogEvent(std::string(name), {}).Forget();
}

void SetText(const Engine::Ref<Engine::UI::Text>& text, const std::string& value) {
    if (auto t = text.Get()) t->SetText(value);
}

/// Shows or hides the parent of `text` (the element that frames it).
void SetParentActive(const Engine::Ref<Engine::UI::Text>& text, bool active) {
    // A text without a parent is switched itself.
    auto t = text.Get();
    if (!t) return;
    Engine::Transform* parent = t->transform().parent();
    Engine::GameObject& go = parent ? parent->gameObject() : t->gameObject();
    if (go.activeSelf() != active) go.SetActive(active);
}

// Accepts null, so callers can pass the raw pointer of a reference that may be empty.
void Rebuild(const Engine::Component* c) {
    if (!c) return;
    if (auto rect = c->GetComponent<Engine::RectTransform>())
        Engine::UI::LayoutUtility::Rebuild(*rect, true);
}

}  // namespace

void RewardsPopup::Register() {
    // Each type is looked up first, so a repeated call leaves the existing registration in place.
    if (!Engine::ComponentRegistry::Find<RewardsTurntable>())
        Engine::ComponentRegistry::Register<RewardsTurntable>(
            std::string(RewardsTurntable::TypeName));
    if (!Engine::ComponentRegistry::Find<RewardItem>())
        Engine::ComponentRegistry::Register<RewardItem>(std::string(RewardItem::TypeName));
    if (!Engine::ComponentRegistry::Find<RewardsPopup>())
        Engine::ComponentRegistry::Register<RewardsPopup>(std::string(TypeName));
}

// The strings are the keys the template uses, so renaming one here breaks its binding.
// `_rewardItems` is absent because OnPageAwake collects the lines from the children.
void RewardsPopup::Reflect(Engine::TypeBuilder<RewardsPopup>& t) {
    t.Base<OFramework::Page::PageBase>()
        .Field("_turntable", &RewardsPopup::_turntable)
        .Field("_closeButton", &RewardsPopup::_closeButton)
        .Field("_rewardButton", &RewardsPopup::_rewardButton)
        .Field("_freeButton", &RewardsPopup::_freeButton)
        .Field("_closeText", &RewardsPopup::_closeText)
        .Field("_titleTextImages", &RewardsPopup::_titleTextImages)
        .Field("_cashMultipleText1", &RewardsPopup::_cashMultipleText1)
        .Field("_cashMultipleText2", &RewardsPopup::_cashMultipleText2)
        .Field("_multipleText1", &RewardsPopup::_multipleText1)
        .Field("_multipleText2", &RewardsPopup::_multipleText2)
        .Field("_multipleText3", &RewardsPopup::_multipleText3)
        .Field("_multipleText4", &RewardsPopup::_multipleText4)
        .Field("_lineHeight", &RewardsPopup::_lineHeight);
}

// The parameters are taken by value because the coroutine goes on using them after it has been
// suspended.
Engine::Task<void> RewardsPopup::ShowRewards(std::vector<Reward> rewards, std::string placement,
                                             int titleIndex,
                                             std::optional<std::vector<int>> multipleArguments) {
    std::shared_ptr<RewardsPopup> popup;
    if (OFramework::Orrin::PageMgr()) {
        try {
            // `rewards` is copied into the argument, not moved, since the fallback below still
            // needs it. The order of the two arguments must match the indexes read in
            // OnPageCreate.
            auto open = OFramework::Orrin::OpenPageAsync<RewardsPopup>(
                std::string(PagePath), {std::any(rewards), std::any(titleIndex)});
            popup = co_await open;
        } catch (const std::exception& e) {
            OFramework::PDebug::LogError("{0} could not be opened: {1}", std::string(PagePath),
                                         std::string(e.what()));
        }
    }
    // Reached with no popup when there is no page manager or when opening threw.
    if (!popup || popup->IsDestroyed()) {
        // The player keeps what was earned, unmultiplied.
        OFramework::PDebug::LogError("{0} is not available; the rewards are granted as they are",
                                     std::string(PagePath));
        if (auto* game = GameSystem::Instance()) game->AddRewards(rewards);
        co_return;
    }
    // Null keeps the template's percents. SetMultipleArguments reads an already reached slot
    // again, so this works whether or not the sweep has reported one.
    if (auto* turntable = popup->turntable())
        turntable->SetMultipleArguments(multipleArguments ? &*multipleArguments : nullptr);
    // Copied first, because the next line moves `placement` into the button.
    popup->_placement = placement;
    if (auto button = popup->_rewardButton.Get()) button->placement = std::move(placement);
    // The wait is taken from the popup before the pointer is released, so this coroutine does not
    // keep the popup alive until it closes.
    auto closed = popup->WaitForClose();
    popup.reset();
    co_await closed;
}

Engine::Task<void> RewardsPopup::ShowReward(Reward reward, std::string placement, int titleIndex,
                                            std::optional<std::vector<int>> multipleArguments) {
    return ShowRewards({reward}, std::move(placement), titleIndex, std::move(multipleArguments));
}

// The raw pointer does not keep the turntable alive: use it at once, and test it for null, as the
// template may leave the field unset.
RewardsTurntable* RewardsPopup::turntable() const {
    return _turntable.Get().get();
}
std::shared_ptr<Engine::UI::Button> RewardsPopup::freeButton() const {
    return _freeButton.Get();
}
std::shared_ptr<Marrowby::Sdk::AdsButton> RewardsPopup::rewardButton() const {
    return _rewardButton.Get();
}
std::shared_ptr<Engine::UI::Button> RewardsPopup::closeButton() const {
    return _closeButton.Get();
}

void RewardsPopup::OnPageAwake() {
    // Every reward line of the template, shown or not, in hierarchy order.
    for (auto& item : gameObject().GetComponentsInChildren<RewardItem>(true))
        _rewardItems.emplace_back(item);

    // The handlers below are stored outside this call, so they hold a weak pointer; a strong one
    // would keep the popup alive. `live` gives null once the popup is gone or destroyed.
    std::weak_ptr<RewardsPopup> weak = self<RewardsPopup>();
    auto live = [weak]() -> std::shared_ptr<RewardsPopup> {
        auto popup = weak.lock();
        return popup && !popup->IsDestroyed() ? popup : nullptr;
    };
    if (auto b = _freeButton.Get())
        OFramework::UIExtensions::AddButtonClick(
            *b,
            [live] {
                if (auto p = live()) p->OnFreeClick();
            },
            *this);
    if (auto b = _closeButton.Get())
        OFramework::UIExtensions::AddButtonClick(
            *b,
            [live] {
                if (auto p = live()) p->OnCloseClick();
            },
            *this);
    if (auto ads = _rewardButton.Get()) {
        // The press is logged before the check, so it counts even when no ad may be shown because
        // the multiplier is already taken.
        ads->ShouldShowRv = [live] {
            LogEvent(ClickEvent);
            auto p = live();
            return p && !p->_isMultiple;
        };
        // The pointer stops before the ad, so the slot seen at that moment is the one paid: the
        // later Stop in OnRewardedVideo finds the sweep already halted and changes nothing.
        ads->OnWillShowRv = [live] {
            if (auto p = live(); p && p->turntable()) p->turntable()->Stop();
        };
        // An ad may report its reward after the popup has closed; by then the rewards are paid, so
        // the report is ignored.
        ads->OnRewarded = [live] {
            if (auto p = live(); p && !p->IsClosed()) {
                p->_outcome = Outcome::Ad;
                p->OnRewardedVideo();
            }
        };
    }
    if (auto* turntable = this->turntable()) {
        turntable->onMultipleChanged = [live] {
            if (auto p = live()) p->ShowMultipleRewards();
        };
    }
}

void RewardsPopup::OnPageCreate(const OFramework::Event::Arguments& args) {
    _isMultiple = false;
    _outcome = Outcome::Open;
    // The field starts as true, so a popup that closes without having been created pays nothing.
    _granted = false;
    LogEvent(WindowEvent);

    // Missing arguments give an empty reward list and title 0.
    _rewards = args.Count() > 0 ? args.Get<std::vector<Reward>>(0) : std::vector<Reward>{};
    _titleIndex = args.Count() > 1 ? args.Get<int>(1) : 0;
    ShowTitle(_titleIndex);

    // The count goes up on opening, whether or not the multiplier is taken. A stored 2 gives n = 3
    // and still shows the free button; a stored 3 gives n = 4 and shows the ad button instead.
    const std::string key(CountKey);
    const int n = Engine::PlayerPrefs::GetInt(key, 0) + 1;
    Engine::PlayerPrefs::SetInt(key, n);
    if (auto ads = _rewardButton.Get()) ads->gameObject().SetActive(n > FreePopups);
    if (auto free = _freeButton.Get()) {
        free->gameObject().SetActive(n <= FreePopups);
        // OnFreeClick disables the button, so a reused popup has to enable it again.
        free->SetInteractable(true);
    }

    // Play only resets the sweep; the multiplied amounts are written when the turntable first
    // reports a slot.
    if (auto* turntable = this->turntable()) turntable->Play();
    ShowRewardsUI();
    if (OFramework::Orrin::AudioMgr()) OFramework::Orrin::PlaySound(Sound);
}

// An index outside the list matches no picture, so all titles are hidden and an error is logged,
// but the popup still opens.
void RewardsPopup::ShowTitle(int index) {
    const bool known = index >= 0 && index < static_cast<int>(_titleTextImages.size());
    for (int i = 0; i < static_cast<int>(_titleTextImages.size()); ++i)
        if (auto title = _titleTextImages[static_cast<std::size_t>(i)].Get())
            title->SetActive(i == index);
    if (!known)
        OFramework::PDebug::LogError("{0}: no title picture for title index {1}",
                                     std::string(PagePath), index);
}

void RewardsPopup::ShowRewardsUI() {
    const int shown = std::min(_rewards.size(), _rewardItems.size());
    for (int i = 0; i < static_cast<int>(_rewardItems.size()); ++i) {
        auto item = _rewardItems[static_cast<std::size_t>(i)].Get();
        if (!item) continue;
        const bool on = i < shown;
        item->gameObject().SetActive(on);
        if (!on) continue;
        item->SetReward(_rewards[static_cast<std::size_t>(i)]);
        // The shown lines stand centred on their parent, one under the other.
        if (auto rect = item->GetComponent<Engine::RectTransform>()) {
            auto at = rect->anchoredPosition();
            // With a line height of 110, three lines stand at 110, 0 and -110, and two lines at 55
            // and -55.
            at.y = _lineHeight * (static_cast<float>(shown - 1) / 2 - static_cast<float>(i));
            rect->SetAnchoredPosition(at);
        }
    }
    int cash = 0;
    for (const Reward& r : _rewards)
        if (r.itemId == kCashId) cash = r.itemCount;
    // The label names the cash before multiplying, or reads "Claim" when there is none.
    SetText(_closeText, cash <= 0 ? "Claim" : "Get " + GameUtils::ItemCountToString(kCashId, cash));
    // Set in both directions, because an earlier opening without cash may have left these frames
    // hidden.
    SetParentActive(_cashMultipleText1, cash > 0);
    SetParentActive(_cashMultipleText2, cash > 0);
}

// Runs through `onMultipleChanged` each time the turntable reports a slot, so the amounts follow
// the pointer.
void RewardsPopup::ShowMultipleRewards() {
    auto* turntable = this->turntable();
    if (!turntable) return;
    const auto cash = std::find_if(_rewards.begin(), _rewards.end(),
                                   [](const Reward& r) { return r.itemId == kCashId; });
    if (cash != _rewards.end()) {
        // The integer part, as the player reads it; the grant rounds up.
        const auto amount =
            static_cast<long long>(turntable->multiple * static_cast<float>(cash->itemCount));
        const std::string text = GameUtils::ItemCountToString(kCashId, amount);
        SetText(_cashMultipleText1, text);
        SetText(_cashMultipleText2, text);
    } else {
        SetParentActive(_cashMultipleText1, false);
        SetParentActive(_cashMultipleText2, false);
    }
    const std::string multiple = GameUtils::MultiplePercentToString(turntable->multiplePercent);
    SetText(_multipleText1, multiple);
    SetText(_multipleText3, multiple);
    if (auto first = _multipleText1.Get()) {
        SetText(_multipleText2, first->text());
        SetText(_multipleText4, first->text());
    }
    // The new texts can differ in length, so both buttons are laid out again.
    Rebuild(_rewardButton.Get().get());
    Rebuild(_freeButton.Get().get());
}

// Ignored once the multiplier is taken or the popup has closed, since the rewards may already be
// paid.
void RewardsPopup::OnFreeClick() {
    if (_isMultiple || IsClosed()) return;
    if (auto free = _freeButton.Get()) free->SetInteractable(false);
    _outcome = Outcome::Free;
    OnRewardedVideo();
}

// Shared end of the free and the ad path.
void RewardsPopup::OnRewardedVideo() {
    if (_isMultiple) return;
    auto* turntable = this->turntable();
    // Stop must come before `multiple` is read: if no frame has run yet, it is Stop that places
    // the pointer and sets a value other than the initial 0. Without a turntable the factor is 1.
    if (turntable) turntable->Stop();
    OnMultiple(turntable ? turntable->multiple : 1.0f);
    CloseLater(self<RewardsPopup>()).Forget();
}

// `itemCount` stays as it was; the factor is stored in each reward and travels with it to
// AddRewards on close. Rewards without a line get it too, while only visible pairs, matched by
// index as in ShowRewardsUI, play the animation.
void RewardsPopup::OnMultiple(float multiple) {
    _isMultiple = true;
    for (Reward& r : _rewards) r.multiple = multiple;
    for (std::size_t i = 0; i < _rewardItems.size() && i < _rewards.size(); ++i)
        if (auto item = _rewardItems[i].Get()) item->PlayMultiple(multiple);
}

// Static and given a weak pointer, so the pending wait does not own the popup. It is locked only
// to start the delay, released, and locked again afterwards, when it may be gone.
Engine::Task<void> RewardsPopup::CloseLater(std::weak_ptr<RewardsPopup> weak) {
    try {
        auto popup = weak.lock();
        if (!popup) co_return;
        auto wait = popup->Delay(AutoCloseSeconds);
        popup.reset();
        co_await wait;
    } catch (const OFramework::Page::PageCloseException&) {
        co_return;  // closed by its button meanwhile
    }
    if (auto popup = weak.lock(); popup && !popup->IsDestroyed()) popup->CloseAsyncForget();
}

void RewardsPopup::OnCloseClick() {
    // A second press while the popup is closing would otherwise ask for another interstitial.
    if (IsClosed() || IsClosing()) return;
    // An outcome of Free or Ad is kept when the player closes during the automatic delay; the
    // multiplier already stored in the rewards is paid as well.
    if (_outcome == Outcome::Open) _outcome = Outcome::Claimed;
    if (auto* ext = ExtSystem::Instance())
        ext->ShowInterstitialVideo(std::string(NoMoneyPlacement));
    CloseAsyncForget();
}

void RewardsPopup::OnPageClose() {
    // This may still set the turntable's own multiplier, but not that of the rewards, which
    // OnMultiple alone writes here.
    if (auto* turntable = this->turntable()) turntable->Stop();
    if (_granted) return;
    // Set before the grant, so a close arriving during AddRewards cannot pay a second time.
    _granted = true;
    if (auto* game = GameSystem::Instance()) game->AddRewards(_rewards);
}

}  // namespace Game
