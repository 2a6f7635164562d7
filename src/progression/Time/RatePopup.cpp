/*
 * Runs the rating popup, where a row of stars lights up one by one and a full rating opens the
 * store page. Opening the page or clicking a star sets the previous and current counts and starts
 * a walk along the stars. Each walk carries a number from StartWalk, and a walk whose number is no
 * longer the current one gives up. The rate button and a finished walk after a click both lead to
 * RateAction, which closes the page.
 */
#include "progression/Time/RatePopup.h"

#include <algorithm>

#include "framework/UI/UIExtensions.h"
#include "platform/PlayerPrefs.h"
#include "platform/SystemInfo.h"
#include "platform/Tween.h"
#include "platform/UI/UITweens.h"
#include "platform/UrlOpener.h"

namespace Marrowby {

// ---- RateStar -----------------------------------------------------------------------------------

void RateStar::Reflect(Engine::TypeBuilder<RateStar>& t) {
    t.Field("starImg", &RateStar::starImg).Field("_button", &RateStar::_button);
}

void RateStar::Awake() {
    auto button = _button.Get();
    // Without an assigned button, the one on the star's own object is used; with neither, the star
    // takes no clicks.
    if (!button) button = GetComponent<Engine::UI::Button>();
    if (!button) return;
    std::weak_ptr<RateStar> weak = self<RateStar>();
    OFramework::UIExtensions::AddButtonClick(
        *button,
        [weak] {
            auto star = weak.lock();
            if (star && !star->IsDestroyed() && star->OnStarClick) star->OnStarClick(*star);
        },
        *this);
}

// ---- RatePopup ----------------------------------------------------------------------------------

void RatePopup::Register() {
    Engine::ComponentRegistry::Register<RateStar>(std::string(RateStar::TypeName));
    Engine::ComponentRegistry::Register<RatePopup>(std::string(TypeName));
}

void RatePopup::Reflect(Engine::TypeBuilder<RatePopup>& t) {
    t.Base<OFramework::Page::PageBase>()
        .Field("closeBtn", &RatePopup::closeBtn)
        .Field("rateBtn", &RatePopup::rateBtn)
        .Field("rateStarList", &RatePopup::rateStarList);
}

std::string RatePopup::StoreUrl() {
    return "market://details?id=" + Engine::SystemInfo::applicationIdentifier();
}

void RatePopup::OnPageAwake() {
    std::weak_ptr<RatePopup> weak = self<RatePopup>();
    // The callbacks share this check and hold only a weak handle, so neither the buttons nor the
    // stars keep the popup alive.
    auto live = [weak]() -> std::shared_ptr<RatePopup> {
        auto popup = weak.lock();
        return popup && !popup->IsDestroyed() ? popup : nullptr;
    };
    if (auto button = closeBtn.Get())
        OFramework::UIExtensions::AddButtonClick(
            *button,
            [live] {
                if (auto popup = live()) popup->Close();
            },
            *this);
    if (auto button = rateBtn.Get())
        OFramework::UIExtensions::AddButtonClick(
            *button,
            [live] {
                if (auto popup = live()) popup->RateAction();
            },
            *this);
    for (const auto& ref : rateStarList) {
        if (auto star = ref.Get()) {
            star->OnStarClick = [live](RateStar& clicked) {
                if (auto popup = live()) popup->OnStarClicked(clicked);
            };
        }
    }
}

void RatePopup::OnPageCreate(const OFramework::Event::Arguments&) {
    // Starting from 0 with the full count chosen makes the opening walk run upward and light the
    // stars.
    preSelectCount = 0;
    currentSelectCount = kStarCount;
    for (const auto& ref : rateStarList) {
        auto star = ref.Get();
        auto img = star ? star->starImg.Get() : nullptr;
        if (!img) continue;
        // A fade left from an earlier opening would otherwise go on changing the alpha that is set
        // here.
        Engine::Tween::KillTweensOf(img.get());
        img->SetColor({1, 1, 1, 0});
    }
    if (auto button = closeBtn.Get()) {
        if (auto img = button->GetComponent<Engine::UI::Image>()) {
            Engine::Tween::KillTweensOf(img.get());
            auto c = img->color();
            c.a = 0;
            img->SetColor(c);
            Engine::UI::DOFade(*img, 1, kCloseFadeSeconds)->SetDelay(kCloseDelaySeconds);
        }
    }
    // ShowStars is started directly, not through StarAction, so the preset full count does not
    // open the store without a click.
    ShowStars(self<RatePopup>(), StartWalk()).Forget();
}

void RatePopup::OnPageClose() {
    // A walk still running stops at its next pause.
    StartWalk();
}

void RatePopup::OnStarClicked(RateStar& star) {
    const auto it = std::find_if(rateStarList.begin(), rateStarList.end(),
                                 [&star](const auto& ref) { return ref.Get().get() == &star; });
    if (it == rateStarList.end()) return;
    preSelectCount = currentSelectCount;
    // The star's place in the list is its rating: the star at index 3 gives 4. The old count is
    // kept first, because the walk starts from it.
    currentSelectCount = static_cast<int>(it - rateStarList.begin()) + 1;
    StarAction(self<RatePopup>(), StartWalk()).Forget();
}

void RatePopup::RateAction() {
    // The rate button and a finished walk can both arrive here, and the one that comes after the
    // close does nothing.
    if (IsClosed()) return;
    _isRated = true;
    // Only a full rating opens the store and stores the lasting mark; a lower one just closes the
    // popup.
    if (currentSelectCount == kStarCount) {
        Engine::UrlOpener::OpenURL(StoreUrl());
        Engine::PlayerPrefs::SetInt(kLastShowRateTimeKey, kRatedForever);
    }
    Close();
}

// Walks from the previous count to one end of the row, fading each star in or out by its index.
// With five stars, going from 2 to 4 visits index 2, 3 and 4: the first two fade in and the last
// fades out. Going from 5 to 2 starts at index 4, clamped from 5, and runs down to 0, fading out
// 4, 3 and 2 and fading in 1 and 0. The result is true only when the walk was not replaced.
Engine::Task<bool> RatePopup::ShowStars(std::shared_ptr<RatePopup> popup, unsigned walk) {
    const int count = static_cast<int>(popup->rateStarList.size());
    if (count == 0) co_return true;
    const int target = popup->currentSelectCount;
    const bool upward = popup->preSelectCount < target;
    int index = std::clamp(popup->preSelectCount, 0, count - 1);
    try {
        while (index >= 0 && index < count) {
            // A newer choice (or a close) takes over the stars.
            if (popup->_walk != walk || popup->IsDestroyed()) co_return false;
            auto star = popup->rateStarList[static_cast<std::size_t>(index)].Get();
            if (auto img = star ? star->starImg.Get() : nullptr) {
                Engine::Tween::KillTweensOf(img.get());
                Engine::UI::DOFade(*img, index < target ? 1.0f : 0.0f, kStarFadeSeconds);
            }
            co_await popup->Delay(kStarStepSeconds);
            index += upward ? 1 : -1;
        }
    } catch (const OFramework::Page::PageCloseException&) {
        co_return false;
    }
    // Checked once more, since a new click may have come during the last pause.
    co_return popup->_walk == walk && !popup->IsDestroyed();
}

Engine::Task<void> RatePopup::StarAction(std::shared_ptr<RatePopup> popup, unsigned walk) {
    auto shown = ShowStars(popup, walk);
    const bool finished = co_await shown;
    // A clicked full rating goes on without the rate button, once its stars have been walked; a
    // lower one waits for that button.
    if (finished && popup->currentSelectCount == kStarCount && !popup->IsClosed())
        popup->RateAction();
}

}  // namespace Marrowby
