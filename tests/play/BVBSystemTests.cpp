/*
 * Checks how a score turns into stars and praise, and how the level in play, the star count and
 * the treasure counters last from one run to the next. The score tests call free functions and
 * need no set-up. The others write their own configuration, save into a plain directory and move
 * time with a manual clock. A restart is imitated by stopping the systems and starting them again
 * over the same files, so the second start shows what the saved record brings back.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "config/CfgTestSupport.h"
#include "framework/Data/DataBase.h"
#include "framework/Data/DataSettings.h"
#include "framework/GameSystem/GameManager.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Debug.h"
#include "platform/Runtime.h"
#include "play/BVB/BVBSystem.h"

namespace {

using namespace Game::BVB;

// The second and third thresholds are a tenth and a fifth of F = bricks × base × (bricks + 1) / 2.
// Ten bricks at base 10 give F = 100 × 11 / 2 = 550, hence 55 and 110; the first threshold is the
// base itself.
TEST(ScoreTest, ThresholdsAndStarsFollowTheBricksOfTheLevel) {
    GameLevel level;
    level.totalTargetCount = 10;
    const auto t = GetScoreArray(level, 10);
    EXPECT_EQ(t, (std::array<int, 3>{10, 55, 110}));
    struct Case {
        // A threshold has to be exceeded, not just reached: 10 points earn no star and 11 earn
        // one, while 110 still earn two.
        int score, stars;
    } cases[] = {{550, 3}, {100, 2}, {160, 3}, {55, 1}, {10, 0}, {11, 1}, {110, 2}, {0, 0}};
    for (auto c : cases) EXPECT_EQ(StarsForScore(t, c.score), c.stars) << c.score;

    level.totalTargetCount = 7;  // F = 70 × 8 / 2 = 280: 28 and 56
    EXPECT_EQ(GetScoreArray(level, 10), (std::array<int, 3>{10, 28, 56}));
    level.totalTargetCount = 5;  // F = 50 × 6 / 2 = 150: 15 and 30
    EXPECT_EQ(GetScoreArray(level, 10), (std::array<int, 3>{10, 15, 30}));
}

// The type is the one-based place of the last threshold that the count has reached, whatever comes
// before it. The thresholds 1, 0, 0, 1, 1, 1 and a count of 0 give 3, although the first is not
// reached. With fifty bricks, 29 reaches 26 but not 30, which gives 4.
TEST(ScoreTest, EncouragementThresholdsRoundHalvesToEven) {
    EXPECT_EQ(BreakThresholds(1), (std::array<int, 6>{1, 0, 0, 1, 1, 1}));
    EXPECT_EQ(EncourageTypeFor(1, 0), 3);
    EXPECT_EQ(BreakThresholds(50), (std::array<int, 6>{1, 6, 16, 26, 30, 40}));  // 30.5 → 30
    EXPECT_EQ(EncourageTypeFor(50, 0), 0);
    EXPECT_EQ(EncourageTypeFor(50, 1), 1);
    EXPECT_EQ(EncourageTypeFor(50, 29), 4);
    EXPECT_EQ(EncourageTypeFor(50, 45), 6);
}

class BVBSystemTest : public CfgTests::CfgTest {
protected:
    void SetUp() override {
        CfgTest::SetUp();
        // The assets have to be in place before Start. The row and column counts make the 7 x 9
        // grid named in a warning below, and the treasure rows end at day 2.
        WriteAsset("Orrin/Settings/OrrinSettings",
                   R"({"otherManagers": ["OFramework.Event.EventManager", "Marrowby.GameManager",
                       "OFramework.Cfg.CfgManager"], "resManager": "OFramework.Res.AAResManager"})");
        WriteTable("GlobalCfg", R"({"_id": "max_treasure_level", "_intValue": 3},
                                   {"_id": "level_row", "_intValue": 9},
                                   {"_id": "level_column", "_intValue": 7})");
        WriteTable("TreasureCfg", R"({"_id": 1, "_day": 1, "_hP": [5, 6, 7]},
                                     {"_id": 2, "_day": 2, "_hP": [50, 60, 70]})");
        data_ = UsePlainSaves();
        Start();
    }
    void TearDown() override {
        // The systems stop while the runtime still exists. Some tests have already called Stop, so
        // a second call has to do no harm.
        Stop();
        runtime_.reset();
        CfgTest::TearDown();
    }
    BVBSystem& StartSystem() {
        auto* gm = Marrowby::GameManager::Instance();
        gm->AddSystem<BVBSystem>();
        gm->InitializeSystems();
        return *BVBSystem::Instance();
    }
    void Stop() {
        if (auto* gm = Marrowby::GameManager::Instance()) gm->UnInitializeSystems();
    }
    // Gives an empty string when the file does not exist.
    std::string SavedText(const char* name) {
        // Levels are saved in the background.
        OFramework::DataBase::WaitForPendingWrites(std::chrono::seconds(5));
        std::ifstream in(data_ / "GameSaveData" / name);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Shared with the runtime so that a test can move time forward, and declared first because the
    // runtime's initialiser uses it.
    std::shared_ptr<Engine::ManualClock> clock_ = std::make_shared<Engine::ManualClock>();
    std::unique_ptr<Engine::Runtime> runtime_ = std::make_unique<Engine::Runtime>(clock_);
    std::filesystem::path data_;
    Engine::LogCapture log;
};

TEST_F(BVBSystemTest, TheLevelInPlayIsSavedInFieldOrderAndRestored) {
    auto& bvb = StartSystem();
    EXPECT_EQ(bvb.CurrentLevel(), nullptr);
    GameLevel level = GameLevel::Parse(R"({"level":[{"positions":[{"x":2,"y":3}],"maxHp":4}]})");
    level.cfgId = 17;
    GameLevel::InitializeGameLevel(level);
    level.score = 30;
    bvb.SaveGameLevel(level);
    bvb.SetStars(4);
    bvb.SetSpecialLevel(2);

    // Positions in the text stand for field order: the layout comes before the blocks in play, and
    // a block's cells before its type.
    const std::string text = SavedText("GameLevelData");
    EXPECT_LT(text.find("\"level\""), text.find("\"blocks\""));
    EXPECT_LT(text.find("\"positions\""), text.find("\"blockType\""));
    EXPECT_NE(text.find(R"({"x":2,"y":3})"), std::string::npos);

    Stop();
    auto& again = StartSystem();
    ASSERT_NE(again.CurrentLevel(), nullptr);
    EXPECT_EQ(*again.CurrentLevel(), level);
    EXPECT_EQ(again.Stars(), 4);
    EXPECT_EQ(again.SpecialLevel(), 2);
}

// The text writer has to give, character for character, what the JSON library gives for the same
// level, so a field added to one must be added to the other in the same place.
TEST(GameLevelTextTest, TheLevelRecordIsWrittenAsTheLevelsJson) {
    GameLevel full = GameLevel::Parse(
        R"({"level":[{"positions":[{"x":2,"y":3},{"x":3,"y":3}],"maxHp":40,"brickShape":3},
                     {"positions":[{"x":1,"y":1}],"blockType":1,"triggerType":4}]})");
    GameLevel::InitializeGameLevel(full);
    full.score = 123456;
    full.cfgId = 29;
    full.roundCount = 7;
    GameLevel special = full;
    special.isSpecial = true;
    special.blocks.clear();
    special.luckyCount = -2;
    special.maxHp = 2147483647;
    GameLevel empty;
    // The smallest int, written as a difference because 2147483648 does not fit an int.
    empty.totalTargetCount = -2147483647 - 1;
    const std::optional<GameLevel> cases[] = {full, special, empty, std::nullopt};
    for (const auto& level : cases) {
        GameLevelData data;
        data.currentLevel = level;
        // A missing level is written as null; the field itself stays.
        nlohmann::ordered_json expected = nullptr;
        if (level) expected = *level;
        EXPECT_EQ(data.ToJsonText(), R"({"currentLevel":)" + expected.dump() + "}");
        if (level) {
            std::string text;
            AppendGameLevelJson(text, *level);
            EXPECT_EQ(nlohmann::json::parse(text).get<GameLevel>(), *level);
        }
    }
}

TEST_F(BVBSystemTest, AnUnchangedLevelIsNotSavedAgain) {
    auto& bvb = StartSystem();
    GameLevel level = GameLevel::Parse(R"({"level":[{"positions":[{"x":2,"y":3}],"maxHp":4}]})");
    GameLevel::InitializeGameLevel(level);
    bvb.SaveGameLevel(level);
    // Also waits for the first write to finish, which could otherwise land on top of the marker
    // text below.
    const std::string first = SavedText("GameLevelData");
    ASSERT_NE(first.find("\"maxHp\":4"), std::string::npos);

    // The marker shows whether the file is written again. It survives the second save, so the
    // level is compared with the one last saved and not with what is on disk.
    std::ofstream(data_ / "GameSaveData" / "GameLevelData") << "outside";
    bvb.SaveGameLevel(level);
    EXPECT_EQ(SavedText("GameLevelData"), "outside");

    level.blocks[0].hp = 3;
    bvb.SaveGameLevel(level);
    EXPECT_NE(SavedText("GameLevelData").find("\"hp\":3"), std::string::npos);
    ASSERT_NE(bvb.CurrentLevel(), nullptr);
    EXPECT_EQ(*bvb.CurrentLevel(), level);
}

TEST_F(BVBSystemTest, ADamagedLevelRecordRestoresNothingAndIsKeptAside) {
    // Each is checked like a layout file: the level is then built from the table.
    const struct {
        const char* what;
        const char* record;
        // A part of the expected warning, which ties each case to its own fault. In the third case
        // the layout's (100, 100) is named, not the live brick's (99, 99); in the fourth the
        // layout is valid, so the blocks in play must be checked as well.
        const char* reason;
    } cases[] = {
        {"unreadable", R"({"currentLevel":{"level":[{"positions":"oops"}]}})", "positions"},
        {"not an object", R"({"currentLevel":[1,2]})", "not a JSON object"},
        {"a brick far outside the grid",
         R"({"currentLevel":{"level":[{"positions":[{"x":100,"y":100}]}],
             "blocks":[{"positions":[{"x":99,"y":99}],"hp":3,"maxHp":3}]}})",
         "puts a block at (100, 100), outside the 7 x 9 grid"},
        {"a live brick at negative cells",
         R"({"currentLevel":{"level":[{"positions":[{"x":1,"y":1}]}],
             "blocks":[{"positions":[{"x":-3,"y":-7}],"hp":3,"maxHp":3}]}})",
         "puts a block at (-3, -7)"},
        {"a block without cells", R"({"currentLevel":{"level":[{"positions":[]}],"blocks":[]}})",
         "without cells"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the copy kept aside by the previous case, which would otherwise satisfy the
        // check for the .corrupt file. The log is cleared for the same reason.
        std::filesystem::remove_all(data_ / "GameSaveData");
        std::filesystem::create_directories(data_ / "GameSaveData");
        std::ofstream(data_ / "GameSaveData" / "GameLevelData") << c.record;
        log.Clear();
        auto& bvb = StartSystem();
        EXPECT_EQ(bvb.CurrentLevel(), nullptr);
        EXPECT_TRUE(log.Contains(Engine::LogType::Warning, "field \"currentLevel\""));
        EXPECT_TRUE(log.Contains(Engine::LogType::Warning, c.reason));
        EXPECT_TRUE(std::filesystem::exists(data_ / "GameSaveData" / "GameLevelData.corrupt"));
        Stop();
    }
}

TEST_F(BVBSystemTest, StaleTempFilesOfInterruptedWritesAreRemovedAtLoad) {
    const auto dir = data_ / "GameSaveData";
    std::filesystem::create_directories(dir);
    // A process that died mid-write (no process has the id 0x7ffffff0), one still running
    // (this one's parent), and names that are not ours.
    const std::vector<std::string> stale = {"GameLevelData.tmp2147483632-0",
                                            "GameLevelData.tmp2147483632-17"};
    // The decimal 2147483632 is 0x7ffffff0. Each kept name misses one part of the pattern of
    // record name, .tmp, dead process id, dash and number: the process lives, the id is no number,
    // the dash is absent, the suffix or the record is another, or text follows the number.
    const std::vector<std::string> kept = {"GameLevelData.tmp" + std::to_string(::getppid()) + "-3",
                                           "GameLevelData.tmpx-1",
                                           "GameLevelData.tmp12",
                                           "GameLevelData.corrupt",
                                           "OtherData.tmp2147483632-0",
                                           "GameLevelData.tmp2147483632-1.bak"};
    for (const auto& name : stale) std::ofstream(dir / name) << "{";
    for (const auto& name : kept) std::ofstream(dir / name) << "{";
    StartSystem();
    for (const auto& name : stale) EXPECT_FALSE(std::filesystem::exists(dir / name)) << name;
    for (const auto& name : kept) EXPECT_TRUE(std::filesystem::exists(dir / name)) << name;
}

TEST_F(BVBSystemTest, TheTreasureCountersResetOnANewDay) {
    auto& first = StartSystem();  // a new record: all zero, stamped today
    EXPECT_EQ(first.data().treasureDay, 0);
    // Puts today's stamp on disk, so that the next start has an earlier day to compare with.
    first.Save();
    Stop();
    clock_->Advance(24 * 3600);  // the next day
    auto& bvb = StartSystem();
    EXPECT_EQ(bvb.data().treasureLevel, 1);
    EXPECT_EQ(bvb.data().treasureDay, 1);
    // Treasure level 1 takes the first hit point entry of the day's row: 5 on day 1, 50 on day 2.
    EXPECT_EQ(bvb.data().treasureHP, 5);
    bvb.Save();
    Stop();
    clock_->Advance(24 * 3600);
    auto& second = StartSystem();
    EXPECT_EQ(second.data().treasureHP, 50);
    second.Save();
    Stop();
    clock_->Advance(24 * 3600);  // day 3 has no row: the last one serves
    EXPECT_EQ(StartSystem().data().treasureHP, 50);
}

}  // namespace
