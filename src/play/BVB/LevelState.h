#pragma once
/// LevelState: the plain data of the level being played (hit points and blocks in its record,
/// score, rounds, status, stars, balls to fire) and the rules read off it. No scene objects:
/// the controller applies it, the HUD shows it, the field edits its block list.

#include <array>
#include <cstdint>
#include <vector>

#include "config/ReactiveProperty.h"
#include "play/Level/GameLevel.h"

namespace Game::BVB {

enum class GameStatus : std::int32_t { Wait = 0, InRound = 1, End = 2 };

struct LevelState {
    static constexpr int kNormalMaxBallCount = 300;
    static constexpr int kSpecialMaxBallCount = 100;

    GameLevel currentLevel;
    bool hasLevel = false;
    GameStatus status = GameStatus::Wait;
    /// Balls left to fire in this round.
    OFramework::Cfg::ReactiveProperty<int> ballCount{0};
    OFramework::Cfg::ReactiveProperty<int> score{0};
    /// Bricks on the field.
    OFramework::Cfg::ReactiveProperty<int> targetBlockCount{0};
    /// Stars gathered towards the next special level.
    OFramework::Cfg::ReactiveProperty<int> stars{0};
    std::array<int, 3> scoreArray{};
    int singleRoundBreakCount = 0;
    int maxBallCount = kNormalMaxBallCount;

    /// A new level: its record, score and a full volley.
    void Begin(GameLevel level, int fireCount);
    /// A round starts: counted, no brick broken yet.
    void BeginRound();
    /// A brick broke in the round: the points it is worth (the n-th brick of a round is worth n
    /// times `baseScore`), added to the score.
    int AddBreak(int baseScore);
    /// The score thresholds of the current level.
    void RefreshScoreArray(int baseScore);

    /// The stored hit points of the block at `positions`.
    void SyncBlockHp(const std::vector<Vector2Int>& positions, int hp);
    /// Drops the record of the block at `positions`.
    void RemoveBlockData(const std::vector<Vector2Int>& positions);

    int GetCurrentLevelStar() const;
    int GetFullScore() const { return scoreArray[2]; }
    /// Stars that turn the next level special (from the configured list by special-level index).
    static int GetFullStarCount();
    /// No brick left, or (special level) nothing in play and nothing left to fire.
    bool IsLevelShouldFinish(int ballsInPlay) const;
};

}  // namespace Game::BVB
