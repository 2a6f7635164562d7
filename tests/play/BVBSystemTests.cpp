#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "config/CfgTestSupport.h"
#include "framework/Data/DataBase.h"
#include "framework/Data/DataSettings.h"
#include "framework/GameSystem/GameManager.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Runtime.h"
#include "play/BVB/BVBSystem.h"

namespace {

using namespace Game::BVB;

TEST(ScoreTest, ThresholdsAndStarsFollowTheBricksOfTheLevel) {
    GameLevel level;
    level.totalTargetCount = 10;
    const auto t = GetScoreArray(level, 10);
    EXPECT_EQ(t, (std::array<int, 3>{10, 55, 110}));
    struct Case {
        int score, stars;
    } cases[] = {{550, 3}, {100, 2}, {160, 3}, {55, 1}, {10, 0}, {11, 1}, {110, 2}, {0, 0}};
    for (auto c : cases) EXPECT_EQ(StarsForScore(t, c.score), c.stars) << c.score;

    level.totalTargetCount = 7;  // F = 70 × 8 / 2 = 280: 28 and 56
    EXPECT_EQ(GetScoreArray(level, 10), (std::array<int, 3>{10, 28, 56}));
    level.totalTargetCount = 5;  // F = 50 × 6 / 2 = 150: 15 and 30
    EXPECT_EQ(GetScoreArray(level, 10), (std::array<int, 3>{10, 15, 30}));
}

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
        WriteAsset("Orrin/Settings/OrrinSettings",
                   R"({"otherManagers": ["OFramework.Event.EventManager", "Marrowby.GameManager",
                       "OFramework.Cfg.CfgManager"], "resManager": "OFramework.Res.AAResManager"})");
        WriteTable("GlobalCfg", R"({"_id": "max_treasure_level", "_intValue": 3})");
        WriteTable("TreasureCfg", R"({"_id": 1, "_day": 1, "_hP": [5, 6, 7]},
                                     {"_id": 2, "_day": 2, "_hP": [50, 60, 70]})");
        data_ = UsePlainSaves();
        Start();
    }
    void TearDown() override {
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
    std::string SavedText(const char* name) {
        // Levels are saved in the background.
        OFramework::DataBase::WaitForPendingWrites(std::chrono::seconds(5));
        std::ifstream in(data_ / "GameSaveData" / name);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    std::shared_ptr<Engine::ManualClock> clock_ = std::make_shared<Engine::ManualClock>();
    std::unique_ptr<Engine::Runtime> runtime_ = std::make_unique<Engine::Runtime>(clock_);
    std::filesystem::path data_;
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
    empty.totalTargetCount = -2147483647 - 1;
    const std::optional<GameLevel> cases[] = {full, special, empty, std::nullopt};
    for (const auto& level : cases) {
        GameLevelData data;
        data.currentLevel = level;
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
    const std::string first = SavedText("GameLevelData");
    ASSERT_NE(first.find("\"maxHp\":4"), std::string::npos);

    std::ofstream(data_ / "GameSaveData" / "GameLevelData") << "outside";
    bvb.SaveGameLevel(level);
    EXPECT_EQ(SavedText("GameLevelData"), "outside");

    level.blocks[0].hp = 3;
    bvb.SaveGameLevel(level);
    EXPECT_NE(SavedText("GameLevelData").find("\"hp\":3"), std::string::npos);
    ASSERT_NE(bvb.CurrentLevel(), nullptr);
    EXPECT_EQ(*bvb.CurrentLevel(), level);
}

TEST_F(BVBSystemTest, ADamagedLevelRecordRestoresNothing) {
    std::filesystem::create_directories(data_ / "GameSaveData");
    std::ofstream(data_ / "GameSaveData" / "GameLevelData")
        << R"({"currentLevel":{"level":[{"positions":"oops"}]}})";
    auto& bvb = StartSystem();
    EXPECT_EQ(bvb.CurrentLevel(), nullptr);
}

TEST_F(BVBSystemTest, TheTreasureCountersResetOnANewDay) {
    auto& first = StartSystem();  // a new record: all zero, stamped today
    EXPECT_EQ(first.data().treasureDay, 0);
    first.Save();
    Stop();
    clock_->Advance(24 * 3600);  // the next day
    auto& bvb = StartSystem();
    EXPECT_EQ(bvb.data().treasureLevel, 1);
    EXPECT_EQ(bvb.data().treasureDay, 1);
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
