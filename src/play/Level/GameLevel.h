#pragma once
/// The level record and its blocks, their text form in the level table, how a level is prepared
/// for play and how a random mirrored level is generated. Plain data; the block game controller
/// turns it into objects on the field.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/Math.h"

namespace Game::Cfg {
class GameLevelCfgEntry;
class GameLevelCfg;
}  // namespace Game::Cfg

namespace Game::BVB {

enum class BlockType : std::int32_t { BrickBlock = 0, Trigger = 1 };
enum class TriggerType : std::int32_t {
    TriggerHorizontal = 1,
    TriggerVertical = 2,
    TriggerCross = 3,
    TriggerSplit = 4
};
enum class BrickType : std::int32_t { NormalBlock = 1, CashBlock = 2, CoinClock = 3 };
enum class BrickShape : std::int32_t {
    Square = 1,
    TriangleLeftTop = 2,
    TriangleRightTop = 3,
    TriangleRightBottom = 4,
    TriangleLeftBottom = 5
};

/// The member names, which are also the names of the block templates.
std::string_view ToString(TriggerType t);
std::string_view ToString(BrickShape s);

struct Vector2Int {
    int x = 0;
    int y = 0;
    friend bool operator==(const Vector2Int&, const Vector2Int&) = default;
};

struct BlockData {
    /// Cells covered: x = column, y = row; 1-based in the level table, 0-based once prepared.
    std::vector<Vector2Int> positions;
    BlockType blockType = BlockType::BrickBlock;
    TriggerType triggerType = TriggerType::TriggerHorizontal;
    BrickShape brickShape = BrickShape::Square;
    BrickType brickType = BrickType::CashBlock;
    int hp = 0;
    int maxHp = 0;

    static BlockData Duplicate(const BlockData& block) { return block; }
    bool IsBrick() const { return blockType == BlockType::BrickBlock; }
    friend bool operator==(const BlockData&, const BlockData&) = default;
};

/// A layout text that cannot be read as a level.
class LevelFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class GameLevel {
public:
    /// The layout as read from the table (1-based positions); kept unchanged.
    std::vector<BlockData> level;
    /// The live blocks: prepared copies of `level`; destroyed blocks are removed.
    std::vector<BlockData> blocks;
    int score = 0;
    int totalTargetCount = 0;
    int maxHp = 0;
    int luckyCount = 0;
    int cfgId = 0;
    bool isSpecial = false;
    int roundCount = 0;

    /// A prepared level from a level-table row; an empty layout becomes a random one. Throws
    /// LevelFormatError for a layout that is not a level.
    static GameLevel LoadFromCfgEntry(const Cfg::GameLevelCfgEntry& cfgEntry);
    /// Reads a layout text (backslash-n pairs removed first). Throws LevelFormatError.
    static GameLevel Parse(std::string_view text);
    /// Prepares `blocks` from `level`.
    static void InitializeGameLevel(GameLevel& gameLevel);

    /// A random layout mirrored about the grid's vertical middle (1-based positions), drawn from
    /// the shared seedable generator.
    static std::vector<BlockData> RandomBlockLevels();
    static std::optional<BlockData> RandomBlock(int x, int y);
    static BlockData RandomBrick(int x, int y);
    static BlockData RandomSkill(int x, int y);

    int BrickCount() const;

    /// The check every layout gets before it is played (a layout file, a saved level): each
    /// block covers a cell, and each cell lies in the `columns` × `rows` grid, counted from
    /// `base` (1 for `level`, 0 for prepared `blocks`). Throws LevelFormatError saying which.
    static void CheckCells(const std::vector<BlockData>& blocks, int base, int columns, int rows);
    /// Makes the level table check every row's layout with CheckCells when it is loaded.
    static void CheckLevelTableAtLoad();
    /// A saved level that may be played on as it stands: its `level` and `blocks` pass
    /// CheckCells for the table's grid. Throws LevelFormatError.
    static void CheckSaved(const GameLevel& saved);

    /// The normal level for player level `playerLevel` (1-based): the rows of `table` that are
    /// not special, in table order, row `playerLevel` - 1, or the last one past their end.
    /// Throws std::out_of_range when the table has no normal row.
    static GameLevel NextNormalLevel(const Cfg::GameLevelCfg& table, int playerLevel);
    /// Whether a saved level should be played on: it exists, holds a brick in `blocks` and is
    /// not special.
    static bool ShouldRestore(const GameLevel* saved);

    friend bool operator==(const GameLevel&, const GameLevel&) = default;
};

/// JSON of the records with the member names above, written in field order (enumerations as
/// numbers, points as {"x","y"}); when read, missing members keep their defaults and a member of
/// the wrong kind throws LevelFormatError.
void to_json(nlohmann::ordered_json& j, const Vector2Int& v);
void from_json(const nlohmann::json& j, Vector2Int& v);
void to_json(nlohmann::ordered_json& j, const BlockData& b);
void from_json(const nlohmann::json& j, BlockData& b);
void to_json(nlohmann::ordered_json& j, const GameLevel& l);
void from_json(const nlohmann::json& j, GameLevel& l);

/// Grid geometry: the local position of the centre of cell (0, 0) for `columns` × `rows` cells
/// of side `cell`, and a block's centre (its single cell, or the midpoint of its first and last).
Engine::Vector2 GridStart(int columns, int rows, float cell);
Engine::Vector2 BlockLocalPos(const BlockData& block, int columns, int rows, float cell);

}  // namespace Game::BVB
