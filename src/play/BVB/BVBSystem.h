#pragma once
/// The persistent state of the ball-versus-blocks play: stars towards the next special level,
/// the number of special levels started, the daily treasure counters, and the level in play.

#include <array>
#include <memory>
#include <optional>
#include <string_view>

#include "framework/Data/DataBase.h"
#include "framework/GameSystem/GameSystemBase.h"
#include "play/Level/GameLevel.h"
#include "progression/Data/DailyRestoreData.h"

namespace Game::BVB {

class BVBSystemData : public Marrowby::Data::DailyRestoreData {
public:
    static constexpr std::string_view TypeName = "Game.BVB.BVBSystemData";
    BVBSystemData() : DailyRestoreData(TypeName) { Init(); }

    int specialLevel = 0;
    int stars = 0;
    int treasureHP = 0;
    int treasureLevel = 0;
    int treasureDay = 0;

    void Fields(OFramework::DataFields& f) override {
        DailyRestoreData::Fields(f);
        f("specialLevel", specialLevel)("stars", stars)("treasureHP", treasureHP)(
            "treasureLevel", treasureLevel)("treasureDay", treasureDay);
    }

protected:
    void OnDefault() override;
    /// A new treasure day: level 1 of the next day's row.
    void OnRestore() override;
};

class GameLevelData : public OFramework::DataBase {
public:
    static constexpr std::string_view TypeName = "Game.BVB.GameLevelData";
    GameLevelData() : DataBase(TypeName) { TrackChanges(); }

    /// The level in play; absent until one has been saved. Call MarkChanged() after changing it.
    std::optional<GameLevel> currentLevel;

    void Fields(OFramework::DataFields& f) override;

protected:
    /// The level written straight to text, as the level's JSON writes it: a save is saved
    /// several times a second and after every kill.
    void AppendJsonText(std::string& out) override;
};

/// Appends the JSON text of `level` exactly as `nlohmann::ordered_json(level).dump()` writes it.
void AppendGameLevelJson(std::string& out, const GameLevel& level);

class BVBSystem : public Marrowby::GameSystemBase<BVBSystem> {
public:
    static constexpr std::string_view TypeName = "Game.BVB.BVBSystem";

    int SpecialLevel() const { return _data->specialLevel; }
    void SetSpecialLevel(int value);
    int Stars() const { return _data->stars; }
    void SetStars(int value);
    /// The saved level in play, or null.
    const GameLevel* CurrentLevel() const;
    /// Stores `gameLevel` as the level in play and saves it in the background; nothing happens
    /// when it equals the stored one.
    void SaveGameLevel(const GameLevel& gameLevel);
    void Save();

    const BVBSystemData& data() const { return *_data; }

protected:
    void OnSystemInit() override;
    void OnSystemUnInit() override;

private:
    std::shared_ptr<BVBSystemData> _data = std::make_shared<BVBSystemData>();
    std::shared_ptr<GameLevelData> _levelData = std::make_shared<GameLevelData>();
};

/// The three score thresholds of a level: [B, round(0.1 F), round(0.2 F)] with B the base score
/// and F = (T × B) × (T + 1) / 2 in 32-bit arithmetic (T = the level's bricks); single precision,
/// halves to even.
std::array<int, 3> GetScoreArray(const GameLevel& gameLevel, int baseScore);
/// Stars earned by `score`: the number of thresholds strictly below it.
int StarsForScore(const std::array<int, 3>& thresholds, int score);
/// The bricks-in-one-round thresholds of the six encouragement types, for T bricks.
std::array<int, 6> BreakThresholds(int totalTargetCount);
/// The encouragement type (1 … 6) for `broken` bricks in a round, or 0 for none.
int EncourageTypeFor(int totalTargetCount, int broken);

}  // namespace Game::BVB
