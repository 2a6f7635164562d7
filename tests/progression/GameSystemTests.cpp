/*
 * Drives GameSystem through its public calls and checks item counts, level, skins, graphs and what
 * reaches the save folder. The fixture writes small config tables, redirects saves, creates a
 * runtime on a hand-stepped clock and then starts the framework; a test calls StartSystem when it
 * is ready for the system to load its record. That order matters, because a save prepared by hand
 * has to be on disk before StartSystem. Item changes are observed through the "OnItemUpdate"
 * event, and persistence by stopping the systems and starting them again.
 */
#include <any>
#include <filesystem>
#include <fstream>
#include <memory>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "config/CfgTestSupport.h"
#include "framework/Data/DataBase.h"
#include "framework/Data/DataSettings.h"
#include "framework/Event/EventArguments.h"
#include "framework/GameSystem/GameManager.h"
#include "framework/Orrin.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Debug.h"
#include "platform/Runtime.h"
#include "progression/GameSystem/GameSystem.h"

namespace {

using Game::GameSystem;
using Game::GameSystemData;
using Game::Reward;

class GameSystemTest : public CfgTests::CfgTest {
protected:
    void SetUp() override {
        CfgTest::SetUp();
        UseGameSystemManagers();
        // The rows cover the cases the tests need: 3001 starts at zero without a cap, 3002 has
        // room for 20 more before its cap, and 3005 starts at a small non-zero count.
        WriteTable("ItemCfg", R"({"_id": 3001, "_initCount": 0},
                                 {"_id": 3002, "_initCount": 100, "_maxCount": 120},
                                 {"_id": 3005, "_initCount": 2})");
        WriteTable("BallSkinCfg", R"({"_id": 11, "_prefab": "a"}, {"_id": 12, "_prefab": "b"})");
        data_ = UsePlainSaves();
        runtime_ = std::make_unique<Engine::Runtime>(clock_);
        Start();
    }
    void TearDown() override {
        // The systems stop while the runtime still exists, and the runtime goes before the base
        // fixture cleans up: the reverse of SetUp. The null check lets TearDown pass when there is
        // no manager.
        if (auto* gm = Marrowby::GameManager::Instance()) gm->UnInitializeSystems();
        runtime_.reset();
        CfgTest::TearDown();
    }

    // Can be called again after UnInitializeSystems; the new system then loads what the previous
    // one saved. Take the reference from the latest call, as the restart tests do.
    GameSystem& StartSystem() {
        auto* gm = Marrowby::GameManager::Instance();
        gm->AddSystem<GameSystem>();
        gm->InitializeSystems();
        return *GameSystem::Instance();
    }

    /// Every "OnItemUpdate" as (id, before, after).
    std::vector<std::tuple<int, int, int>> updates;
    // Called after StartSystem, so the initial counts are not part of the recorded list.
    void ListenItems() {
        OFramework::Orrin::RegisterEvent(
            "OnItemUpdate",
            [this](const OFramework::Event::EventArguments& a) {
                updates.emplace_back(a.Get<int>(0), a.Get<int>(1), a.Get<int>(2));
            },
            this);
    }

    std::shared_ptr<Engine::ManualClock> clock_ = std::make_shared<Engine::ManualClock>();
    std::unique_ptr<Engine::Runtime> runtime_;
    std::filesystem::path data_;
    Engine::LogCapture log;
};

TEST_F(GameSystemTest, AFreshStartOwnsTheInitialCountsInIdOrder) {
    auto& gs = StartSystem();
    EXPECT_EQ(gs.GetItem(3002), 100);
    EXPECT_EQ(gs.GetItem(3001), 0);
    // An id without a config row reads as zero instead of failing.
    EXPECT_EQ(gs.GetItem(4444), 0);
    const auto& items = gs.systemData().itemBag._items;
    // 3001 has an initial count of zero and still gets an entry, so three rows give three items.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].id, 3001);
    EXPECT_EQ(items[1].id, 3002);
    EXPECT_EQ(gs.Level(), 1);
    // No skin has been chosen yet, so the id of the first BallSkinCfg row is reported.
    EXPECT_EQ(gs.GetBallSkin(), 11);
}

TEST_F(GameSystemTest, AddItemRespectsTheCapAndAnnouncesWhatChanged) {
    auto& gs = StartSystem();
    ListenItems();
    gs.AddItem(3002, 50);  // cap 120
    gs.AddItem(3002, 10);  // already full: nothing
    gs.AddItem(3002, 0);   // capped item, zero: nothing
    gs.AddItem(3001, 0);   // uncapped, zero: announced
    gs.AddItem(3001, 200);
    // Taking more than is owned stops at zero: 200 - 500 is announced as (200, 0).
    gs.SubItem(3001, 500);
    gs.SubItem(3001, 0);
    gs.AddReward(Reward(3005, 0, 2));  // grants 0, still announced
    Reward half(3005, 7);
    // 7 * 1.5 = 10.5 is granted as 11, which takes 3005 from 2 to 13.
    half.multiple = 1.5f;
    gs.AddReward(half);  // 11
    // Six entries for nine calls: the two calls on the full 3002 and the subtraction of zero leave
    // no trace. The first entry holds the capped result, 120, and not the 150 that was asked for.
    const std::vector<std::tuple<int, int, int>> expected = {{3002, 100, 120}, {3001, 0, 0},
                                                             {3001, 0, 200},   {3001, 200, 0},
                                                             {3005, 2, 2},     {3005, 2, 13}};
    EXPECT_EQ(updates, expected);
}

TEST_F(GameSystemTest, GraphsAndSkinsAreRecordedOnceAndSavedAtOnce) {
    auto& gs = StartSystem();
    int graphEvents = 0;
    OFramework::Orrin::RegisterEvent(
        "OnGraphAdd", [&](const OFramework::Event::EventArguments&) { ++graphEvents; }, this);
    // The return value tells whether the graph was new; the repeated call returns false and raises
    // no second event.
    EXPECT_TRUE(gs.AddGraph(7));
    EXPECT_FALSE(gs.AddGraph(7));
    EXPECT_EQ(graphEvents, 1);
    EXPECT_TRUE(gs.IsGraphExist(7));
    gs.AddBallSkin(12);
    gs.AddBallSkin(12);
    EXPECT_EQ(gs.GetBallSkinList(), std::vector<int>{12});
    gs.UseSkin(12);
    EXPECT_EQ(gs.GetBallSkin(), 12);

    // A second start reads back what was saved.
    Marrowby::GameManager::Instance()->UnInitializeSystems();
    // No frame is stepped between the changes and this restart, so the periodic save has had no
    // chance to run.
    auto& again = StartSystem();
    EXPECT_TRUE(again.IsGraphExist(7));
    EXPECT_TRUE(again.HasBallSkin(12));
}

TEST_F(GameSystemTest, ItemAmountsReachTheDiskThroughThePeriodicSave) {
    auto& gs = StartSystem();
    gs.AddItem(3001, 42);
    for (int i = 0; i < 30; ++i) runtime_->Step(1.0 / 60);  // > 0.2 s
    // Stepping frames starts the save, but the write may still be pending; reading the record
    // before it ends could show the old count.
    OFramework::DataBase::WaitForPendingWrites(std::chrono::seconds(5));
    auto saved = OFramework::Orrin::LoadData<Game::GameSystemData>();
    ASSERT_NE(saved->itemBag.Find(3001), nullptr);
    EXPECT_EQ(saved->itemBag.Find(3001)->count, 42);
}

TEST_F(GameSystemTest, ASavedPlayerLevelOutOfRangeIsClampedAndTheSaveKeptAside) {
    // Pairs of the level in the file and the level expected after loading. The last pair is in
    // range and checks that a good record raises no warning and leaves no ".corrupt" copy.
    const struct {
        long long saved;
        int level;
    } cases[] = {{2147483647, GameSystemData::kMaxLevel}, {0, 1}, {-5, 1}, {7, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        // Removes the ".corrupt" file of the previous case, which would otherwise satisfy or spoil
        // the check below.
        std::filesystem::remove_all(data_ / "GameSaveData");
        std::filesystem::create_directories(data_ / "GameSaveData");
        std::ofstream(data_ / "GameSaveData" / "GameSystemData")
            << R"({"level":)" << c.saved << "}";
        log.Clear();
        auto& gs = StartSystem();
        EXPECT_EQ(gs.Level(), c.level);
        const bool damaged = c.saved != c.level;
        EXPECT_EQ(log.Contains(Engine::LogType::Warning, "field \"level\""), damaged);
        EXPECT_EQ(std::filesystem::exists(data_ / "GameSaveData" / "GameSystemData.corrupt"),
                  damaged);
        // A level-up at the top stays there instead of overflowing.
        gs.SetLevel(gs.Level() + (gs.Level() == GameSystemData::kMaxLevel ? 0 : 1));
        // The setter clamps as well as the loader. The sum is an int, so kMaxLevel has to stay
        // below the largest int.
        gs.SetLevel(GameSystemData::kMaxLevel + 1);
        EXPECT_EQ(gs.Level(), GameSystemData::kMaxLevel);
        gs.SetLevel(-3);
        EXPECT_EQ(gs.Level(), 1);
        // Each case needs a stopped system, so that the next StartSystem reads the newly written
        // file.
        Marrowby::GameManager::Instance()->UnInitializeSystems();
    }
}

TEST_F(GameSystemTest, AFreshInstallIsOrganic) {
    EXPECT_TRUE(GameSystem::IsOrganic());
}

}  // namespace
