#pragma once
/// BlockGameController: the heart of the ball-versus-blocks play. One instance lives in the game
/// scene under the game page; it owns the level being played, the grid of block objects, the
/// balls in flight and the game status, and runs every flow of play (start-up, level creation
/// and restore, the round loop, the end of a round and of a level).

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/ReactiveProperty.h"
#include "platform/Cancellation.h"
#include "platform/ComponentRegistry.h"
#include "platform/Disposable.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Physics/Physics2D.h"
#include "platform/Signal.h"
#include "platform/Task.h"
#include "platform/Tween.h"
#include "play/Level/GameLevel.h"

namespace Engine {
class Transform;
class GameObject;
class Prefab;
class RectTransform;
class CircleCollider2D;
class LegacyAnimation;
class SkeletonAnimation;
namespace UI {
class Button;
class Image;
class Text;
}  // namespace UI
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
class AnimateLine;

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

    // --- further operations of the play (used by blocks, attackers, pages and tests) ---
    static constexpr int kNormalMaxBallCount = 300;
    static constexpr int kSpecialMaxBallCount = 100;
    static constexpr float kSaveInterval = 0.2f;
    static constexpr std::string_view SuccessPopupPath = "BVB/Prefabs/UI/SuccessPopup";
    static constexpr std::string_view LaunchPageName = "LaunchPage";
    static constexpr std::string_view BlockPrefabFolder = "BVB/Prefabs/Blocks/";

    /// The next normal level from the level table for the player's level (the last normal row
    /// once past the end). Throws std::out_of_range without normal rows.
    static GameLevel GetNextNormalGameLevel();
    /// Whether the saved level exists, holds a brick and is not special.
    static bool IsLevelShouldRestore();

    int MaxBallCount() const { return _maxBallCount; }
    int BallCount() const { return _ballCount.Value(); }
    const std::vector<std::shared_ptr<Attackers::Ball>>& Balls() const { return _ballList; }
    const std::vector<std::shared_ptr<Blocks::BlockItem>>& BlockSet() const { return _blockSet; }
    /// The block covering cell (column x, row y), or null.
    Blocks::BlockItem* BlockAt(int x, int y) const;
    bool IsRemoving() const { return _isRemoving; }
    std::array<int, 3> ScoreArray() const { return _scoreArray; }
    Engine::Vector3 FirePosition() const;

    Engine::Vector2 GetBlockLocalPos(const BlockData& blockData) const;
    std::shared_ptr<Blocks::BlockItem> CreateBlock(const BlockData& blockData);
    void KillBlock(Blocks::BlockItem& blockItem);
    void RemoveBlock(Blocks::BlockItem& blockItem);
    void ReturnBall(const std::shared_ptr<Attackers::Ball>& ball, bool isDisabledPhysics);
    std::shared_ptr<Attackers::Ball> FireBall();
    void CreateLevel(GameLevel gameLevel);
    /// Starts a normal round (the release of an accepted aim).
    void StartRound();
    void RemoveAllBalls();
    void OnCollectClick();
    void AddSpecialReward(int id, int count, Engine::Vector3 vfxPosition);

    // scoring
    void AddScores(Blocks::BlockItem& blockItem);
    void RefreshScores();
    void ShowScoreVFX();
    /// The cash reward popup of a won level; completes at once for now.
    Engine::Task<void> ShowLevelRewards();

    // tutorials
    void HideTutorialMasks();
    Engine::Task<void> ShowTutorialMask(int index);
    void ShowStartTutorial();
    void ShowSkillTutorial();
    /// Moves the skills tutorial's bubble off the skill blocks of the field.
    void PlaceSkillsBubble();
    Engine::Task<void> ShowStarsTutorial();
    void WaitForShowTutorialHand();
    void ShowTutorialHand();
    void StopShowOrWaitForTutorialHand();
    bool IsTutorialHandShown() const;

    // analytics hooks
    void OnLevelCreate();
    void OnRoundStart();
    void OnRoundFinished();
    void OnLevelFinished();
    void OnLevelEnd();

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    using BallPtr = std::shared_ptr<Attackers::Ball>;

    Engine::Task<void> StartUp();
    Engine::Task<void> PreLoad();
    Engine::Task<void> InitializeBlocks();
    Engine::Task<void> InitializeLevel();
    Engine::Task<void> CreateNextLevel();
    Engine::Task<void> CreateNextNormalLevel();
    Engine::Task<void> CreateSpecialLevel();
    Engine::Task<void> Fire(Engine::CancellationToken token);
    Engine::Task<void> WaitForSpeedUp(Engine::CancellationToken token);
    Engine::Task<void> FinishNormalLevel();
    Engine::Task<void> WaitForTutorialHand(Engine::CancellationToken token);
    void FinishRound();
    void FinishLevel();
    bool IsLevelShouldFinish() const;
    void RefreshTargetCount();
    void RefreshLevelLabel();
    void RefreshScoreBar();
    void RefreshStarBar(int stars);
    void SetStatus(GameStatus status);
    void StopRoutines();
    void SwapGunAndCollect(bool showCollect);
    void SaveLevel();
    void SyncBlockData(const Blocks::BlockItem& item);
    void OnPointer(const Engine::EventSystems::PointerEventData& data);
    void ShowFireEffect(bool show);
    BallPtr NewBall();
    std::shared_ptr<Engine::GameObject> NewBlock(const std::string& name);
    float CanvasScale() const;
    float CanvasHeight() const;
    bool Alive() const { return !IsDestroyed(); }

    // scene wiring
    Engine::Ref<Engine::GameObject> _gun;
    Engine::Ref<Engine::LegacyAnimation> _gunAni;
    Engine::Ref<Engine::GameObject> _firePos;
    Engine::Ref<Engine::UI::Button> _collectButton;
    Engine::Ref<Engine::GameObject> _levelContainer;
    Engine::Ref<Engine::GameObject> _ballContainer;
    Engine::Ref<Engine::GameObject> _triggerAttackersContainer;
    Engine::Ref<Engine::GameObject> _mainGameContainer;
    Engine::Ref<Engine::GameObject> _rewardContainer;
    Engine::Ref<Engine::GameObject> _encourageContainer;
    Engine::Ref<Engine::GameObject> _gameTop;
    Engine::Ref<Engine::GameObject> _gameBottom;
    Engine::Ref<Engine::GameObject> _inputMask;
    Engine::Ref<Engine::GameObject> _specialMask;
    Engine::Ref<Engine::GameObject> _speedUpAni;
    Engine::Ref<Engine::SkeletonAnimation> _fireEffect;
    Engine::Ref<Engine::SkeletonAnimation> _levelStartEffect;
    Engine::Ref<Engine::GameObject> _background;
    Engine::Ref<Engine::UI::Text> _targetCountText;
    Engine::Ref<Engine::UI::Text> _ballCountText;
    Engine::Ref<Engine::UI::Text> _scoreText;
    Engine::Ref<Engine::UI::Text> _starsText;
    Engine::Ref<Engine::UI::Text> _specialCashText;
    Engine::Ref<Engine::UI::Text> _specialCoinText;
    Engine::Ref<Engine::UI::Text> _levelText;
    Engine::Ref<Engine::UI::Image> _scoreProgress;
    Engine::Ref<Engine::UI::Image> _starProgress;
    std::vector<Engine::Ref<Engine::UI::Image>> _starMarkers;
    Engine::Ref<Engine::GameObject> _scoresGroup;
    Engine::Ref<Engine::GameObject> _starsGroup;
    Engine::Ref<Engine::GameObject> _starsTriangle;
    Engine::Ref<Engine::GameObject> _specialLoading;
    std::vector<Engine::Ref<Engine::UI::Button>> _tutorialButtons;
    Engine::Ref<Engine::GameObject> _lightTutorial;
    Engine::Ref<Engine::GameObject> _tutorialHand;
    Engine::Ref<Engine::CircleCollider2D> _probeBall;
    Engine::Ref<Engine::UI::Image> _reflectBallImg;
    Engine::Ref<Engine::GameObject> _fireLineObject;
    Engine::Ref<AnimateLine> _fireLine;

    // state
    std::vector<std::vector<Blocks::BlockItem*>> _blockItems;
    std::vector<std::shared_ptr<Blocks::BlockItem>> _blockSet;
    std::map<std::string, std::shared_ptr<Engine::Prefab>, std::less<>> _blockPrefabs;
    std::shared_ptr<Engine::Prefab> _ballPrefab;
    std::vector<BallPtr> _ballList;
    std::vector<BallPtr> _removeSnapshot;
    OFramework::Cfg::ReactiveProperty<int> _ballCount{0};
    OFramework::Cfg::ReactiveProperty<int> _score{0};
    OFramework::Cfg::ReactiveProperty<int> _targetBlockCount{0};
    OFramework::Cfg::ReactiveProperty<int> _stars{0};
    std::map<int, int> _specialLevelRewards;
    std::array<int, 3> _scoreArray{};
    int _singleRoundBreakCount = 0;
    bool _isDragging = false;
    GameStatus _status = GameStatus::Wait;
    Engine::Vector2 _fireDirection{0, 1};
    float _ballSpeed = 0;
    int _maxBallCount = kNormalMaxBallCount;
    bool _isLoadInitialized = false;
    bool _isRemoving = false;
    int _removingLeft = 0;
    bool _hasLevel = false;
    Engine::Vector2 _blockStartPos{};
    std::array<Engine::RaycastHit2D, 5> _hits{};
    float _saveElapsed = 0;
    double _lastHitSoundTime = -1;
    Engine::CancellationTokenSource _fireCts;
    Engine::CancellationTokenSource _speedUpCts;
    Engine::CancellationTokenSource _handCts;
    Engine::Tween::Ptr _gunSwap;
    Engine::Tween::Ptr _scoreFill;
    Engine::Tween::Ptr _starFill;
    Engine::Tween::Ptr _handTween;
    std::vector<std::shared_ptr<Engine::IDisposable>> _subscriptions;
};

}  // namespace Game::BVB
