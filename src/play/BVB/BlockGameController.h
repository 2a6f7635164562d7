#pragma once
/// BlockGameController: the heart of the ball-versus-blocks play. One instance lives in the game
/// scene under the game page; it owns the level being played and runs every flow of play
/// (start-up, level creation and restore, the round loop, the end of a round and of a level).
/// Each concern is a part of its own, driven from here:
///   LevelState       the level's data: record, score, rounds, status, stars, balls to fire;
///   BlockField       the grid of blocks, their templates and pools;
///   AimController    pointer aiming, fire direction, the trajectory preview;
///   PlayHud          labels, score and star bars, the gun and collect button swap;
///   TutorialDirector tutorial masks, the skills bubble, the aiming hand;
///   PlayAnalytics    the play's events, fed by the observation signals below.
/// Blocks, balls, beams, the recycle frame and the play area reach the controller only through
/// the IPlayHost it hands them (PlayHost.h). The hit path: a ball's contact -> the block's
/// UnderAttack -> host.AttackBlock -> KillBlock at zero hit points -> the field drops the block
/// -> the level state counts the bricks and the score.

#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "config/ReactiveProperty.h"
#include "platform/Cancellation.h"
#include "platform/ComponentRegistry.h"
#include "platform/Disposable.h"
#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Signal.h"
#include "platform/Task.h"
#include "play/Aim/AimController.h"
#include "play/BVB/BlockField.h"
#include "play/BVB/BonusLevel.h"
#include "play/BVB/LevelState.h"
#include "play/BVB/LuckyRounds.h"
#include "play/BVB/PlayAnalytics.h"
#include "play/BVB/PlayHost.h"
#include "play/BVB/PlayHud.h"
#include "play/BVB/TutorialDirector.h"
#include "play/Level/GameLevel.h"

namespace Engine {
class GameObject;
class Prefab;
class CircleCollider2D;
class LegacyAnimation;
class SkeletonAnimation;
namespace UI {
class Button;
class Image;
class Text;
}  // namespace UI
}  // namespace Engine

namespace Game::BVB {

class BlockGameController : public Engine::Component,
                            public IPlayHost,
                            private IBonusLevelHost,
                            private ILuckyRoundsHost {
public:
    static constexpr std::string_view TypeName = "Game.BVB.BlockGameController";
    static constexpr std::string_view ContentPrefabPath = "BVB/Prefabs/UI/BlockGameContent";
    static constexpr int BallAttack = 1;

    /// The live controller; null before one awakes and after it is destroyed. For tests: the
    /// play's parts are given their host, tools and pages use FindInScene.
    static BlockGameController* Instance();
    /// The controller of the play content in the loaded scenes (active objects only), or null.
    static BlockGameController* FindInScene();

    // --- state read by other components and tools ---
    GameLevel& currentLevel;
    bool HasCurrentLevel() const override { return _level.hasLevel; }
    const OFramework::Cfg::ReactiveProperty<int>& Score() const { return _level.score; }
    OFramework::Cfg::ReactiveProperty<int>& Stars() { return _level.stars; }
    GameStatus Status() const { return _level.status; }
    float BallSpeed() const override { return _ballSpeed; }
    bool IsLoadInitialized() const { return _isLoadInitialized; }
    int SingleRoundBreakCount() const { return _level.singleRoundBreakCount; }
    Engine::Vector2 FireDirection() const { return _aim.FireDirection(); }
    bool IsDragging() const { return _aim.IsDragging(); }
    int BallsInPlay() const { return static_cast<int>(_ballList.size()); }
    int TargetBlockCount() const override { return _level.targetBlockCount.Value(); }
    Engine::Transform* MainGameContainer() const override;
    Engine::Transform* TriggerAttackersContainer() const override;
    Engine::Vector3 GameTop() const override;
    Engine::Vector3 GameBottom() const override;

    // --- aiming and firing (pointer events of the play area) ---
    void OnPointerDown(const Engine::EventSystems::PointerEventData& data) override;
    void OnPointerDrag(const Engine::EventSystems::PointerEventData& data) override;
    void OnPointerUp(const Engine::EventSystems::PointerEventData& data) override;
    void ChangeFireDirection(Engine::Vector2 direction) { _aim.ChangeFireDirection(direction); }
    void ShowLine() { _aim.ShowLine(); }
    void HideLine() override { _aim.HideLine(); }
    void DrawFireLine() { _aim.DrawFireLine(_tutorial.IsTutorialHandShown()); }

    // --- balls and blocks ---
    std::shared_ptr<Attackers::Ball> CreateBall(
        const std::function<void(const std::shared_ptr<Attackers::Ball>&)>& onGet = {}) override;
    void RemoveBall(const std::shared_ptr<Attackers::Ball>& ball) override;
    void AttackBlock(Blocks::BlockItem& blockItem, int attack) override;

    // --- level flow ---
    Engine::Task<void> EndLevel(bool isFinished) override;
    int GetCurrentLevelStar() const { return _level.GetCurrentLevelStar(); }
    int GetFullScore() const { return _level.GetFullScore(); }
    int GetFullStarCount() const { return LevelState::GetFullStarCount(); }

    // --- observation (the play analytics, the headless driver); fired after the flow step ---
    /// After a level is built (CreateLevel).
    Engine::Signal<> onLevelCreated;
    /// After a round starts (round count raised).
    Engine::Signal<> onRoundStarted;
    /// At the end of a round: the bricks broken in it.
    Engine::Signal<int> onRoundFinished;
    /// A normal level won: level number (before it is raised), score, stars, rounds.
    Engine::Signal<int, int, int, int> onLevelWon;
    /// A level torn down (EndLevel): whether it was special.
    Engine::Signal<bool> onLevelEnded;

    static void Reflect(Engine::TypeBuilder<BlockGameController>& t);

    // --- further operations of the play (used by pages, tools and tests) ---
    static constexpr int kNormalMaxBallCount = LevelState::kNormalMaxBallCount;
    static constexpr int kSpecialMaxBallCount = LevelState::kSpecialMaxBallCount;
    static constexpr float kSaveInterval = 0.2f;
    static constexpr std::string_view SuccessPopupPath = "BVB/Prefabs/UI/SuccessPopup";
    static constexpr std::string_view LaunchPageName = "LaunchPage";
    static constexpr std::string_view BlockPrefabFolder = BlockField::BlockPrefabFolder;

    /// The next normal level from the level table for the player's level (the last normal row
    /// once past the end). Throws std::out_of_range without normal rows.
    static GameLevel GetNextNormalGameLevel();
    /// Whether the saved level exists, holds a brick and is not special.
    static bool IsLevelShouldRestore();

    int MaxBallCount() const { return _level.maxBallCount; }
    int BallCount() const { return _level.ballCount.Value(); }
    const std::vector<std::shared_ptr<Attackers::Ball>>& Balls() const { return _ballList; }
    const std::vector<std::shared_ptr<Blocks::BlockItem>>& BlockSet() const {
        return _field.BlockSet();
    }
    /// The block covering cell (column x, row y), or null.
    Blocks::BlockItem* BlockAt(int x, int y) const { return _field.BlockAt(x, y); }
    bool IsRemoving() const { return _isRemoving; }
    std::array<int, 3> ScoreArray() const { return _level.scoreArray; }
    Engine::Vector3 FirePosition() const { return _aim.FirePosition(); }

    Engine::Vector2 GetBlockLocalPos(const BlockData& blockData) const;
    std::shared_ptr<Blocks::BlockItem> CreateBlock(const BlockData& blockData);
    void KillBlock(Blocks::BlockItem& blockItem);
    void RemoveBlock(Blocks::BlockItem& blockItem);
    void ReturnBall(const std::shared_ptr<Attackers::Ball>& ball, bool isDisabledPhysics);
    std::shared_ptr<Attackers::Ball> FireBall();
    void CreateLevel(GameLevel gameLevel) override;
    /// Starts a normal round (the release of an accepted aim).
    void StartRound();
    void RemoveAllBalls();
    void OnCollectClick();
    /// Gathers a reward of the running special level (its hit rewards).
    void AddSpecialReward(int id, int count, Engine::Vector3 vfxPosition);
    /// The rewards gathered in the running special level, by item id.
    const std::map<int, int>& SpecialLevelRewards() const { return _special.Rewards(); }

    // scoring
    void AddScores(Blocks::BlockItem& blockItem);
    void RefreshScores() { _hud.RefreshScores(); }
    void ShowScoreVFX();
    /// The cash reward popup of a won level.
    Engine::Task<void> ShowLevelRewards();

    // tutorials
    void HideTutorialMasks() { _tutorial.HideTutorialMasks(); }
    void ShowTutorialHand() { _tutorial.ShowTutorialHand(); }
    void StopShowOrWaitForTutorialHand() { _tutorial.StopShowOrWaitForTutorialHand(); }
    bool IsTutorialHandShown() const { return _tutorial.IsTutorialHandShown(); }
    /// Moves the skills tutorial's bubble off the skill blocks of the field.
    void PlaceSkillsBubble() { _tutorial.PlaceSkillsBubble(_field); }

    /// The handle the play's parts are given (empty once the controller is destroyed).
    const PlayHost& Host() const { return _host; }

    // IPlayHost
    int LevelMaxHp() const override { return _level.currentLevel.maxHp; }
    bool IsSpecialLevel() const override { return _level.currentLevel.isSpecial; }
    Engine::Transform& PlayTransform() const override { return transform(); }

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

public:
    BlockGameController();

private:
    using BallPtr = std::shared_ptr<Attackers::Ball>;

    Engine::Task<void> StartUp();
    Engine::Task<void> PreLoad();
    Engine::Task<void> InitializeLevel();
    Engine::Task<void> CreateNextLevel();
    Engine::Task<void> CreateNextNormalLevel();
    /// The bonus level, or a normal one when the level table offers none.
    Engine::Task<void> CreateSpecialLevel();
    Engine::Task<void> FinishSpecialLevel();
    Engine::Task<void> ShowRoundLuckyRewards();
    Engine::Task<void> Fire(Engine::CancellationToken token);
    Engine::Task<void> WaitForSpeedUp(Engine::CancellationToken token);
    Engine::Task<void> FinishNormalLevel();
    void FinishRound();
    void FinishLevel();
    void RefreshTargetCount();
    void RefreshLevelLabel();
    void SetStatus(GameStatus status);
    void StopRoutines();
    void SaveLevel() override;
    // hosting the bonus level and the lucky rounds
    Engine::CancellationToken LifeToken() const override;
    BonusLevelScene Scene() const override;
    const GameLevel& CurrentLevel() const override { return _level.currentLevel; }
    GameLevel& CurrentLevel() override { return _level.currentLevel; }
    void SetStars(int stars) override { _level.stars.SetValue(stars); }
    void RefreshStarGroup() override;
    void BeginRound() override;
    void FireStreamBall() override { FireBall(); }
    void SetBallCount(int count) override { _level.ballCount.SetValue(count); }
    void SwapGunAndCollect(bool showCollect) override { _hud.SwapGunAndCollect(showCollect); }
    void ClearDragging() override { _aim.ClearDragging(); }
    BallPtr NewBall();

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
    Engine::Ref<Engine::GameObject> _specialLoading;
    Engine::Ref<Engine::CircleCollider2D> _probeBall;
    Engine::Ref<Engine::UI::Image> _reflectBallImg;
    Engine::Ref<Engine::GameObject> _fireLineObject;
    PlayHud::Wiring _hudWiring;
    TutorialDirector::Wiring _tutorialWiring;

    // the parts
    LevelState _level;
    BlockField _field;
    AimController _aim;
    PlayHud _hud;
    TutorialDirector _tutorial;
    PlayAnalytics _analytics;
    BonusLevel _special{static_cast<IBonusLevelHost&>(*this)};
    LuckyRounds _lucky{static_cast<ILuckyRoundsHost&>(*this)};
    PlayHost _host;

    // the balls
    std::shared_ptr<Engine::Prefab> _ballPrefab;
    std::vector<BallPtr> _ballList;
    std::vector<BallPtr> _removeSnapshot;
    float _ballSpeed = 0;
    bool _isLoadInitialized = false;
    bool _isRemoving = false;
    int _removingLeft = 0;
    float _saveElapsed = 0;
    double _lastHitSoundTime = -1;
    Engine::CancellationTokenSource _fireCts;
    Engine::CancellationTokenSource _speedUpCts;
    std::vector<Engine::Subscription> _subscriptions;
};

}  // namespace Game::BVB
