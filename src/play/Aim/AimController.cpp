/*
 * Turns pointer input into a gun angle and draws the trajectory preview from the same direction. A
 * press starts a drag, and press and drag both go through the pointer's world point to one clamped
 * direction, which is stored and applied to the gun. A release only tells the caller whether to
 * start a round; it does not turn the gun again. The per-frame update casts from the fire position
 * along the stored direction and copies the result into the line and the bounce marker. Setup has
 * to run first, since it supplies the scene references that the rest looks up on each use.
 */
#include "play/Aim/AimController.h"

#include "platform/Physics/Collider2D.h"

#include "config/Tables/GlobalCfg.h"
#include "framework/Orrin.h"
#include "platform/ClipAnimation.h"
#include "platform/GameObject.h"
#include "platform/Transform.h"
#include "platform/UI/Image.h"
#include "platform/UI/PointerEventData.h"
#include "platform/UI/RectTransform.h"
#include "platform/UI/RectTransformUtility.h"
#include "play/Aim/AimMath.h"
#include "play/Aim/AnimateLine.h"
#include "play/Aim/FireLine.h"
#include "play/BVB/LevelState.h"
#include "play/BVB/SceneRefs.h"

namespace Game::BVB {

using Engine::Vector2;
using Engine::Vector3;
using OFramework::Orrin;

void AimController::Setup(Wiring wiring) {
    _w = std::move(wiring);
    _fireDirection = Aim::Up();
    // The preview line: the template's own, else one made here.
    if (auto go = _w.fireLineObject.Get()) {
        auto line = go->GetComponent<AnimateLine>();
        // A line already on the template keeps its own sprite, spacing and colour; the values
        // below apply only to one added here.
        if (!line) {
            line = go->AddComponent<AnimateLine>();
            line->_sprite =
                Orrin::ResMgr() ? Orrin::LoadSync<Engine::Sprite>("BVB/Sprites/UI/Dash") : nullptr;
            line->_space = 12;
            line->SetColor({0.004f, 0.043f, 0.243f, 0.55f});
            line->SetRaycastTarget(false);
        }
        _fireLine = line;
    }
}

// Falls back from the fire point to the content's position, then to the zero vector, so callers
// always get a usable origin.
Vector3 AimController::FirePosition() const {
    if (auto go = _w.firePos.Get()) return go->transform().position();
    auto content = _w.content.Get();
    return content ? content->transform().position() : Vector3{};
}

void AimController::ChangeFireDirection(Vector2 direction) {
    // With a limit of 60, a direction of (1, 0) lies at -90 degrees from up, so the gun turns to
    // -60 and the stored direction becomes about (0.87, 0.5).
    const auto aim = Aim::ClampAim(direction, Cfg::GlobalCfg::MaxFireAngle());
    _fireDirection = aim.direction;
    if (auto gun = _w.gun.Get()) gun->transform().SetLocalEulerAngles({0, 0, aim.angle});
}

bool AimController::PointerTarget(const Engine::EventSystems::PointerEventData& data,
                                  Vector2& direction) const {
    auto content = _w.content.Get();
    auto rect = content ? Engine::RectTransform::Find(*content) : nullptr;
    auto gun = _w.gun.Get();
    if (!rect || !gun) return false;
    auto camera = Orrin::PageMgr() ? Orrin::UICamera() : nullptr;
    Vector3 world;
    if (!Engine::RectTransformUtility::ScreenPointToWorldPointInRectangle(*rect, data.position(),
                                                                          camera.get(), world))
        return false;
    const Vector3 g = gun->transform().position();
    // Both points are in world space. The difference is left unnormalized because callers use only
    // its angle.
    direction = {world.x - g.x, world.y - g.y};
    return true;
}

void AimController::OnPointer(const Engine::EventSystems::PointerEventData& data) {
    Vector2 direction;
    if (PointerTarget(data, direction)) ChangeFireDirection(direction);
}

void AimController::OnPointerDown(const Engine::EventSystems::PointerEventData& data,
                                  GameStatus status, bool isSpecial) {
    if (isSpecial) {
        // A press during a special round steers the running stream, so it skips the charging
        // effect that a press before the round starts.
        if (status == GameStatus::InRound) {
            _isDragging = true;
            OnPointer(data);
            return;
        }
    } else if (status != GameStatus::Wait) {
        // A round is running, or the level is over and its finish flow runs.
        return;
    }
    _isDragging = true;
    OnPointer(data);
    if (auto effect = _w.fireEffect.Get()) {
        ShowFireEffect(true);
        effect->SetAnimation(0, "accumulate", true);
    }
}

void AimController::OnPointerDrag(const Engine::EventSystems::PointerEventData& data) {
    if (_isDragging) OnPointer(data);
}

bool AimController::OnPointerUp(const Engine::EventSystems::PointerEventData& data,
                                GameStatus status, bool isSpecial) {
    if (!_isDragging) return false;
    // Cleared before the checks below, so a rejected release still ends the drag.
    _isDragging = false;
    if (status == GameStatus::InRound || isSpecial) return false;
    Vector2 direction;
    if (PointerTarget(data, direction)) {
        const float max = Cfg::GlobalCfg::MaxFireAngle();
        // Measured on the raw pointer direction, not the clamped one: with a limit of 60, a
        // pointer at 70 degrees holds the gun at 60, but letting go there cancels the shot and
        // hides the effect. The sign is opposite to the gun's angle, which the symmetric range
        // makes harmless.
        const float b = Aim::SignedAngle(direction, Aim::Up());
        if (b >= -max && b <= max) return status == GameStatus::Wait;
    }
    ShowFireEffect(false);
    return false;
}

void AimController::ShowLine() {
    SetActive(_w.fireLineObject, true);
    SetActive(_w.reflectBallImg, true);
}

void AimController::HideLine() {
    SetActive(_w.fireLineObject, false);
    SetActive(_w.reflectBallImg, false);
}

void AimController::DrawFireLine(bool tutorialLight) {
    auto line = _fireLine.Get();
    if (!line) return;
    Aim::FireLineInput in;
    const Vector3 o = FirePosition();
    in.origin = {o.x, o.y};
    in.direction = _fireDirection;
    in.maxFireAngle = Cfg::GlobalCfg::MaxFireAngle();
    in.canvasScale = PlayCanvasScale();
    in.canvasHeight = PlayCanvasHeight();
    auto probe = _w.probeBall.Get();
    in.probe = probe.get();
    in.tutorialLight = tutorialLight;
    const Aim::FireLine result = Aim::ComputeFireLine(in, _hits);
    // Resizing resets every point to zero, so it happens only when the count changes, and the loop
    // then rewrites all of them.
    if (line->positionCount() != result.pointCount) line->SetPositionCount(result.pointCount);
    for (int i = 0; i < result.pointCount; ++i)
        line->SetPosition(i, result.points[static_cast<size_t>(i)]);
    if (auto marker = _w.reflectBallImg.Get()) {
        if (marker->enabled() != result.markerEnabled) marker->SetEnabled(result.markerEnabled);
        if (result.markerEnabled)
            marker->transform().SetPosition({result.marker.x, result.marker.y, 0});
    }
}

void AimController::Update(bool tutorialLight) {
    // During a round the preview is hidden: casting it would draw nothing.
    if (auto line = _w.fireLineObject.Get(); !line || line->activeInHierarchy())
        DrawFireLine(tutorialLight);
}

void AimController::ShowFireEffect(bool show) {
    SetActive(_w.fireEffect, show);
}

void AimController::PlayFreed() {
    auto effect = _w.fireEffect.Get();
    if (!effect) return;
    SetActive(_w.fireEffect, true);
    if (auto entry = effect->SetAnimation(0, "freed", false)) {
        Engine::Ref<Engine::SkeletonAnimation> ref = effect;
        // Captures only the effect's reference, so the callback does not depend on this controller
        // still existing when the clip ends.
        entry->Complete.Add([ref] { SetActive(ref, false); });
    }
}

}  // namespace Game::BVB
