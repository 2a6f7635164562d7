/*
 * Shows the level state on screen. Setup must come first: it stores the scene references and the
 * state pointer that the refresh methods read, and binds the two count labels so they follow their
 * values by themselves. Scores, stars and the level label change only when their refresh method is
 * called. Scene references are checked before use, so a missing part is skipped. The three stored
 * tweens let a new animation stop the one before it.
 */
#include "play/BVB/PlayHud.h"

#include <algorithm>
#include <string>

#include "platform/GameObject.h"
#include "platform/Transform.h"
#include "platform/UI/Button.h"
#include "platform/UI/Image.h"
#include "platform/UI/RectTransform.h"
#include "platform/UI/Text.h"
#include "platform/UI/UITweens.h"
#include "play/BVB/LevelState.h"
#include "play/BVB/SceneRefs.h"

namespace Game::BVB {

namespace {

constexpr float kGunSwapSeconds = 0.3f;

/// A fill that rises over 0.3 s and falls at once; the running fill stops first.
void AnimateFill(Engine::Tween::Ptr& running, const Engine::Ref<Engine::UI::Image>& ref,
                 float target) {
    // An earlier tween left running would keep writing the same fill amount and fight the new
    // target.
    if (running) {
        running->Kill();
        running.reset();
    }
    auto img = ref.Get();
    if (!img) return;
    target = std::clamp(target, 0.0f, 1.0f);
    // Going from 0.2 to 0.5 is animated, while a reset from 0.9 to 0 is set directly.
    if (target > img->fillAmount())
        running = Engine::UI::DOFillAmount(*img, target, 0.3f);
    else
        img->SetFillAmount(target);
}

}  // namespace

void PlayHud::Setup(Wiring wiring, LevelState& state) {
    _w = std::move(wiring);
    // Only the address is kept, so the state must outlive this object's use of it.
    _state = &state;
    _bindings.push_back(state.ballCount.Subscribe(
        [this](const int& v) { SetText(_w.ballCountText, "x" + std::to_string(v)); }));
    _bindings.push_back(state.targetBlockCount.Subscribe(
        [this](const int& v) { SetText(_w.targetCountText, std::to_string(v)); }));
}

void PlayHud::Shutdown() {
    for (auto* t : {&_gunSwap, &_scoreFill, &_starFill})
        if (*t) (*t)->Kill();
    _bindings.clear();
}

void PlayHud::RefreshScores() {
    const auto& thresholds = _state->scoreArray;
    const float full = static_cast<float>(_state->GetFullScore());
    // Markers beyond the three thresholds keep their place, and fewer markers than thresholds is
    // fine too.
    for (size_t i = 0; i < _w.starMarkers.size() && i < thresholds.size(); ++i) {
        auto marker = _w.starMarkers[i].Get();
        if (!marker) continue;
        auto& rect = marker->rectTransform();
        const auto* parent = rect.parentRect();
        const float w = parent ? parent->rect().width : 0.0f;
        // Each marker sits at its threshold's share of the parent's width: with thresholds 100,
        // 200 and 400 on a bar 600 wide, the offsets are 150, 300 and 600. A full score of zero
        // puts them all at 0 instead of dividing by it.
        rect.SetAnchoredPosition({full > 0 ? w * static_cast<float>(thresholds[i]) / full : 0, 0});
    }
    RefreshScoreBar();
}

void PlayHud::RefreshScoreBar() {
    const int score = _state->score.Value();
    SetText(_w.scoreText, "SCORE:" + std::to_string(score));
    const int full = _state->GetFullScore();
    AnimateFill(_scoreFill, _w.scoreProgress,
                full > 0 ? static_cast<float>(score) / static_cast<float>(full) : 0);
    const int stars = _state->GetCurrentLevelStar();
    for (size_t i = 0; i < _w.starMarkers.size(); ++i) {
        auto marker = _w.starMarkers[i].Get();
        if (!marker || marker->transform().childCount() == 0) continue;
        auto& lit = marker->transform().GetChild(0).gameObject();
        // Marker 0 needs one star, marker 1 two, and so on; the lit picture is the marker's first
        // child.
        const bool on = stars >= static_cast<int>(i) + 1;
        if (lit.activeSelf() != on) lit.SetActive(on);
    }
}

void PlayHud::RefreshStarBar(int stars) {
    const int full = LevelState::GetFullStarCount();
    SetText(_w.starsText, std::to_string(stars) + "/" + std::to_string(full));
    AnimateFill(_starFill, _w.starProgress,
                full > 0 ? static_cast<float>(stars) / static_cast<float>(full) : 0);
    const bool special = _state->hasLevel && _state->currentLevel.isSpecial;
    SetActive(_w.starsTriangle, !special);
    SetActive(_w.starsText, !special);
    if (special) {
        SetText(_w.specialCashText, "0");
        SetText(_w.specialCoinText, "0");
    }
    SetActive(_w.specialCashText, false);
    SetActive(_w.specialCoinText, false);
}

void PlayHud::RefreshLevelLabel(int playerLevel) {
    const bool special = _state->currentLevel.isSpecial;
    if (auto label = _w.levelText.Get()) {
        if (special) {
            label->SetText("BONUS LEVEL");
            label->SetColor({1, 1, 1, 0.7f});
        } else {
            label->SetText("LEVEL " + std::to_string(playerLevel));
            label->SetColor({1.0f / 255, 11.0f / 255, 62.0f / 255, 0.7f});
        }
    }
    ShowBallCount(!special);
    // Uses the stored star count, so a normal level shows its star bar again without a separate
    // call.
    if (!special) RefreshStarBar(_state->stars.Value());
    // Day and night: the background turns over for a bonus level.
    if (auto bg = _w.background.Get()) {
        bg->transform().SetLocalEulerAngles({0, 0, special ? 180.0f : 0.0f});
        if (auto img = bg->GetComponent<Engine::UI::Image>())
            img->SetColor(special ? Engine::Color{0.10f, 0.11f, 0.27f, 1}
                                  : Engine::Color{0.87f, 0.93f, 1.0f, 1});
    }
    SetActive(_w.scoresGroup, !special);
}

void PlayHud::ShowBallCount(bool show) {
    SetActive(_w.ballCountText, show);
}

void PlayHud::SwapGunAndCollect(bool showCollect) {
    if (_gunSwap) {
        _gunSwap->Kill();
        _gunSwap.reset();
    }
    auto gun = _w.gun.Get();
    auto button = _w.collectButton.Get();
    // Written for showing the collect button; the swap below reverses the roles to bring the gun
    // back.
    std::shared_ptr<Engine::GameObject> from = gun, to = button ? button->gameObjectPtr() : nullptr;
    if (!showCollect) std::swap(from, to);
    // With one side missing there is nothing to animate between, so the side that exists is
    // switched at once.
    if (!from || !to) {
        if (from) from->SetActive(false);
        if (to) to->SetActive(true);
        return;
    }
    auto seq = Engine::Sequence::Create();
    seq->Append(Engine::Tween::Scale(from->transform(), 0.0f, kGunSwapSeconds));
    // The callback runs later, when either object may be gone, so it looks both up again through
    // references.
    Engine::Ref<Engine::GameObject> fromRef = from, toRef = to;
    seq->AppendCallback([fromRef, toRef] {
        if (auto f = fromRef.Get()) f->SetActive(false);
        if (auto t = toRef.Get()) {
            // Shrunk to zero before it is activated, so it grows from nothing and does not flash
            // at its old size.
            t->transform().SetLocalScale({0, 0, 1});
            t->SetActive(true);
        }
    });
    seq->Append(Engine::Tween::Scale(to->transform(), 1.0f, kGunSwapSeconds));
    _gunSwap = seq;
}

}  // namespace Game::BVB
