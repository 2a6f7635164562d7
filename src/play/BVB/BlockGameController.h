#pragma once
/// BlockGameController: the heart of the ball-versus-blocks play. One instance lives in the game
/// scene under the game page; it owns the level being played, the grid of block objects, the
/// balls in flight and the game status, and runs every flow of play (start-up, level creation
/// and restore, the round loop, the end of a round and of a level).

#include <cstdint>
#include <memory>
#include <string_view>

#include "config/ReactiveProperty.h"
#include "platform/ComponentRegistry.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Signal.h"
#include "platform/Task.h"
#include "play/Level/GameLevel.h"

namespace Engine {
class Transform;
namespace EventSystems {
class PointerEventData;
}
}  // namespace Engine

namespace Game::BVB {

namespace Blocks {
class BlockItem;
}
namespace Attackers {
class Ball;
}

enum class GameStatus : std::int32_t { Wait = 0, InRound = 1, End = 2 };

class BlockGameController : public Engine::Component {
public:
    static constexpr std::string_view TypeName = "Game.BVB.BlockGameController";
    static constexpr std::string_view ContentPrefabPath = "BVB/Prefabs/UI/BlockGameContent";
    static constexpr int BallAttack = 1;

    /// The live controller; null before one awakes and after it is destroyed.
    static BlockGameController* Instance();

    // --- state read by other components and tools ---
    GameLevel currentLevel;
    bool HasCurrentLevel() const;
    const OFramework::Cfg::ReactiveProperty<int>& Score() const;
    OFramework::Cfg::ReactiveProperty<int>& Stars();
    GameStatus Status() const;
    float BallSpeed() const;
    bool IsLoadInitialized() const;
    int SingleRoundBreakCount() const;
    Engine::Vector2 FireDirection() const;
    bool IsDragging() const;
    int BallsInPlay() const;
    int TargetBlockCount() const;
    Engine::Transform* MainGameContainer() const;
    Engine::Transform* TriggerAttackersContainer() const;
    Engine::Vector3 GameTop() const;
    Engine::Vector3 GameBottom() const;

    // --- aiming and firing (pointer events of the play area) ---
    void OnPointerDown(const Engine::EventSystems::PointerEventData& data);
    void OnPointerDrag(const Engine::EventSystems::PointerEventData& data);
    void OnPointerUp(const Engine::EventSystems::PointerEventData& data);
    void ChangeFireDirection(Engine::Vector2 direction);
    void ShowLine();
    void HideLine();
    void DrawFireLine();

    // --- balls and blocks ---
    std::shared_ptr<Attackers::Ball> CreateBall(
        const std::function<void(const std::shared_ptr<Attackers::Ball>&)>& onGet = {});
    void RemoveBall(const std::shared_ptr<Attackers::Ball>& ball);
    void AttackBlock(Blocks::BlockItem& blockItem, int attack);

    // --- level flow ---
    Engine::Task<void> EndLevel(bool isFinished);
    int GetCurrentLevelStar() const;
    int GetFullScore() const;
    int GetFullStarCount() const;

    // --- observation for tools (the headless driver); fired after the matching flow step ---
    /// After a level is built (CreateLevel).
    Engine::Signal<> onLevelCreated;
    /// After a round starts (round count raised).
    Engine::Signal<> onRoundStarted;
    /// At the end of a round: the bricks broken in it.
    Engine::Signal<int> onRoundFinished;
    /// A normal level won: level number (before it is raised), score, stars, rounds.
    Engine::Signal<int, int, int, int> onLevelWon;

    static void Reflect(Engine::TypeBuilder<BlockGameController>& t);
};

}  // namespace Game::BVB
