#include "play/BVB/BVBSystem.h"

#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "config/Tables/GlobalCfg.h"
#include "config/Tables/TreasureCfg.h"
#include "framework/Data/DataFields.h"
#include "framework/Event/EventManager.h"
#include "framework/Orrin.h"

namespace Game::BVB {
namespace {

/// Single-precision rounding to the nearest integer, halves to even (the default rounding mode).
int RoundHalfEven(float v) {
    return static_cast<int>(std::nearbyint(v));
}

}  // namespace

void BVBSystemData::OnDefault() {
    specialLevel = 0;
    stars = 0;
    treasureHP = 0;
    treasureLevel = 0;
    treasureDay = 0;
}

void BVBSystemData::OnRestore() {
    treasureLevel = 1;
    treasureDay += 1;
    treasureHP = 0;
    if (treasureLevel > Cfg::GlobalCfg::MaxTreasureLevel()) return;
    auto table = OFramework::Orrin::GetCfg<Cfg::TreasureCfg>();
    if (!table || table->GetEntryCount() == 0) return;
    const Cfg::TreasureCfgEntry* row = &table->EntryList().back();
    for (const auto& r : table->EntryList()) {
        if (r.Day() == treasureDay) {
            row = &r;
            break;
        }
    }
    const auto& hp = row->HP();
    if (treasureLevel - 1 < static_cast<int>(hp.size())) treasureHP = hp[treasureLevel - 1];
}

void GameLevelData::Fields(OFramework::DataFields& f) {
    // The level travels as its own JSON object; a record without one restores nothing.
    nlohmann::ordered_json level;
    if (!f.IsReading() && currentLevel) level = *currentLevel;
    f("currentLevel", level);
    if (!f.IsReading()) return;
    currentLevel.reset();
    if (level.is_null()) return;
    // A damaged level is not played: it is reported (the save is kept aside) and the next
    // level comes from the table.
    try {
        if (!level.is_object()) throw LevelFormatError("the level is not a JSON object");
        GameLevel read = nlohmann::json::parse(level.dump()).get<GameLevel>();
        GameLevel::CheckSaved(read);
        currentLevel = std::move(read);
    } catch (const std::exception& e) {
        f.RejectValue("currentLevel", e.what());
    }
}

void BVBSystem::OnSystemInit() {
    _data = OFramework::Orrin::LoadData<BVBSystemData>();
    _levelData = OFramework::Orrin::LoadData<GameLevelData>();
}

void BVBSystem::OnSystemUnInit() {
    if (OFramework::Event::EventManager::Instance()) OFramework::Orrin::UnregisterAllEvents(this);
}

void BVBSystem::SetSpecialLevel(int value) {
    _data->specialLevel = value;
    _data->Save();
}

void BVBSystem::SetStars(int value) {
    _data->stars = value;
    _data->Save();
}

const GameLevel* BVBSystem::CurrentLevel() const {
    return _levelData->currentLevel ? &*_levelData->currentLevel : nullptr;
}

void BVBSystem::SaveGameLevel(const GameLevel& gameLevel) {
    _levelData->currentLevel = gameLevel;
    _levelData->Save();
}

void BVBSystem::Save() {
    _data->Save();
    _levelData->Save();
}

std::array<int, 3> GetScoreArray(const GameLevel& gameLevel, int baseScore) {
    const std::int32_t t = gameLevel.totalTargetCount;
    const std::int32_t b = baseScore;
    // 32-bit arithmetic as the score has always been computed; wraps like it for absurd tables.
    const auto tb =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(t) * static_cast<std::uint32_t>(b));
    const auto f = static_cast<std::int32_t>(static_cast<std::uint32_t>(tb) *
                                             static_cast<std::uint32_t>(t + 1)) /
                   2;
    return {b, RoundHalfEven(0.1f * static_cast<float>(f)),
            RoundHalfEven(0.2f * static_cast<float>(f))};
}

int StarsForScore(const std::array<int, 3>& thresholds, int score) {
    int stars = 0;
    for (int t : thresholds) stars += score > t ? 1 : 0;
    return stars;
}

std::array<int, 6> BreakThresholds(int totalTargetCount) {
    const float t = static_cast<float>(totalTargetCount);
    return {1,
            RoundHalfEven(t * 0.11f),
            RoundHalfEven(t * 0.31f),
            RoundHalfEven(t * 0.51f),
            RoundHalfEven(t * 0.61f),
            RoundHalfEven(t * 0.81f)};
}

int EncourageTypeFor(int totalTargetCount, int broken) {
    const auto thresholds = BreakThresholds(totalTargetCount);
    int type = 0;
    for (int i = 0; i < 6; ++i)
        if (thresholds[i] <= broken) type = i + 1;
    return type;
}

}  // namespace Game::BVB
