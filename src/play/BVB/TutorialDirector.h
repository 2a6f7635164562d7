#pragma once
/// TutorialDirector: the play's tutorials. The start, stars and skills masks (each closed by its
/// button), the skills bubble placed clear of the skill blocks, and the hand that shows how to aim
/// after the player has waited (at once on the very first round).

#include <vector>

#include "platform/Cancellation.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Task.h"
#include "platform/Tween.h"

namespace Engine {
class Component;
class GameObject;
namespace UI {
class Button;
}
}  // namespace Engine

namespace Game::BVB {

class AimController;
class BlockField;

class TutorialDirector {
public:
    struct Wiring {
        std::vector<Engine::Ref<Engine::UI::Button>> tutorialButtons;
        Engine::Ref<Engine::GameObject> lightTutorial;
        Engine::Ref<Engine::GameObject> tutorialHand;
        Engine::Ref<Engine::GameObject> starsGroup;
    };

    /// `owner` is the play content: its tasks and clicks belong to it, and its "TutorialMasks"
    /// hold the masks. The hand aims along `aim`'s fire direction.
    void Setup(Wiring wiring, Engine::Component& owner, const AimController& aim);
    void Shutdown();

    void HideTutorialMasks();
    /// Shows mask `index` alone until its button is clicked.
    Engine::Task<void> ShowTutorialMask(int index);
    void ShowStartTutorial();
    void ShowSkillTutorial(const BlockField& field);
    /// Moves the skills tutorial's bubble off the skill blocks of the field.
    void PlaceSkillsBubble(const BlockField& field);
    Engine::Task<void> ShowStarsTutorial();

    /// (Re)starts the wait for the hand: 5 s, or none before the first round of the first level.
    void WaitForShowTutorialHand(bool showAtOnce);
    void ShowTutorialHand();
    void StopShowOrWaitForTutorialHand();
    bool IsTutorialHandShown() const;
    /// While the hand shows: where the gun should point (world), else false.
    bool HandTarget(Engine::Vector3& position) const;

private:
    Engine::Task<void> WaitForTutorialHand(bool showAtOnce, Engine::CancellationToken token);

    Wiring _w;
    Engine::Component* _owner = nullptr;
    const AimController* _aim = nullptr;
    Engine::CancellationTokenSource _handCts;
    Engine::Tween::Ptr _handTween;
};

}  // namespace Game::BVB
