/*
 * Turns level layouts into playable levels and back into JSON, and places their blocks. A table
 * row is parsed, given a random layout if it holds no blocks, and then initialised: `level` keeps
 * the layout with cells counted from 1, while `blocks` is the working copy with cells counted from
 * 0. Bad input raises LevelFormatError, to which the outer readers add the list, index and level
 * id. The cell checks are separate from parsing, so a level that parses may still lie outside the
 * grid.
 */
#include "play/Level/GameLevel.h"

#include <algorithm>

#include "config/Tables/GameLevelCfg.h"
#include "config/Tables/GlobalCfg.h"
#include "platform/Debug.h"
#include "platform/Random.h"

namespace Game::BVB {
namespace {

// A missing or null field gives the fallback, but a wrong type or a number outside lo to hi, both
// included, throws. The range is tested before the cast, so no value without a member gets into
// the enum.
template <class E>
E ReadEnum(const nlohmann::json& j, const char* name, E fallback, int lo, int hi) {
    auto it = j.find(name);
    if (it == j.end() || it->is_null()) return fallback;
    if (!it->is_number_integer())
        throw LevelFormatError(std::string("\"") + name + "\" is not a whole number");
    const auto v = it->get<long long>();
    if (v < lo || v > hi)
        throw LevelFormatError(std::string("\"") + name + "\" has no member " + std::to_string(v));
    return static_cast<E>(v);
}

int ReadInt(const nlohmann::json& j, const char* name, int fallback) {
    auto it = j.find(name);
    if (it == j.end() || it->is_null()) return fallback;
    if (!it->is_number_integer())
        throw LevelFormatError(std::string("\"") + name + "\" is not a whole number");
    const auto v = it->get<long long>();
    // Compared at 64 bits before narrowing: 3000000000 is refused instead of wrapping to a
    // negative number.
    if (v < INT32_MIN || v > INT32_MAX)
        throw LevelFormatError(std::string("\"") + name + "\" is out of range");
    return static_cast<int>(v);
}

bool ReadBool(const nlohmann::json& j, const char* name, bool fallback) {
    auto it = j.find(name);
    if (it == j.end() || it->is_null()) return fallback;
    if (!it->is_boolean())
        throw LevelFormatError(std::string("\"") + name + "\" is not true or false");
    return it->get<bool>();
}

// A missing or null list reads as empty; one bad block rejects the whole list.
std::vector<BlockData> ReadBlocks(const nlohmann::json& j, const char* name) {
    std::vector<BlockData> out;
    auto it = j.find(name);
    if (it == j.end() || it->is_null()) return out;
    if (!it->is_array()) throw LevelFormatError(std::string("\"") + name + "\" is not a list");
    out.reserve(it->size());
    for (size_t i = 0; i < it->size(); ++i) {
        try {
            out.push_back((*it)[i].get<BlockData>());
        } catch (const LevelFormatError& e) {
            // Adds the place, counted from 0, as in: level[3]: "hp" is not a whole number.
            throw LevelFormatError(std::string(name) + "[" + std::to_string(i) + "]: " + e.what());
        }
    }
    return out;
}

}  // namespace

std::string_view ToString(TriggerType t) {
    switch (t) {
        case TriggerType::TriggerHorizontal:
            return "TriggerHorizontal";
        case TriggerType::TriggerVertical:
            return "TriggerVertical";
        case TriggerType::TriggerCross:
            return "TriggerCross";
        case TriggerType::TriggerSplit:
            return "TriggerSplit";
    }
    // Reached only by a value that matches none of the cases.
    return "";
}

std::string_view ToString(BrickShape s) {
    switch (s) {
        case BrickShape::Square:
            return "Square";
        case BrickShape::TriangleLeftTop:
            return "TriangleLeftTop";
        case BrickShape::TriangleRightTop:
            return "TriangleRightTop";
        case BrickShape::TriangleRightBottom:
            return "TriangleRightBottom";
        case BrickShape::TriangleLeftBottom:
            return "TriangleLeftBottom";
    }
    return "";
}

void to_json(nlohmann::ordered_json& j, const Vector2Int& v) {
    j = {{"x", v.x}, {"y", v.y}};
}

void from_json(const nlohmann::json& j, Vector2Int& v) {
    if (!j.is_object()) throw LevelFormatError("a position is not an object with \"x\" and \"y\"");
    v.x = ReadInt(j, "x", 0);
    v.y = ReadInt(j, "y", 0);
}

// Enums are written as their numbers, the form ReadEnum takes back. The ordered JSON type keeps
// the keys in the order set here.
void to_json(nlohmann::ordered_json& j, const BlockData& b) {
    j = nlohmann::ordered_json::object();
    j["positions"] = b.positions;
    j["blockType"] = static_cast<int>(b.blockType);
    j["triggerType"] = static_cast<int>(b.triggerType);
    j["brickShape"] = static_cast<int>(b.brickShape);
    j["brickType"] = static_cast<int>(b.brickType);
    j["hp"] = b.hp;
    j["maxHp"] = b.maxHp;
}

void from_json(const nlohmann::json& j, BlockData& b) {
    if (!j.is_object()) throw LevelFormatError("a block is not an object");
    // Clears old contents first: positions are appended below, and the enum fallbacks are read
    // from these defaults.
    b = BlockData{};
    if (auto it = j.find("positions"); it != j.end() && !it->is_null()) {
        if (!it->is_array()) throw LevelFormatError("\"positions\" is not a list");
        for (const auto& p : *it) b.positions.push_back(p.get<Vector2Int>());
    }
    b.blockType = ReadEnum(j, "blockType", b.blockType, 0, 1);
    b.triggerType = ReadEnum(j, "triggerType", b.triggerType, 1, 4);
    b.brickShape = ReadEnum(j, "brickShape", b.brickShape, 1, 5);
    b.brickType = ReadEnum(j, "brickType", b.brickType, 1, 3);
    b.hp = ReadInt(j, "hp", 0);
    b.maxHp = ReadInt(j, "maxHp", 0);
}

void to_json(nlohmann::ordered_json& j, const GameLevel& l) {
    j = nlohmann::ordered_json::object();
    j["level"] = l.level;
    j["blocks"] = l.blocks;
    j["score"] = l.score;
    j["totalTargetCount"] = l.totalTargetCount;
    j["maxHp"] = l.maxHp;
    j["luckyCount"] = l.luckyCount;
    j["cfgId"] = l.cfgId;
    j["isSpecial"] = l.isSpecial;
    j["roundCount"] = l.roundCount;
}

void from_json(const nlohmann::json& j, GameLevel& l) {
    if (!j.is_object()) throw LevelFormatError("a level is not a JSON object");
    l = GameLevel{};
    l.level = ReadBlocks(j, "level");
    l.blocks = ReadBlocks(j, "blocks");
    l.score = ReadInt(j, "score", 0);
    l.totalTargetCount = ReadInt(j, "totalTargetCount", 0);
    l.maxHp = ReadInt(j, "maxHp", 0);
    l.luckyCount = ReadInt(j, "luckyCount", 0);
    l.cfgId = ReadInt(j, "cfgId", 0);
    l.isSpecial = ReadBool(j, "isSpecial", false);
    l.roundCount = ReadInt(j, "roundCount", 0);
}

// Drops each written-out line break, a backslash followed by n, because JSON does not allow one
// between values. The text [1,\n2] becomes [1,2]. The pair is removed inside strings too.
GameLevel GameLevel::Parse(std::string_view text) {
    std::string cleaned;
    cleaned.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            ++i;
            continue;
        }
        cleaned.push_back(text[i]);
    }
    // Parsing without exceptions returns a discarded value on failure, so callers have only
    // LevelFormatError to catch for broken JSON.
    const auto json = nlohmann::json::parse(cleaned, nullptr, false);
    if (json.is_discarded()) throw LevelFormatError("the layout is not valid JSON");
    return json.get<GameLevel>();
}

GameLevel GameLevel::LoadFromCfgEntry(const Cfg::GameLevelCfgEntry& cfgEntry) {
    GameLevel level;
    try {
        level = Parse(cfgEntry.Level());
    } catch (const LevelFormatError& e) {
        throw LevelFormatError("level " + std::to_string(cfgEntry.Id()) + ": " + e.what());
    }
    // The row's own flag and id override whatever the text said, and must be set before
    // initialising, which reads both.
    level.isSpecial = cfgEntry.IsSpecial();
    level.cfgId = cfgEntry.Id();
    // Must come before initialising, because random layouts also count cells from 1 and need the
    // same conversion.
    if (level.level.empty()) level.level = RandomBlockLevels();
    InitializeGameLevel(level);
    return level;
}

// Rebuilds `blocks` from copies, leaving `level` untouched, so a second call does not shift the
// cells twice.
void GameLevel::InitializeGameLevel(GameLevel& gameLevel) {
    gameLevel.blocks.clear();
    gameLevel.blocks.reserve(gameLevel.level.size());
    for (const BlockData& b : gameLevel.level) gameLevel.blocks.push_back(BlockData::Duplicate(b));
    for (BlockData& b : gameLevel.blocks) {
        if (gameLevel.isSpecial) {
            // Applies to triggers as well as bricks in a special level.
            b.maxHp = 99;
        } else if (!b.IsBrick()) {
            b.maxHp = 1;
        } else if (b.maxHp == 0) {
            Engine::Debug::LogError("Level " + std::to_string(gameLevel.cfgId) +
                                    ": a brick without hit points is played with 1");
            b.maxHp = 1;
        }
        b.hp = b.maxHp;
        // Starts from the value already in the level: a layout that states 50 keeps it even if its
        // strongest brick has 30.
        gameLevel.maxHp = std::max(gameLevel.maxHp, b.maxHp);
        for (Vector2Int& p : b.positions) {
            // Cell (1, 1) of the layout becomes (0, 0) here.
            p.x -= 1;
            p.y -= 1;
        }
        if (b.IsBrick())
            b.brickType = gameLevel.isSpecial ? BrickType::CashBlock : BrickType::NormalBlock;
    }
    // Triggers are not targets, so only bricks count.
    gameLevel.totalTargetCount = gameLevel.BrickCount();
}

int GameLevel::BrickCount() const {
    return static_cast<int>(std::count_if(blocks.begin(), blocks.end(),
                                          [](const BlockData& b) { return b.IsBrick(); }));
}

// Counts normal rows from 1 and skips special ones. For rows normal, special, normal, normal,
// player level 2 picks the third row. A level past the end repeats the last normal row, and zero
// or less gives the first.
GameLevel GameLevel::NextNormalLevel(const Cfg::GameLevelCfg& table, int playerLevel) {
    const Cfg::GameLevelCfgEntry* chosen = nullptr;
    int index = 0;
    for (const auto& row : table.EntryList()) {
        if (row.IsSpecial()) continue;
        chosen = &row;
        if (++index >= playerLevel) break;
    }
    if (!chosen) throw std::out_of_range("the level table holds no normal level");
    return LoadFromCfgEntry(*chosen);
}

// `base` is the number of the first cell: with 7 columns, x runs from 1 to 7 for base 1 and from 0
// to 6 for base 0. The first bad block throws.
void GameLevel::CheckCells(const std::vector<BlockData>& blocks, int base, int columns, int rows) {
    // A cell outside the grid would index past the controller's grid of blocks.
    for (const BlockData& b : blocks) {
        if (b.positions.empty()) throw LevelFormatError("holds a block without cells");
        for (const Vector2Int& p : b.positions) {
            if (p.x < base || p.y < base || p.x >= columns + base || p.y >= rows + base)
                throw LevelFormatError("puts a block at (" + std::to_string(p.x) + ", " +
                                       std::to_string(p.y) + "), outside the " +
                                       std::to_string(columns) + " x " + std::to_string(rows) +
                                       " grid");
        }
    }
}

void GameLevel::CheckLevelTableAtLoad() {
    Cfg::GameLevelCfg::SetLayoutCheck([](const Cfg::GameLevelCfgEntry& row) {
        // A text that does not read fails where the level is built, as it always has; an empty
        // layout is drawn at random inside the grid.
        GameLevel level;
        try {
            level = Parse(row.Level());
        } catch (const LevelFormatError&) {
            return;
        }
        // The row's text is still in layout form, hence base 1. An empty list has nothing to check
        // and passes.
        CheckCells(level.level, 1, Cfg::GlobalCfg::LevelColumn(), Cfg::GlobalCfg::LevelRow());
    });
}

// The two lists of a save count cells differently, so each is checked with its own base.
void GameLevel::CheckSaved(const GameLevel& saved) {
    const int columns = Cfg::GlobalCfg::LevelColumn();
    const int rows = Cfg::GlobalCfg::LevelRow();
    CheckCells(saved.level, 1, columns, rows);
    CheckCells(saved.blocks, 0, columns, rows);
}

// No save, a special level, or one with no bricks left is not restored.
bool GameLevel::ShouldRestore(const GameLevel* saved) {
    return saved && !saved->isSpecial && saved->BrickCount() > 0;
}

// Fills the left half and mirrors it to the right. One pair of triggers is placed first, so a grid
// at least two columns wide has some whatever the later draws give.
std::vector<BlockData> GameLevel::RandomBlockLevels() {
    const int rows = Cfg::GlobalCfg::LevelRow();
    const int columns = Cfg::GlobalCfg::LevelColumn();
    std::vector<BlockData> out;
    const auto mirror = [columns](const BlockData& b) {
        BlockData m = BlockData::Duplicate(b);
        // With 7 columns, x 2 mirrors to 6. Only the first cell is used, which suffices because
        // random blocks have one cell.
        m.positions = {{columns - b.positions.front().x + 1, b.positions.front().y}};
        return m;
    };
    const int half = columns / 2;
    int skillColumn = 0;
    int skillRow = 0;
    if (half >= 1 && rows >= 1) {
        // The upper bound is exclusive, so this draws 1 to half.
        skillColumn = Engine::Random::Range(1, half + 1);
        skillRow = Engine::Random::Range(1, rows + 1);
        const BlockData skill = RandomSkill(skillColumn, skillRow);
        out.push_back(skill);
        out.push_back(mirror(skill));
    }
    for (int i = 1; i <= half; ++i) {
        for (int j = 1; j <= rows; ++j) {
            // This cell already holds the trigger placed above.
            if (i == skillColumn && j == skillRow) continue;
            if (auto b = RandomBlock(i, j)) {
                out.push_back(*b);
                out.push_back(mirror(*b));
            }
        }
    }
    // An odd width leaves a middle column that is its own mirror image, such as column 4 of 7, so
    // its blocks are added once.
    if (columns % 2 == 1) {
        for (int j = 1; j <= rows; ++j)
            if (auto b = RandomBlock(half + 1, j)) out.push_back(*b);
    }
    return out;
}

// Half the cells stay empty, and one in thirty of the rest becomes a trigger: overall 1/60
// triggers and 29/60 bricks.
std::optional<BlockData> GameLevel::RandomBlock(int x, int y) {
    if (Engine::Random::Range(0, 2) == 1) return std::nullopt;
    if (Engine::Random::Range(0, 30) == 0) return RandomSkill(x, y);
    return RandomBrick(x, y);
}

BlockData GameLevel::RandomBrick(int x, int y) {
    BlockData b;
    b.blockType = BlockType::BrickBlock;
    b.brickShape = BrickShape::Square;
    b.positions = {{x, y}};
    // Gives 20 to 59. Current hit points and brick type are filled in by InitializeGameLevel.
    b.maxHp = Engine::Random::Range(20, 60);
    return b;
}

BlockData GameLevel::RandomSkill(int x, int y) {
    BlockData b;
    b.blockType = BlockType::Trigger;
    b.positions = {{x, y}};
    // Draws 1 to 4, the same range the reader accepts for a trigger type.
    b.triggerType = static_cast<TriggerType>(Engine::Random::Range(1, 5));
    return b;
}

// Centre of the top left cell when the grid is centred on the origin. For 7 columns, 9 rows and
// cells of 100 it is (-300, 400).
Engine::Vector2 GridStart(int columns, int rows, float cell) {
    return {-columns * cell / 2 + cell / 2, rows * cell / 2 - cell / 2};
}

// Expects cells counted from 0, as in `blocks`. A block of several cells sits midway between its
// first and last, so their order in the list matters: in that grid, (0, 0) and (1, 1) give (-250,
// 350).
Engine::Vector2 BlockLocalPos(const BlockData& block, int columns, int rows, float cell) {
    const Engine::Vector2 start = GridStart(columns, rows, cell);
    if (block.positions.empty()) return start;
    float cx = static_cast<float>(block.positions.front().x);
    float cy = static_cast<float>(block.positions.front().y);
    if (block.positions.size() > 1) {
        cx = (cx + static_cast<float>(block.positions.back().x)) / 2;
        cy = (cy + static_cast<float>(block.positions.back().y)) / 2;
    }
    // Rows count downward while y grows upward, hence the minus.
    return {start.x + cx * cell, start.y - cy * cell};
}

}  // namespace Game::BVB
