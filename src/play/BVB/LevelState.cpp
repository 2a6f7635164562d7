/*
 * Applies what happens in a level to its record and observable counters, and answers what follows
 * from them. Begin stores the record that the round and block methods then edit, and
 * RefreshScoreArray must follow it before the star rating fits the new level. Blocks are matched
 * by their whole position list, and a list that matches nothing changes nothing.
 */
#include "play/BVB/LevelState.h"

#include <algorithm>
#include <limits>

#include "config/Tables/GlobalCfg.h"
#include "play/BVB/BVBSystem.h"

namespace Game::BVB {

void LevelState::Begin(GameLevel level, int fireCount) {
    ballCount.SetValue(fireCount);
    currentLevel = std::move(level);
    hasLevel = true;
    score.SetValue(currentLevel.score);
}

void LevelState::BeginRound() {
    currentLevel.roundCount += 1;
    singleRoundBreakCount = 0;
}

int LevelState::AddBreak(int baseScore) {
    // Incrementing first makes the opening brick count as one: with a base of 10, three breaks pay
    // 10, 20 and 30, or 60 in all.
    const int points = ++singleRoundBreakCount * baseScore;
    score.SetValue(score.Value() + points);
    return points;
}

void LevelState::RefreshScoreArray(int baseScore) {
    scoreArray = GetScoreArray(currentLevel, baseScore);
}

void LevelState::SyncBlockHp(const std::vector<Vector2Int>& positions, int hp) {
    for (auto& data : currentLevel.blocks)
        if (data.positions == positions) {
            data.hp = hp;
            return;
        }
}

void LevelState::RemoveBlockData(const std::vector<Vector2Int>& positions) {
    auto it = std::find_if(currentLevel.blocks.begin(), currentLevel.blocks.end(),
                           [&](const BlockData& b) { return b.positions == positions; });
    if (it != currentLevel.blocks.end()) currentLevel.blocks.erase(it);
}

int LevelState::GetCurrentLevelStar() const {
    return StarsForScore(scoreArray, score.Value());
}

int LevelState::GetFullStarCount() {
    const auto list = Cfg::GlobalCfg::Stars2SpecialLevel();
    // With no configured list the goal is the largest int, out of practical reach; an index past
    // the end keeps the last entry.
    if (list.empty()) return std::numeric_limits<int>::max();
    auto* system = BVBSystem::Instance();
    const int index = system ? system->SpecialLevel() : 0;
    if (index < 0) return list.front();
    return index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)] : list.back();
}

bool LevelState::IsLevelShouldFinish(int ballsInPlay) const {
    if (targetBlockCount.Value() == 0) return true;
    return currentLevel.isSpecial && ballsInPlay == 0 && ballCount.Value() == 0;
}

}  // namespace Game::BVB
