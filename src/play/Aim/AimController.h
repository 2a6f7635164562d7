#pragma once
/// AimController: the gun's aim. Pointer press, drag and release turn the gun within the fire
/// cone; an accepted release asks for a round. Draws the trajectory preview once per frame while
/// it is shown (a hidden preview is not cast: during a round it would draw nothing).

#include <array>

#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Physics/Physics2D.h"

namespace Engine {
class GameObject;
class CircleCollider2D;
class SkeletonAnimation;
namespace UI {
class Image;
}
namespace EventSystems {
class PointerEventData;
}
}  // namespace Engine

namespace Game::BVB {

class AnimateLine;
enum class GameStatus : std::int32_t;

class AimController {
public:
    struct Wiring {
        /// The play content: its rectangle takes the pointer, its position stands in for a
        /// missing fire position.
        Engine::Ref<Engine::GameObject> content;
        Engine::Ref<Engine::GameObject> gun;
        Engine::Ref<Engine::GameObject> firePos;
        Engine::Ref<Engine::GameObject> fireLineObject;
        Engine::Ref<Engine::UI::Image> reflectBallImg;
        Engine::Ref<Engine::CircleCollider2D> probeBall;
        Engine::Ref<Engine::SkeletonAnimation> fireEffect;
    };

    /// Takes the scene parts; makes the preview line when the template has none.
    void Setup(Wiring wiring);

    Engine::Vector2 FireDirection() const { return _fireDirection; }
    bool IsDragging() const { return _isDragging; }
    /// Forgets a held press (the bonus round's stream has stopped).
    void ClearDragging() { _isDragging = false; }
    Engine::Vector3 FirePosition() const;
    /// Turns the gun towards `direction`, clamped to the fire cone.
    void ChangeFireDirection(Engine::Vector2 direction);

    /// A press: starts tracking it when the play takes aim now.
    void OnPointerDown(const Engine::EventSystems::PointerEventData& data, GameStatus status,
                       bool isSpecial);
    void OnPointerDrag(const Engine::EventSystems::PointerEventData& data);
    /// A release: true when it ends an accepted aim that should start a round.
    bool OnPointerUp(const Engine::EventSystems::PointerEventData& data, GameStatus status,
                     bool isSpecial);

    void ShowLine();
    void HideLine();
    void DrawFireLine(bool tutorialLight);
    /// Once per frame: the preview, if shown.
    void Update(bool tutorialLight);

    void ShowFireEffect(bool show);
    /// The gun's release clip at the start of a volley; the effect hides when it completes.
    void PlayFreed();

private:
    /// The gun's aim at the pointer's point on the content, if the point is on it.
    bool PointerTarget(const Engine::EventSystems::PointerEventData& data,
                       Engine::Vector2& direction) const;
    void OnPointer(const Engine::EventSystems::PointerEventData& data);

    Wiring _w;
    Engine::Ref<AnimateLine> _fireLine;
    bool _isDragging = false;
    Engine::Vector2 _fireDirection{0, 1};
    std::array<Engine::RaycastHit2D, 5> _hits{};
};

}  // namespace Game::BVB
