/*
 * Shows the result of a won level and, on either button, plays a timed farewell before the
 * controller moves on. The reward and the new star total are recorded as soon as the page is
 * created, while the controller's own star value waits for the end of the close flow. That flow is
 * a coroutine which keeps only a weak handle during its two waits, so the page may vanish in
 * between. The star tweens run beside it and are kept in step by the time constants alone.
 */
#include "play/UI/SuccessPopup.h"

#include <algorithm>
#include <string>
#include <utility>

#include "framework/Orrin.h"
#include "framework/PDebug.h"
#include "framework/UI/UIExtensions.h"
#include "platform/GameObject.h"
#include "platform/Transform.h"
#include "platform/Tween.h"
#include "platform/UI/CanvasGroup.h"
#include "platform/UI/Layout.h"
#include "platform/UI/RectTransform.h"
#include "platform/UI/UITweens.h"
#include "play/BVB/BVBSystem.h"
#include "play/BVB/BlockGameController.h"
#include "progression/Ads/ExtSystem.h"
#include "progression/GameSystem/GameSystem.h"
#include "progression/GameUtils.h"

namespace Game::BVB {

namespace {

constexpr int kCoinId = 3002;
// The two pairs add up alike: a star grows for 0.5 s and flies for 1.0 s, while the close flow
// waits 0.5 s and then 1.0 s. Both end at 1.5 s, so the controller's stars rise as the images
// arrive; change one pair and the other must follow.
constexpr float kStarGrowSeconds = 0.5f;
constexpr float kStarFlightSeconds = 1.0f;
constexpr float kFadeAfterSeconds = 0.5f;
constexpr float kAfterFadeSeconds = 1.0f;

void SetText(const Engine::Ref<Engine::UI::Text>& text, const std::string& value) {
    if (auto t = text.Get()) t->SetText(value);
}

}  // namespace

void SuccessPopup::Register() {
    if (Engine::ComponentRegistry::Find<SuccessPopup>()) return;
    Engine::ComponentRegistry::Register<SuccessPopup>(std::string(TypeName));
}

void SuccessPopup::Reflect(Engine::TypeBuilder<SuccessPopup>& t) {
    t.Base<OFramework::Page::PageBase>()
        .Field("_levelText", &SuccessPopup::_levelText)
        .Field("_scoreText1", &SuccessPopup::_scoreText1)
        .Field("_scoreText2", &SuccessPopup::_scoreText2)
        .Field("_coinText", &SuccessPopup::_coinText)
        .Field("_nextButton", &SuccessPopup::_nextButton)
        .Field("_closeButton", &SuccessPopup::_closeButton)
        .Field("_starImages", &SuccessPopup::_starImages);
}

void SuccessPopup::OnPageAwake() {
    // The click handlers hold the page weakly, so its buttons do not keep it alive through their
    // own listeners.
    std::weak_ptr<SuccessPopup> weak = self<SuccessPopup>();
    for (const auto* button : {&_nextButton, &_closeButton}) {
        auto b = button->Get();
        if (!b) continue;
        OFramework::UIExtensions::AddButtonClick(
            *b,
            [weak] {
                if (auto popup = weak.lock(); popup && !popup->IsDestroyed()) popup->OnCloseClick();
            },
            *this);
    }
}

void SuccessPopup::OnPageCreate(const OFramework::Event::Arguments& args) {
    _controller = args.Get<std::shared_ptr<BlockGameController>>(0);
    _closeFlowStarted = false;
    // A reused popup takes input and shows again.
    if (auto group = GetComponent<Engine::UI::CanvasGroup>()) {
        group->SetInteractable(true);
        group->SetAlpha(1);
    }
    // A missing or destroyed controller does not stop the page from opening: it shows score 0 and
    // no stars, grants nothing and can still be closed.
    if (!_controller || _controller->IsDestroyed()) {
        _controller = nullptr;
        OFramework::PDebug::LogError("{0} opened without a block game controller",
                                     std::string(PagePath));
    }
    const int score = _controller ? _controller->Score().Value() : 0;
    _stars = _controller ? std::clamp(_controller->GetCurrentLevelStar(), 0, 3) : 0;

    auto* system = GameSystem::Instance();
    SetText(_levelText, "LEVEL " + std::to_string(system ? system->Level() : 0));
    SetText(_scoreText1, std::to_string(score));
    SetText(_scoreText2, std::to_string(score));
    SetText(_coinText, GameUtils::ItemCountToString(kCoinId, score));
    if (system && _controller) system->AddReward(Reward(kCoinId, score));
    // The stars are saved now, not when they land on the bar, so a player who quits at the
    // popup keeps them; the bar itself still fills when they arrive.
    if (auto* bvb = BVBSystem::Instance(); bvb && _controller && _stars > 0)
        bvb->SetStars(_controller->Stars().Value() + _stars);

    // With two stars earned, images 0 and 1 are shown and image 2 is hidden.
    for (std::size_t i = 0; i < _starImages.size(); ++i) {
        if (auto star = _starImages[i].Get())
            star->gameObject().SetActive(static_cast<int>(i) < _stars);
    }
    if (OFramework::Orrin::AudioMgr()) OFramework::Orrin::PlaySound(StarsSound);
    if (auto rect = GetComponent<Engine::RectTransform>())
        Engine::UI::LayoutRebuilder::ForceRebuildImmediate(*rect);
}

void SuccessPopup::OnCloseClick() {
    // Both buttons lead here, so without this flag a second click would start a second flow and
    // add the stars twice.
    if (_closeFlowStarted) return;
    _closeFlowStarted = true;
    CloseFlow(self<SuccessPopup>()).Forget();
}

void SuccessPopup::FlyStar(Engine::UI::Image& star, Engine::Vector3 target) {
    Engine::Transform& t = star.transform();
    // Held as handles because the callbacks below run 0.5 s and 1.5 s later, when the star or the
    // popup's parent may be gone.
    Engine::Ref<Engine::GameObject> starObject = star.gameObject().self();
    Engine::Transform* parent = transform().parent();
    Engine::Ref<Engine::GameObject> popupParent =
        parent ? Engine::Ref<Engine::GameObject>(parent->gameObject().self()) : nullptr;

    // One whole turn beyond the present angle, so 30 degrees becomes 390. FastBeyond360 is needed
    // because the shortest way between those two is no turn at all.
    Engine::Vector3 spin = t.eulerAngles();
    spin.z += 360;
    auto sequence = Engine::Sequence::Create();
    // Appended steps follow one another and joined ones share the start of the step before: growth
    // to double size fills the first 0.5 s, then the move, the turn and the shrinking to 0.2 run
    // together until 1.5 s.
    sequence->Append(Engine::Tween::Scale(t, 2.0f, kStarGrowSeconds));
    sequence->Append(Engine::Tween::Move(t, target, kStarFlightSeconds));
    sequence->Join(
        Engine::Tween::Rotate(t, spin, kStarFlightSeconds, Engine::RotateMode::FastBeyond360));
    // Out from under the popup as it shrinks, so the popup's fade does not take it along.
    sequence->InsertCallback(kStarGrowSeconds, [starObject, popupParent] {
        auto s = starObject.Get();
        auto p = popupParent.Get();
        if (s && p) s->transform().SetParent(&p->transform(), false);
    });
    sequence->Join(Engine::Tween::Scale(t, 0.2f, kStarFlightSeconds));
    sequence->AppendCallback([starObject] {
        if (auto s = starObject.Get()) Engine::Destroy(s);
    });
}

// Static and given a weak handle by value, so the suspended flow neither owns the page nor depends
// on a this pointer that may dangle. Each stage locks the handle again and stops if the page has
// gone.
Engine::Task<void> SuccessPopup::CloseFlow(std::weak_ptr<SuccessPopup> weak) {
    int stars = 0;
    {
        auto popup = weak.lock();
        if (!popup || popup->IsDestroyed()) co_return;
        auto group = popup->GetComponent<Engine::UI::CanvasGroup>();
        if (!group) group = popup->gameObject().AddComponent<Engine::UI::CanvasGroup>();
        group->SetInteractable(false);
        stars = popup->_controller ? popup->_stars : 0;

        Engine::Transform* target = nullptr;
        // Without a live controller or a star bar below it the target stays null, and each star
        // then plays its animation on the spot it already holds.
        if (popup->_controller && !popup->_controller->IsDestroyed())
            target = popup->_controller->transform().Find(StarTargetPath);
        const int count = std::min(stars, static_cast<int>(popup->_starImages.size()));
        for (int i = 0; i < count; ++i) {
            auto star = popup->_starImages[static_cast<std::size_t>(i)].Get();
            if (!star) continue;
            popup->FlyStar(*star, target ? target->position() : star->transform().position());
        }
    }

    try {
        {
            auto popup = weak.lock();
            if (!popup) co_return;
            // The strong handle is dropped before suspending; held across the wait, it would keep
            // a closed page alive until the wait ended.
            auto wait = popup->Delay(kFadeAfterSeconds);
            popup.reset();
            co_await wait;
        }
        {
            auto popup = weak.lock();
            if (!popup) co_return;
            // Faded out as every popup closes, not cut.
            if (auto group = popup->GetComponent<Engine::UI::CanvasGroup>())
                Engine::UI::DOFade(*group, 0, OFramework::Page::PageBase::PopupPoseSeconds);
            auto wait = popup->Delay(kAfterFadeSeconds);
            popup.reset();
            co_await wait;
        }
    } catch (const OFramework::Page::PageCloseException&) {
        co_return;  // closed from elsewhere: nothing left to finish here
    }

    auto popup = weak.lock();
    if (!popup || popup->IsDestroyed()) co_return;
    // The saved total was raised when the page was created; this raises the value the controller
    // holds, so 10 with 2 earned becomes 12. It comes before EndLevel, which therefore starts with
    // the new total. EndLevel is not awaited, so the ad request and the closing do not wait for it
    // to finish.
    if (auto controller = popup->_controller; controller && !controller->IsDestroyed()) {
        auto& total = controller->Stars();
        total.SetValue(total.Value() + stars);
        controller->EndLevel(true).Forget();
    }
    if (auto* ext = Game::ExtSystem::Instance())
        ext->ShowInterstitialVideo(std::string(InterstitialPlacement));
    // Releases the shared controller, so a page object kept for reuse does not hold on to it.
    popup->_controller = nullptr;
    popup->Close();
}

}  // namespace Game::BVB
