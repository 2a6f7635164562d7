/*
 * Checks how a level layout becomes blocks on the grid. Text goes through GameLevel::Parse,
 * InitializeGameLevel turns the parsed layout into playable blocks, and BlockLocalPos places a
 * block in the field; RandomBlockLevels makes a layout without any text. Layout cells count from
 * one, prepared blocks from zero. The grid size comes from the GlobalCfg table, so each test calls
 * Grid before it uses a level.
 */
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "config/CfgTestSupport.h"
#include "config/Tables/GameLevelCfg.h"
#include "config/Tables/GlobalCfg.h"
#include "platform/Debug.h"
#include "platform/Random.h"
#include "play/Level/GameLevel.h"

namespace {

using namespace Game::BVB;

class LevelTest : public CfgTests::CfgTest {
protected:
    // Writes the table and then starts the configuration, so any other table a test needs must be
    // written before this call. The keys, odd spelling included, are the ones the configuration
    // looks up.
    void Grid(int columns, int rows, int cell = 100) {
        WriteTable("GlobalCfg",
                   "{\"_id\": \"level_row\", \"_intValue\": " + std::to_string(rows) +
                       "}, {\"_id\": \"level_column\", \"_intValue\": " + std::to_string(columns) +
                       "}, {\"_id\": \"gird_width\", \"_intValue\": " + std::to_string(cell) + "}");
        Start();
    }
};

// A brick of 30 at (1, 1), a trigger without hit points at (2, 1), and a two-cell brick of 12 over
// (3, 2) and (4, 2).
constexpr const char* kLayout =
    R"({"level":[{"positions":[{"x":1,"y":1}],"blockType":0,"brickShape":1,"maxHp":30},\n)"
    R"({"positions":[{"x":2,"y":1}],"blockType":1,"triggerType":4},)"
    R"({"positions":[{"x":3,"y":2},{"x":4,"y":2}],"blockType":0,"brickShape":3,"maxHp":12}]})";

TEST_F(LevelTest, ALevelTableWithABrickOutsideTheGridIsRefusedAtLoad) {
    // Installs the check for all later loads of the level table, hence the reset to nullptr at the
    // end, which keeps it out of other tests.
    GameLevel::CheckLevelTableAtLoad();
    // Columns run from 1 to 7, so x = 8 is one too far. Level 1 is empty and valid, yet the single
    // bad level makes the whole table unavailable.
    WriteTable("GameLevelCfg", R"({"_id": 1, "_level": "{\"level\":[]}"},
        {"_id": 2, "_level": "{\"level\":[{\"positions\":[{\"x\":8,\"y\":1}]}]}"})");
    Grid(7, 10);
    Engine::LogCapture log;
    EXPECT_EQ(OFramework::Orrin::GetCfg<Game::Cfg::GameLevelCfg>(), nullptr);
    EXPECT_TRUE(log.Contains(Engine::LogType::Error,
                             "level 2: puts a block at (8, 1), outside the 7 x 10 grid"));
    Game::Cfg::GameLevelCfg::SetLayoutCheck(nullptr);
}

TEST_F(LevelTest, APreparedLevelCountsFromZeroAndKeepsItsLayout) {
    Grid(7, 10);
    GameLevel level = GameLevel::Parse(kLayout);
    GameLevel::InitializeGameLevel(level);
    ASSERT_EQ(level.blocks.size(), 3u);
    // The layout keeps (1, 1) while the prepared copy holds (0, 0). Shifting the layout in place
    // would move the blocks again on a second preparation.
    EXPECT_EQ(level.level[0].positions[0], (Vector2Int{1, 1}));
    EXPECT_EQ(level.blocks[0].positions[0], (Vector2Int{0, 0}));
    EXPECT_EQ(level.blocks[0].hp, 30);
    EXPECT_EQ(level.blocks[0].brickType, BrickType::NormalBlock);
    // The layout gives the trigger no hit points and it gets 1; unlike a brick, this is not a
    // mistake in the data.
    EXPECT_EQ(level.blocks[1].maxHp, 1);  // a trigger
    EXPECT_EQ(level.blocks[1].triggerType, TriggerType::TriggerSplit);
    // The two bricks are the targets and the trigger is not counted; the highest hit points among
    // the blocks are 30.
    EXPECT_EQ(level.totalTargetCount, 2);
    EXPECT_EQ(level.maxHp, 30);

    // Preparing the same layout again (a restored level) gives the same blocks.
    GameLevel again;
    // Copies the layout alone, so the blocks compared below are built afresh.
    again.level = level.level;
    GameLevel::InitializeGameLevel(again);
    EXPECT_EQ(again.blocks, level.blocks);

    // The saved form reads back equal.
    EXPECT_EQ(nlohmann::json::parse(nlohmann::ordered_json(level).dump()).get<GameLevel>(), level);
}

TEST_F(LevelTest, ASpecialLevelGivesEveryBlock99AndCashBricks) {
    Grid(7, 10);
    GameLevel level = GameLevel::Parse(kLayout);
    // Must be set before the preparation, which replaces 30, 1 and 12 by 99. The trigger gets 99
    // too, but only bricks become cash bricks.
    level.isSpecial = true;
    GameLevel::InitializeGameLevel(level);
    for (const auto& b : level.blocks) {
        EXPECT_EQ(b.hp, 99);
        if (b.IsBrick()) {
            EXPECT_EQ(b.brickType, BrickType::CashBlock);
        }
    }
}

TEST_F(LevelTest, ABrickWithoutHitPointsPlaysWithOneAndIsReported) {
    Grid(7, 10);
    GameLevel level = GameLevel::Parse(R"({"level":[{"positions":[{"x":1,"y":1}]}]})");
    // Opened after parsing, so the one error counted comes from the preparation.
    Engine::LogCapture log;
    GameLevel::InitializeGameLevel(level);
    EXPECT_EQ(level.blocks[0].hp, 1);
    EXPECT_EQ(log.Count(Engine::LogType::Error), 1);
}

TEST_F(LevelTest, LayoutsThatAreNotLevelsAreRefusedWithAReason) {
    Grid(7, 10);
    // Broken text, a wrong root, a level that is no list, a coordinate that is no number and a
    // shape out of range must all surface as the same exception type.
    for (const char* bad :
         {"not json", "[1]", R"({"level": 3})", R"({"level":[{"positions":[{"x":"a","y":1}]}]})",
          R"({"level":[{"brickShape":9}]})"}) {
        EXPECT_THROW(GameLevel::Parse(bad), LevelFormatError) << bad;
    }
}

/// Checks the mirror rule and returns the number of triggers.
int CheckMirrored(const std::vector<BlockData>& blocks, int columns) {
    // Holds pointers into blocks, which must stay unchanged while the map is used.
    std::map<std::pair<int, int>, const BlockData*> at;
    for (const auto& b : blocks) {
        EXPECT_EQ(b.positions.size(), 1u);
        const auto p = b.positions[0];
        EXPECT_TRUE(at.emplace(std::pair{p.x, p.y}, &b).second) << "two blocks in one cell";
    }
    int triggers = 0;
    for (const auto& [cell, b] : at) {
        // Columns count from one here: with 7 columns, 2 pairs with 6 and 4 with itself; with 8, 4
        // pairs with 5.
        const auto mirror = at.find({columns - cell.first + 1, cell.second});
        EXPECT_NE(mirror, at.end()) << cell.first << "," << cell.second;
        if (mirror != at.end()) {
            EXPECT_EQ(mirror->second->blockType, b->blockType);
            EXPECT_EQ(mirror->second->maxHp, b->maxHp);
        }
        // Both halves are walked, so a mirrored pair of triggers counts as 2 and one in the middle
        // column as 1.
        if (!b->IsBrick()) ++triggers;
    }
    return triggers;
}

TEST_F(LevelTest, RandomLayoutsAreMirroredAboutTheMiddle) {
    for (int columns : {7, 8}) {
        Grid(columns, 9);
        for (std::uint64_t seed = 1; seed <= 20; ++seed) {
            Engine::Random::Seed(seed);
            const auto blocks = GameLevel::RandomBlockLevels();
            EXPECT_GE(CheckMirrored(blocks, columns), 2);
            // With 7 columns the middle is 7 / 2 + 1 = 4. With 8 there is none and the count stays
            // 0. The remaining blocks come in pairs, so their number must be even.
            int middle = 0;
            for (const auto& b : blocks)
                middle += (b.positions[0].x == columns / 2 + 1 && columns % 2) ? 1 : 0;
            const int mirrored = static_cast<int>(blocks.size()) - middle;
            EXPECT_EQ(mirrored % 2, 0);
            for (const auto& b : blocks) {
                if (b.IsBrick()) {
                    EXPECT_GE(b.maxHp, 20);
                    EXPECT_LE(b.maxHp, 59);
                }
            }
        }
        Engine::Random::Seed(5);
        const auto first = GameLevel::RandomBlockLevels();
        Engine::Random::Seed(5);
        EXPECT_EQ(GameLevel::RandomBlockLevels(), first);  // seedable
        // Lets the next pass start with its own column count; the managers are registered again
        // before Grid needs them.
        OFramework::Orrin::Reset();
        OFramework::Cfg::RegisterConfigManagers();
    }
}

TEST_F(LevelTest, BlocksStandAtTheirCellCentres) {
    Grid(7, 10);
    BlockData one;
    one.positions = {{0, 0}};
    // The field's centre is the origin and rows run downwards: x = (0 - 3) * 100 = -300, y = (4.5
    // - 0) * 100 = 450.
    EXPECT_EQ(BlockLocalPos(one, 7, 10, 100), (Engine::Vector2{-300, 450}));
    BlockData two;
    two.positions = {{2, 3}, {3, 3}};  // a two-cell block sits between its cells
    // Columns 2 and 3 have their centres at -100 and 0, so the middle is -50; row 3 gives (4.5 -
    // 3) * 100 = 150.
    EXPECT_EQ(BlockLocalPos(two, 7, 10, 100), (Engine::Vector2{-50, 150}));
}

}  // namespace
