/*
 * Shows the tutorial masks and the moving hand that hints at aiming. The start, stars and skills
 * tutorials each run once, remembered by a preference, and share ShowTutorialMask, which shows one
 * mask and waits for its click. The hand is separate: it appears at once or after a wait, then
 * sweeps sideways until it is stopped. Setup must run before the rest, because the tasks use the
 * owner and the hand reads its direction and origin from the aim controller.
 */
#include "play/BVB/TutorialDirector.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "framework/UI/UIExtensions.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/PlayerLoop.h"
#include "platform/PlayerPrefs.h"
#include "platform/Transform.h"
#include "platform/UI/Button.h"
#include "platform/UI/Canvas.h"
#include "platform/UI/RectTransform.h"
#include "platform/UI/UITweens.h"
#include "play/Aim/AimController.h"
#include "play/Aim/AimMath.h"
#include "play/BVB/BlockField.h"
#include "play/BVB/SceneRefs.h"
#include "play/Blocks/TriggerItem.h"
#include "progression/GameSystem/GameSystem.h"

namespace Game::BVB {

using Engine::Vector2;
using Engine::Vector3;

namespace {

constexpr float kHandWaitSeconds = 5.0f;
constexpr float kHandMaxAngle = 50.0f;
constexpr int kStarsTutorialSortingOrder = 51;
/// Where the skills bubble goes (in the mask's units, from the content's centre): the grid's
/// middle, and the bubble's places below and above it.
constexpr float kSkillsBubbleSplitY = 15;
constexpr float kSkillsBubbleLowY = -230;
constexpr float kSkillsBubbleHighY = 300;

}  // namespace

void TutorialDirector::Setup(Wiring wiring, Engine::Component& owner, const AimController& aim) {
    _w = std::move(wiring);
    _owner = &owner;
    _aim = &aim;
}

void TutorialDirector::Shutdown() {
    // Cancelling stops a pending wait from showing the hand later; killing the tween stops a hand
    // already moving.
    _handCts.Cancel();
    if (_handTween) _handTween->Kill();
}

void TutorialDirector::HideTutorialMasks() {
    for (auto& b : _w.tutorialButtons) SetActive(b, false);
}

Engine::Task<void> TutorialDirector::ShowTutorialMask(int index) {
    co_await Engine::OwnedBy(*_owner);
    if (index < 0 || index >= static_cast<int>(_w.tutorialButtons.size())) co_return;
    // Showing one mask hides the others, so two are not left open together.
    for (size_t i = 0; i < _w.tutorialButtons.size(); ++i)
        SetActive(_w.tutorialButtons[i], static_cast<int>(i) == index);
    auto button = _w.tutorialButtons[static_cast<size_t>(index)].Get();
    if (!button) co_return;
    Engine::TaskCompletionSource<void> clicked;
    // The subscription is a local of the coroutine, so it lasts across the wait below and ends
    // with the task.
    Engine::Subscription click = OFramework::UIExtensions::AddButtonClick(
        *button, [clicked]() mutable { clicked.TrySetResult(); }, *_owner);
    auto task = clicked.GetTask();
    // The click is polled on each Update, and the owner's destroy token ends the wait if no click
    // comes.
    auto closed =
        Engine::WaitUntil([task] { return task.IsCompleted(); }, Engine::PlayerLoopTiming::Update,
                          _owner->GetCancellationTokenOnDestroy());
    co_await closed;
    SetActive(_w.tutorialButtons[static_cast<size_t>(index)], false);
}

void TutorialDirector::ShowStartTutorial() {
    static const std::string key = "is_should_show_start_tutorial";
    // A nonzero value means the tutorial was already shown. Organic installs leave before the
    // preference is written, so it stays unset for them.
    if (Game::GameSystem::IsOrganic() || Engine::PlayerPrefs::GetInt(key, 0) != 0) return;
    Engine::PlayerPrefs::SetInt(key, 1);
    ShowTutorialMask(0).Forget();
}

void TutorialDirector::ShowSkillTutorial(const BlockField& field) {
    static const std::string key = "is_should_show_skills_tutorial";
    if (Engine::PlayerPrefs::GetInt(key, 0) != 0) return;
    // Checked before the preference is set, so a level without skill blocks leaves the tutorial
    // for a later one.
    if (!field.HasTrigger()) return;
    Engine::PlayerPrefs::SetInt(key, 1);
    PlaceSkillsBubble(field);
    ShowTutorialMask(2).Forget();
}

void TutorialDirector::PlaceSkillsBubble(const BlockField& field) {
    // The bubble explains the skill blocks, so it must not hide them: it goes to the half of
    // the screen that has fewer of them.
    auto* mask = _owner->transform().Find("TutorialMasks/Skills");
    auto* panel = mask ? mask->Find("Panel") : nullptr;
    auto bubble = panel ? Engine::RectTransform::Find(panel->gameObject()) : nullptr;
    if (!bubble) return;
    // With three skill blocks above the split and one below, the bubble goes low, to -230; on a
    // tie it goes high, to 300.
    int above = 0, below = 0;
    for (const auto& b : field.BlockSet()) {
        if (!dynamic_cast<Blocks::TriggerItem*>(b.get())) continue;
        // Converted to the mask's own space, because the split height is given in those units and
        // not in world units.
        const float y = mask->InverseTransformPoint(b->transform().position()).y;
        ++(y > kSkillsBubbleSplitY ? above : below);
    }
    const float y = above > below ? kSkillsBubbleLowY : kSkillsBubbleHighY;
    bubble->SetAnchoredPosition({bubble->anchoredPosition().x, y});
}

Engine::Task<void> TutorialDirector::ShowStarsTutorial() {
    static const std::string key = "is_should_show_stars_tutorial";
    co_await Engine::OwnedBy(*_owner);
    if (Engine::PlayerPrefs::GetInt(key, 0) != 0) co_return;
    Engine::PlayerPrefs::SetInt(key, 1);
    auto group = _w.starsGroup.Get();
    auto canvas = group ? group->GetComponent<Engine::UI::Canvas>() : nullptr;
    // The canvas's own sorting is remembered here, raised while the mask is open, and put back
    // after the click.
    const int order = canvas ? canvas->sortingOrder() : 0;
    const bool overrides = canvas ? canvas->overrideSorting() : false;
    if (canvas) {
        canvas->SetOverrideSorting(true);
        canvas->SetSortingOrder(kStarsTutorialSortingOrder);
    }
    co_await ShowTutorialMask(1);
    // The wait may last long enough for the canvas to be destroyed, so it is checked again before
    // it is touched.
    if (canvas && !canvas->IsDestroyed()) {
        canvas->SetSortingOrder(order);
        canvas->SetOverrideSorting(overrides);
    }
}

void TutorialDirector::WaitForShowTutorialHand(bool showAtOnce) {
    _handCts.Cancel();
    // A cancelled source stays cancelled, so each wait needs a fresh one; cancelling the old one
    // first leaves at most one wait pending.
    _handCts = Engine::CancellationTokenSource();
    WaitForTutorialHand(showAtOnce, _handCts.Token()).Forget();
}

Engine::Task<void> TutorialDirector::WaitForTutorialHand(bool showAtOnce,
                                                         Engine::CancellationToken token) {
    co_await Engine::OwnedBy(*_owner);
    if (!showAtOnce) {
        auto wait = Engine::Delay(kHandWaitSeconds, Engine::DelayType::DeltaTime,
                                  Engine::PlayerLoopTiming::Update, token);
        co_await wait;
    }
    // Covers a cancel that came during the delay, so a stopped hint does not appear afterwards.
    if (token.IsCancellationRequested()) co_return;
    ShowTutorialHand();
}

bool TutorialDirector::IsTutorialHandShown() const {
    auto light = _w.lightTutorial.Get();
    return light && light->activeSelf();
}

bool TutorialDirector::HandTarget(Vector3& position) const {
    if (!IsTutorialHandShown()) return false;
    auto hand = _w.tutorialHand.Get();
    if (!hand) return false;
    position = hand->transform().position();
    return true;
}

void TutorialDirector::ShowTutorialHand() {
    const Vector2 fireDirection = _aim->FireDirection();
    const float theta = Aim::UnsignedAngle(Aim::Up(), fireDirection);
    // Past 50 degrees from straight up nothing is shown, which also keeps the cosine used as a
    // divisor below well away from zero.
    if (theta > kHandMaxAngle) return;
    auto handObject = _w.tutorialHand.Get();
    auto hand = handObject ? Engine::RectTransform::Find(*handObject) : nullptr;
    SetActive(_w.lightTutorial, true);
    if (_handTween) {
        _handTween->Kill();
        _handTween.reset();
    }
    if (!hand) return;
    const float s = PlayCanvasScale();
    const Vector3 f = _aim->FirePosition();
    // Dividing by the cosine keeps the hand 250 scaled units above the fire position at any
    // allowed angle. At scale 1 and 50 degrees the length is about 389, which gives 250 up and
    // about 298 sideways.
    const Vector2 d = fireDirection.normalized() * (250 * s / std::cos(theta * Aim::kDegToRad));
    hand->transform().SetPosition({f.x + d.x, f.y + d.y, hand->transform().position().z});
    const float x = hand->anchoredPosition().x;
    auto seq = Engine::Sequence::Create();
    // The first leg moves at 100 units a second, the loop's average pace: from x = 50 it takes 1.5
    // s to reach -100. A start left of -100 would give a negative time, so it is held at zero.
    seq->Append(Engine::UI::DOAnchorPosX(*hand, -100, std::max(0.0f, (x + 100) / 100)));
    auto loop = Engine::Sequence::Create();
    loop->Append(Engine::UI::DOAnchorPosX(*hand, 100, 2))
        ->Append(Engine::UI::DOAnchorPosX(*hand, -100, 2));
    loop->SetLoops(-1);
    // Paused so that it does not compete with the first leg for the hand's position; the
    // completion callback starts it.
    loop->Pause();
    seq->OnComplete([this, loop] {
        // The stored tween must become the loop here, or a later stop would kill the finished
        // first leg and leave the endless sweep running.
        _handTween = loop;
        loop->Play();
    });
    _handTween = seq;
}

// Ends both stages of the hint, the pending wait and the running sweep, so it can be called in
// either.
void TutorialDirector::StopShowOrWaitForTutorialHand() {
    SetActive(_w.lightTutorial, false);
    _handCts.Cancel();
    if (_handTween) {
        _handTween->Kill();
        _handTween.reset();
    }
}

}  // namespace Game::BVB
