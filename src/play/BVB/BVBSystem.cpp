/*
 * Keeps the play's lasting state and works out its score and encouragement steps. BVBSystem loads
 * two records at init: the counters, and the level in play. Setters change a record first and then
 * ask for a background save, while Save writes both directly. The level is written by hand-built
 * JSON text but read back through the JSON library in GameLevelData::Fields, so the two must agree
 * on names and structure. The scoring functions at the end share no state and depend only on their
 * arguments.
 */
#include "play/BVB/BVBSystem.h"

#include <charconv>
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
    // 2.5 gives 2 and 3.5 gives 4, where std::round would give 3 and 4.
    return static_cast<int>(std::nearbyint(v));
}

void AppendInt(std::string& out, std::int64_t n) {
    // The longest 64-bit value takes 20 characters with its sign, so the conversion always fits.
    // No terminator is written, hence the append by range.
    char buffer[24];
    auto written = std::to_chars(buffer, buffer + sizeof buffer, n);
    out.append(buffer, written.ptr);
}

void AppendMember(std::string& out, std::string_view name, std::int64_t value) {
    // The comma comes first, so this can only follow a member already written in the same object.
    // The name is not escaped and must need no escaping.
    out += ",\"";
    out += name;
    out += "\":";
    AppendInt(out, value);
}

void AppendBlocks(std::string& out, const std::vector<BlockData>& blocks) {
    out.push_back('[');
    bool firstBlock = true;
    for (const BlockData& b : blocks) {
        if (!firstBlock) out.push_back(',');
        firstBlock = false;
        out += "{\"positions\":[";
        bool firstCell = true;
        for (const Vector2Int& p : b.positions) {
            if (!firstCell) out.push_back(',');
            firstCell = false;
            out += "{\"x\":";
            AppendInt(out, p.x);
            out += ",\"y\":";
            AppendInt(out, p.y);
            out.push_back('}');
        }
        out.push_back(']');
        AppendMember(out, "blockType", static_cast<int>(b.blockType));
        AppendMember(out, "triggerType", static_cast<int>(b.triggerType));
        AppendMember(out, "brickShape", static_cast<int>(b.brickShape));
        AppendMember(out, "brickType", static_cast<int>(b.brickType));
        AppendMember(out, "hp", b.hp);
        AppendMember(out, "maxHp", b.maxHp);
        out.push_back('}');
    }
    out.push_back(']');
}

}  // namespace

// The order of members is part of the result, because the text has to match the ordered JSON. A
// new GameLevel field has to be added here in the same place.
void AppendGameLevelJson(std::string& out, const GameLevel& level) {
    out += "{\"level\":";
    AppendBlocks(out, level.level);
    out += ",\"blocks\":";
    AppendBlocks(out, level.blocks);
    AppendMember(out, "score", level.score);
    AppendMember(out, "totalTargetCount", level.totalTargetCount);
    AppendMember(out, "maxHp", level.maxHp);
    AppendMember(out, "luckyCount", level.luckyCount);
    AppendMember(out, "cfgId", level.cfgId);
    out += level.isSpecial ? ",\"isSpecial\":true" : ",\"isSpecial\":false";
    AppendMember(out, "roundCount", level.roundCount);
    out.push_back('}');
}

void GameLevelData::AppendJsonText(std::string& out) {
    OnBeforeSerialize();
    out += "{\"currentLevel\":";
    if (currentLevel) {
        AppendGameLevelJson(out, *currentLevel);
    } else {
        out += "null";
    }
    out.push_back('}');
}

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
    // The last row stands in when no row has this day. With treasureDay going from 3 to 4, the row
    // for day 4 is used, or the last one if the table ends at day 3.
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
    // Without a level the value stays null, which the reading side takes as no level.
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
        // Reached only once parsing and CheckSaved have passed; on a throw, currentLevel stays
        // empty from the reset above.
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

// Both change at a level's end, on the frame: saved off it, flushed with the level's end.
void BVBSystem::SetSpecialLevel(int value) {
    _data->specialLevel = value;
    _data->SaveInBackground();
}

void BVBSystem::SetStars(int value) {
    _data->stars = value;
    _data->SaveInBackground();
}

const GameLevel* BVBSystem::CurrentLevel() const {
    return _levelData->currentLevel ? &*_levelData->currentLevel : nullptr;
}

void BVBSystem::SaveGameLevel(const GameLevel& gameLevel) {
    // Most saves (the timed ones between hits) find the level as it was.
    if (!_levelData->currentLevel || !(*_levelData->currentLevel == gameLevel)) {
        _levelData->currentLevel = gameLevel;  // reuses the stored blocks' memory
        _levelData->MarkChanged();
    }
    _levelData->SaveInBackground();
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
    // For 10 bricks and a base score of 10, the product is 100 * 11 = 1100 and f is 550, giving
    // thresholds of 10, 55 and 110. The halving is done on the signed value, after any wrap.
    const auto f = static_cast<std::int32_t>(static_cast<std::uint32_t>(tb) *
                                             static_cast<std::uint32_t>(t + 1)) /
                   2;
    return {b, RoundHalfEven(0.1f * static_cast<float>(f)),
            RoundHalfEven(0.2f * static_cast<float>(f))};
}

int StarsForScore(const std::array<int, 3>& thresholds, int score) {
    int stars = 0;
    // With thresholds 10, 55 and 110, a score of 55 earns one star and 56 earns two.
    for (int t : thresholds) stars += score > t ? 1 : 0;
    return stars;
}

std::array<int, 6> BreakThresholds(int totalTargetCount) {
    const float t = static_cast<float>(totalTargetCount);
    // 100 bricks give 1, 11, 31, 51, 61 and 81. On small levels rounding can make neighbours
    // equal.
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
