/*
 * Writes small JSON tables into a temporary asset folder, starts the framework and reads them back
 * through static accessors or typed lookups. A table is loaded when it is first asked for and then
 * kept, so a test writes its rows before reading, and clears or resets the framework to see new
 * ones. Log captures opened after Start let the tests tell a quiet fallback from a reported one.
 */
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "CfgTestSupport.h"
#include "config/GameCfgs.h"

using namespace Game::Cfg;
using Engine::LogCapture;
using Engine::LogType;
using OFramework::Orrin;

namespace {

using GlobalCfgTest = CfgTests::CfgTest;
using GameTablesTest = CfgTests::CfgTest;

// The key gird_width is spelled as the accessor asks for it. The row level_min_block_count fills
// both number columns, 7 and 99, so reading the wrong one shows.
constexpr const char* kGlobalRows = R"(
    {"_id": "level_row", "_intValue": 10},
    {"_id": "gird_width", "_intValue": 100},
    {"_id": "max_fire_angle", "_floatValue": 80.5},
    {"_id": "fire_count", "_intValue": 20},
    {"_id": "level_min_block_count", "_intValue": 7, "_floatValue": 99},
    {"_id": "stars_2_special_level", "_intArrayValue": [3, 6, 9]},
    {"_id": "cash_level_reward_rate", "_floatArrayValue": [0.1, 0.25]},
    {"_id": "light_trigger_cd", "_floatValue": 0.5})";

TEST_F(GlobalCfgTest, AccessorsReadTheColumnOfTheirKey) {
    WriteTable("GlobalCfg", kGlobalRows);
    Start();
    LogCapture log;

    EXPECT_EQ(GlobalCfg::LevelRow(), 10);
    EXPECT_EQ(GlobalCfg::GridWidth(), 100);
    EXPECT_FLOAT_EQ(GlobalCfg::MaxFireAngle(), 80.5f);
    EXPECT_EQ(GlobalCfg::FireCount(), 20);
    EXPECT_FLOAT_EQ(GlobalCfg::LevelMinBlockCount(), 7.0f);  // the int column, as a float
    EXPECT_EQ(GlobalCfg::Stars2SpecialLevel(), (std::vector<int>{3, 6, 9}));
    EXPECT_EQ(GlobalCfg::CashLevelRewardRate(), (std::vector<float>{0.1f, 0.25f}));
    EXPECT_FLOAT_EQ(GlobalCfg::LightTriggerCd(), 0.5f);
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(GlobalCfgTest, MissingKeyAnswersZeroAndIsReportedOncePerKey) {
    // The row exists under grid_width, which the accessor doesn't ask for, so it counts as
    // missing.
    WriteTable("GlobalCfg", R"({"_id": "grid_width", "_intValue": 100})");
    Start();
    LogCapture log;

    // Nine reads of three keys: each key is reported once, so a value read in every frame can't
    // flood the log.
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(GlobalCfg::GridWidth(), 0);  // "gird_width" is the key
        EXPECT_FLOAT_EQ(GlobalCfg::BallSpeed(), 0.0f);
        EXPECT_TRUE(GlobalCfg::CashRewardMultiple().empty());
    }

    EXPECT_EQ(log.Count(LogType::Error), 3);
    EXPECT_EQ(log.Count(LogType::Error, "\"gird_width\""), 1);
    EXPECT_EQ(log.Count(LogType::Error, "\"ball_speed\""), 1);
    EXPECT_EQ(log.Count(LogType::Error, "\"cash_reward_multiple\""), 1);
}

TEST_F(GlobalCfgTest, TuningValuesThatMakeALevelUnfinishableRefuseTheTable) {
    const struct {
        const char* row;
        const char* key;
    } cases[] = {
        {R"({"_id": "level_column", "_intValue": 0})", "\"level_column\" is 0"},
        {R"({"_id": "fire_count", "_intValue": 0})", "\"fire_count\" is 0"},
        {R"({"_id": "fire_count", "_intValue": -5})", "\"fire_count\" is -5"},
        {R"({"_id": "fire_count", "_intValue": 100000})", "\"fire_count\" is 100000"},
        {R"({"_id": "ball_speed", "_floatValue": 0})", "\"ball_speed\" is 0"},
        {R"({"_id": "fire_time_space", "_floatValue": -1})", "\"fire_time_space\" is -1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        // The good level_row comes first, so a refusal shows that one bad row costs the whole
        // table.
        WriteTable("GlobalCfg", std::string(R"({"_id": "level_row", "_intValue": 10},)") + c.row);
        Start();
        LogCapture log;
        EXPECT_EQ(Orrin::GetCfg<GlobalCfg>(), nullptr);
        EXPECT_TRUE(log.Contains(LogType::Error, "Cfg GlobalCfg failed to load"));
        EXPECT_TRUE(log.Contains(LogType::Error, c.key));
        // A reset framework needs its managers registered again before the next Start, as in the
        // fixture's SetUp.
        Orrin::Reset();
        OFramework::Cfg::RegisterConfigManagers();
    }
    // These rows have no level_column, ball_speed or fire_time_space. A value that is present and
    // out of range refuses the table; an absent key does not.
    WriteTable("GlobalCfg", kGlobalRows);
    Start();
    EXPECT_NE(Orrin::GetCfg<GlobalCfg>(), nullptr) << "values in range load";
}

TEST_F(GlobalCfgTest, InstanceIsTheCachedTableAndIsFetchedAgainAfterClearAll) {
    WriteTable("GlobalCfg", R"({"_id": "fire_count", "_intValue": 20})");
    Start();
    auto first = GlobalCfg::Instance();
    ASSERT_TRUE(first);
    EXPECT_EQ(GlobalCfg::Instance(), first);
    EXPECT_EQ(Orrin::GetCfg<GlobalCfg>(), first);

    WriteTable("GlobalCfg", R"({"_id": "fire_count", "_intValue": 25})");
    // Drops the loaded table, so the next read fetches the new rows without another Start, and 20
    // becomes 25.
    Orrin::ClearAll();

    EXPECT_EQ(GlobalCfg::FireCount(), 25);
    EXPECT_NE(GlobalCfg::Instance(), first);
}

TEST_F(GlobalCfgTest, InstanceFollowsARestartedFramework) {
    WriteTable("GlobalCfg", R"({"_id": "fire_count", "_intValue": 20})");
    Start();
    EXPECT_EQ(GlobalCfg::FireCount(), 20);
    // The accessor must not hold on to the table of the framework that was reset, or it would
    // still answer 20.
    Orrin::Reset();
    WriteTable("GlobalCfg", R"({"_id": "fire_count", "_intValue": 30})");
    OFramework::Cfg::RegisterConfigManagers();
    Start();
    EXPECT_EQ(GlobalCfg::FireCount(), 30);
}

TEST_F(GameTablesTest, CashAndCoinEntriesAreRows3001And3002) {
    // The coin row comes before the cash row, so the entries are found by id, not by position.
    // Columns left out, as in row 4001, don't stop the table from loading.
    WriteTable("ItemCfg", R"({"_id": 3002, "_iconSmall": "coin"}, {"_id": 3001, "_unit": 100},
                             {"_id": 4001})");
    Start();
    ASSERT_TRUE(ItemCfg::CashEntry());
    EXPECT_EQ(ItemCfg::CashEntry()->Id(), ItemCfg::CashId);
    EXPECT_EQ(ItemCfg::CashEntry()->Unit(), 100);
    EXPECT_EQ(ItemCfg::CoinEntry()->IconSmall(), "coin");
    EXPECT_EQ(ItemCfg::CashId, 3001);
    EXPECT_EQ(ItemCfg::CoinId, 3002);
    EXPECT_EQ(PuzzleCfg::IdUnit, 120000);
}

TEST_F(GameTablesTest, CashLevelRowsGoByPositionAndTheLastServesBeyond) {
    WriteTable("CashLevelCfg", R"({"_id": 11, "_level": 1, "_cash": 100},
                                  {"_id": 12, "_level": 2, "_cash": 200},
                                  {"_id": 13, "_level": 3, "_cash": 300})");
    Start();
    auto table = Orrin::GetCfg<CashLevelCfg>();
    // Pairs of level and cash. The results match index level - 1 held within 0 to 2: level 4 gives
    // 3 and is held at 2, level 0 gives -1 and is held at 0. The ids 11 to 13 play no part.
    const std::pair<int, int> cases[] = {{1, 100}, {2, 200},  {3, 300},
                                         {4, 300}, {99, 300}, {0, 100}};
    for (auto [level, cash] : cases)
        EXPECT_EQ(table->GetEntryByLevel(level)->Cash(), cash) << level;
}

TEST_F(GameTablesTest, TreasureRowOfTheDayElseTheLast) {
    WriteTable("TreasureCfg", R"({"_id": 1, "_day": 1, "_hP": [10, 20]},
                                 {"_id": 2, "_day": 2, "_hP": [30]},
                                 {"_id": 3, "_day": 5, "_hP": [50], "_reawrd": [3001]})");
    Start();
    auto table = Orrin::GetCfg<TreasureCfg>();
    EXPECT_EQ(table->GetEntryByDay(2)->Id(), 2);
    // Day 3 has no row, so the last one answers, not the nearest earlier day.
    EXPECT_EQ(table->GetEntryByDay(3)->Id(), 3);
    EXPECT_EQ(table->GetEntryByDay(5)->Reawrd(), std::vector<int>{3001});
    EXPECT_EQ(table->GetEntryByDay(1)->HP(), (std::vector<int>{10, 20}));
}

TEST_F(GameTablesTest, GetTextFormatsItsPlaceholdersAndAnswersTheKeyWhenMissing) {
    // Doubled braces stand for single ones, also in a call without arguments.
    WriteTable("LocalCfg", R"({"_id": "puzzle_count", "_text": "{0}/{1} pieces"},
                              {"_id": "plain", "_text": "Hello {{you}}"},
                              {"_id": "broken", "_text": "Needs {1}"})");
    Start();
    LogCapture log;

    EXPECT_EQ(LocalCfg::GetText("puzzle_count", {3, 10}), "3/10 pieces");
    EXPECT_EQ(LocalCfg::GetText("puzzle_count", {std::string("a"), 1.5}), "a/1.5 pieces");
    EXPECT_EQ(LocalCfg::GetText("plain"), "Hello {you}");
    EXPECT_EQ(LocalCfg::GetText("no_such_key", {1}), "no_such_key");
    // A missing text key is quiet, unlike a missing GlobalCfg key.
    EXPECT_EQ(log.Count(LogType::Error), 0);

    // The text needs index 1, but one argument gives only index 0. The raw text comes back and the
    // error names the key.
    EXPECT_EQ(LocalCfg::GetText("broken", {1}), "Needs {1}");
    EXPECT_EQ(log.Count(LogType::Error, "\"broken\""), 1);
}

TEST_F(GameTablesTest, GetTextWithoutTheTableAnswersTheKey) {
    // No LocalCfg was written, so the lookup falls back to the key, and here the missing table
    // itself is reported.
    Start();
    LogCapture log;
    EXPECT_EQ(LocalCfg::GetText("bonus_level_toast"), "bonus_level_toast");
    EXPECT_EQ(log.Count(LogType::Error, "No Cfg Asset of Game.Cfg.LocalCfg"), 1);
}

TEST_F(GameTablesTest, EveryTableLoadsItsFullRow) {
    // _level is a string that contains JSON text, not a nested object. The columns checked below
    // hold values other than zero, false or empty, so a column that wasn't read would show.
    WriteTable("GameLevelCfg", R"({"_id": 1, "_level": "{}", "_icon": "g1", "_iconGray": "g1_gray",
                                   "_weight": 5, "_isSpecial": true})");
    WriteTable("TaskCfg", R"({"_id": 1, "_taskType": 2, "_isInitTask": true, "_region": 3,
                              "_rewardCounts": [1], "_weights": [2], "_targetCounts": [3],
                              "_targetBlockShapes": [4]})");
    WriteTable("SlotsCfg", R"({"_id": 1, "_weights": [1, 2], "_rewardId": 3001,
                               "_rewardCount": 5, "_icon": "slot"})");
    WriteTable("GlobalCfg",
               R"({"_id": "k", "_stringValue": "s", "_stringArrayValue": ["a", "b"]})");
    Start();
    auto level = Orrin::GetCfg<GameLevelCfg>()->GetEntryByKey(1);
    EXPECT_TRUE(level->IsSpecial());
    EXPECT_EQ(level->IconGray(), "g1_gray");
    EXPECT_EQ(level->Weight(), 5);
    auto task = Orrin::GetCfg<TaskCfg>()->GetEntryByKey(1);
    EXPECT_TRUE(task->IsInitTask());
    EXPECT_EQ(task->TargetBlockShapes(), std::vector<int>{4});
    EXPECT_EQ(Orrin::GetCfg<SlotsCfg>()->GetEntryByKey(1)->Weights(), (std::vector<int>{1, 2}));
    auto global = Orrin::GetCfg<GlobalCfg>()->GetEntryByKey("k");
    EXPECT_EQ(global->StringArrayValue(), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
