// The puzzle collection: piece sizes by group, bubbles, mystery bubbles, redeeming, the saved
// record's form and what a damaged record or table does.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "config/CfgManager.h"
#include "config/CfgTestSupport.h"
#include "framework/GameSystem/GameManager.h"
#include "framework/Orrin.h"
#include "platform/Clock.h"
#include "platform/Debug.h"
#include "platform/Random.h"
#include "platform/Runtime.h"
#include "progression/GameSystem/GameSystem.h"
#include "progression/Puzzle/PuzzleFormat.h"
#include "progression/Puzzle/PuzzleSystem.h"

namespace {

using Game::Puzzle::PuzzleData;
using Game::Puzzle::PuzzleSystem;
using Game::Puzzle::PuzzleSystemData;

/// A PuzzleCfg row; arrays as in the sheet ("10;5").
std::string Row(int id, std::string sizes, std::string limits, std::string weights, int total,
                int target, bool showable = true) {
    // The lists become the inside of JSON arrays: "10;5" turns into "10,5" and is printed as
    // [10,5]. The strings are passed by value, so the caller's text stays as it was.
    for (auto* list : {&sizes, &limits, &weights})
        std::replace(list->begin(), list->end(), ';', ',');
    // `total` is the number of units at which a puzzle counts as full, `target` the number a
    // redeem takes away. The three lists are parallel: entry n of each describes group n, and a
    // limit of -1 means the group never runs out.
    return "{\"_id\": " + std::to_string(id) + ", \"_name\": \"P" + std::to_string(id) +
           "\", \"_img\": \"puzzle_" + std::to_string(id) + "\", \"_puzzleCountGroup\": [" + sizes +
           "], \"_groupCount\": [" + limits + "], \"_groupWeights\": [" + weights +
           "], \"_totalCount\": " + std::to_string(total) +
           ", \"_targetCount\": " + std::to_string(target) +
           ", \"_isShowable\": " + (showable ? "true" : "false") + "}";
}

// SetUp stops short of starting the framework, because each test supplies its own PuzzleCfg rows
// and they must be written before Start reads the tables.
class PuzzleSystemTest : public CfgTests::CfgTest {
protected:
    void SetUp() override {
        CfgTest::SetUp();
        UseGameSystemManagers();
        // 3002 has no cap here, so the 20000 coins of a redeem arrive in full.
        WriteTable("ItemCfg", R"({"_id": 3001, "_initCount": 0}, {"_id": 3002, "_initCount": 0})");
        WriteTable("BallSkinCfg", R"({"_id": 1, "_prefab": "a"})");
        data_ = UsePlainSaves();
        // A fixed seed makes the random choice of bubbles and mystery puzzles repeatable from run
        // to run.
        Engine::Random::Seed(7);
        runtime_ = std::make_unique<Engine::Runtime>(clock_);
    }
    void TearDown() override {
        // Both hooks are static and would outlive the test, while the one set in StartSystems
        // captures this fixture.
        PuzzleSystem::SetRewardSender(nullptr);
        PuzzleSystem::SetPieceRewardShower(nullptr);
        if (auto* gm = Marrowby::GameManager::Instance()) gm->UnInitializeSystems();
        runtime_.reset();
        CfgTest::TearDown();
    }

    // Writes the table, starts the framework and then the systems, in that order. GameSystem is
    // added before PuzzleSystem, which pays redeemed coins into it.
    PuzzleSystem& StartSystems(const std::vector<std::string>& rows) {
        std::string list;
        // The comma goes in front of each row but the first, as JSON allows none after the last
        // one.
        for (const auto& r : rows) list += (list.empty() ? "" : ",") + r;
        WriteTable("PuzzleCfg", list);
        Start();
        auto* gm = Marrowby::GameManager::Instance();
        gm->AddSystem<Game::GameSystem>();
        gm->AddSystem<PuzzleSystem>();
        gm->InitializeSystems();
        // Records what would be shown to the player, so tests can compare the puzzle id and the
        // units of each opened bubble.
        PuzzleSystem::SetPieceRewardShower(
            [this](int id, int units) { shownPieces.emplace_back(id, units); });
        return *PuzzleSystem::Instance();
    }

    /// Stops the framework so that the next StartSystems reads the tables and saves afresh.
    void Restart() {
        // Needs a framework that is already started, as the instance is used unchecked. Files in
        // the save folder are left alone, so the next start finds the record of the previous one.
        Marrowby::GameManager::Instance()->UnInitializeSystems();
        OFramework::Orrin::Reset();
        OFramework::Cfg::RegisterConfigManagers();
        Reload();
    }

    // Pairs of puzzle id and units, in the order they were shown.
    std::vector<std::pair<int, int>> shownPieces;
    std::shared_ptr<Engine::ManualClock> clock_ = std::make_shared<Engine::ManualClock>();
    std::unique_ptr<Engine::Runtime> runtime_;
    std::filesystem::path data_;
    Engine::LogCapture log;
};

TEST_F(PuzzleSystemTest, AFirstRunListsEveryRowAndLaterRowsStayOut) {
    std::vector<std::string> rows;
    for (int id = 120001; id <= 120005; ++id) rows.push_back(Row(id, "10", "-1", "1", 100, 100));
    auto& ps = StartSystems(rows);
    ASSERT_EQ(ps.Puzzles().size(), 5u);
    for (auto* p : ps.Puzzles()) {
        EXPECT_EQ(p->Count(), 0);
        EXPECT_EQ(p->BubbleCount(), 0);
    }
    // Observable ints are stored as {"value": n}, fields in order.
    EXPECT_EQ(
        OFramework::Orrin::LoadData<PuzzleSystemData>()->ToJsonText().substr(0, 88),
        R"({"puzzles":[{"_id":120001,"_count":{"value":0},"_groups":[],"_bubbleCount":{"value":0}},)");

    Restart();
    rows.push_back(Row(120006, "10", "-1", "1", 100, 100));
    auto& again = StartSystems(rows);
    // The saved record already lists five puzzles and is used as it stands; the row added since
    // then gets no entry, and looking it up gives null.
    EXPECT_EQ(again.Puzzles().size(), 5u);
    EXPECT_EQ(again.GetPuzzle(120006), nullptr);
}

TEST_F(PuzzleSystemTest, PieceSizesFollowTheGroupsInOrder) {
    // Two pieces of 10 units with weight 100, then pieces of 5 units with weight 50 without end.
    auto& ps = StartSystems({Row(120001, "10;5", "2;-1", "100;50", 1000, 100)});
    PuzzleData* p = ps.GetPuzzle(120001);
    std::vector<int> handed;
    std::vector<int> weights;
    for (int i = 0; i < 5; ++i) {
        // The weight is read before AddNext because both look at the piece that comes next. After
        // the second AddNext the first group is used up, so a weight read afterwards would already
        // be 50.
        weights.push_back(p->GetNextWeight());
        handed.push_back(p->AddNext());
    }
    EXPECT_EQ(handed, (std::vector<int>{10, 10, 5, 5, 5}));
    EXPECT_EQ(weights, (std::vector<int>{100, 100, 50, 50, 50}));
    // 2 * 10 + 3 * 5 = 35.
    EXPECT_EQ(p->Count(), 35);
    // A bubble reserves its piece size when it is created.
    p->SetAsBubble();
    EXPECT_EQ(p->BubbleCount(), 5);
    // Three pieces were handed out from the second group and the bubble took the fourth, though
    // its units are not yet in Count.
    EXPECT_EQ(p->_groups[1].useCount, 4);
    // The reserved units move over: 35 + 5 = 40, and no bubble is left.
    p->ReciveBubble();
    EXPECT_EQ(p->Count(), 40);
    EXPECT_FALSE(p->HasBubble());
}

TEST_F(PuzzleSystemTest, BubblesAreToppedUpToFourSkippingHiddenAndStartedPuzzles) {
    auto& ps = StartSystems({
        Row(1, "1", "-1", "1", 100, 100), Row(2, "1", "-1", "1", 100, 100),
        Row(3, "1", "-1", "1", 100, 100, false),  // not showable
        Row(4, "1", "-1", "1", 100, 100),         // owns more than 2 units
        Row(5, "1", "-1", "1", 100, 100), Row(6, "1", "-1", "1", 100, 100),
        Row(7, "1", "-1", "1", 100, 100), Row(8, "1", "-1", "1", 3, 100),  // full
    });
    for (int i = 0; i < 3; ++i) ps.GetPuzzle(4)->AddNext();
    for (int i = 0; i < 3; ++i) ps.GetPuzzle(8)->AddNext();
    // Two bubbles exist beforehand, so two places are free for three candidates: 5, 6 and 7.
    ps.GetPuzzle(1)->SetAsBubble();
    ps.GetPuzzle(2)->SetAsBubble();
    // Which two candidates are taken is random, so the rule is checked over repeated draws, not
    // for one lucky result.
    for (int run = 0; run < 20; ++run) {
        // Fresh bubbles each run: clear all but 1 and 2.
        for (int id : {5, 6, 7}) {
            auto* p = ps.GetPuzzle(id);
            // The group counters are cleared along with the bubble, since creating it used up a
            // piece. The value is set directly so that no units move into Count, which could push
            // the puzzle over the limit of 2.
            p->_bubbleCount.SetValue(0);
            p->_groups.clear();
        }
        auto ids = ps.GetBubbleIds();
        ASSERT_EQ(ids.size(), 4u);
        // Existing bubbles come first in puzzle order; new ones follow in the order drawn.
        EXPECT_EQ(ids[0], 1);
        EXPECT_EQ(ids[1], 2);
        const std::set<int> allowed{5, 6, 7};
        EXPECT_TRUE(allowed.count(ids[2]) && allowed.count(ids[3]));
        // With four bubbles none is added (listed in puzzle order now).
        auto again = ps.GetBubbleIds();
        // The first call may return 1, 2, 7, 5, while the second lists the same bubbles as 1, 2,
        // 5, 7.
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(again, ids);
    }
}

TEST_F(PuzzleSystemTest, OpeningABubbleMovesItsUnitsAndNamesTheReplacement) {
    auto& ps = StartSystems({Row(1, "10", "-1", "1", 100, 100), Row(2, "10", "-1", "1", 100, 100)});
    // Creates the bubbles of both puzzles; OpenBubble(1) below needs one to be there.
    auto ids = ps.GetBubbleIds();
    ASSERT_EQ(ids.size(), 2u);
    // Puzzle 1's units go up to 10 (> 2), and 2 still has its bubble: nothing can replace it.
    EXPECT_EQ(ps.OpenBubble(1), 0);
    EXPECT_EQ(ps.GetPuzzle(1)->Count(), 10);
    EXPECT_EQ(shownPieces, (std::vector<std::pair<int, int>>{{1, 10}}));
    // Id 0 is a mystery bubble.
    EXPECT_EQ(ps.OpenBubble(0), 0);
    // Opening id 0 takes the same path as OpenMysteryBubble and raises its counter.
    EXPECT_EQ(ps.MysteryRecieved(), 1);
}

TEST_F(PuzzleSystemTest, TheFirstTwoMysteryBubblesGoToTheFirstPuzzle) {
    auto& ps = StartSystems(
        {Row(120001, "10", "-1", "0", 100, 100), Row(120002, "10", "-1", "100", 100, 100)});
    // With a weight of 0 the first puzzle could not win a weighted draw, so getting it twice shows
    // that the first two openings bypass the weights.
    EXPECT_EQ(ps.OpenMysteryBubble().puzzleId, 120001);
    EXPECT_EQ(ps.OpenMysteryBubble().puzzleId, 120001);
    // The third is drawn by weight: 120001 weighs nothing.
    const auto third = ps.OpenMysteryBubble();
    EXPECT_EQ(third.puzzleId, 120002);
    EXPECT_EQ(third.puzzleCount, 10);
    EXPECT_EQ(ps.MysteryRecieved(), 3);
    // Two mystery bubbles of 10 units each; the third went to the other puzzle.
    EXPECT_EQ(ps.GetPuzzle(120001)->Count(), 20);
}

TEST_F(PuzzleSystemTest, WhenEveryPuzzleIsFullAMysteryBubbleOpensNothing) {
    auto& ps =
        StartSystems({Row(120001, "10", "-1", "1", 10, 10), Row(2, "10", "-1", "1", 10, 10)});
    // One piece of 10 units fills each puzzle, as the total is 10.
    ps.GetPuzzle(120001)->AddNext();
    ps.GetPuzzle(2)->AddNext();
    const auto reward = ps.OpenMysteryBubble();
    EXPECT_EQ(reward.puzzleId, 0);
    EXPECT_EQ(reward.puzzleCount, 0);
    // An opening that gives nothing is not counted, so it does not use up one of the first two.
    EXPECT_EQ(ps.MysteryRecieved(), 0);
    EXPECT_TRUE(shownPieces.empty());
    EXPECT_TRUE(log.Contains(Engine::LogType::Log, "Every puzzle is full"));
    EXPECT_EQ(ps.OpenBubble(0), 0);
    EXPECT_TRUE(ps.GetBubbleIds().empty());
}

TEST_F(PuzzleSystemTest, RedeemingLeavesTheRestAndPaysTwentyThousandCoins) {
    auto& ps = StartSystems({Row(1, "12", "-1", "1", 100, 10)});
    // One piece brings 12 units and the target is 10, so redeeming leaves 2.
    ps.GetPuzzle(1)->AddNext();
    ps.SendReward(1);
    EXPECT_EQ(ps.GetPuzzle(1)->Count(), 2);
    // Without the rewards popup the coins are granted at once.
    EXPECT_EQ(Game::GameSystem::Instance()->GetItem(3002), 20000);

    std::vector<Game::Reward> sent;
    std::string placement;
    int title = -1;
    // Once a sender is set, the reward is handed to it together with a placement and a title.
    PuzzleSystem::SetRewardSender(
        [&](const std::vector<Game::Reward>& r, std::string_view p, int t) {
            sent = r;
            placement = std::string(p);
            title = t;
        });
    // The remainder carries over: 2 + 12 - 10 = 4.
    ps.GetPuzzle(1)->AddNext();
    ps.SendReward(1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].itemId, 3002);
    EXPECT_EQ(sent[0].itemCount, 20000);
    EXPECT_EQ(placement, "puzzle");
    EXPECT_EQ(title, 0);
    EXPECT_EQ(ps.GetPuzzle(1)->Count(), 4);
    ps.SendReward(99);  // no such puzzle: nothing
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(PuzzleSystemTest, ADamagedRecordStartsWithDefaultsAndIsKeptAside) {
    auto file = data_ / "PuzzleSystemData";
    {
        // A temporary record is built just to ask for its path, so the test does not repeat the
        // naming rule. It needs the save folder chosen in SetUp.
        auto record = std::make_shared<PuzzleSystemData>();
        file = record->FilePath();
    }
    std::filesystem::create_directories(file.parent_path());
    // The text breaks off before its brackets close. The count of 5 is readable, but the record is
    // rejected as a whole, so the puzzle starts at 0.
    std::ofstream(file) << R"({"puzzles": [{"_id": 1, "_count": {"value": 5})";
    auto& ps = StartSystems({Row(1, "10", "-1", "1", 100, 100)});
    ASSERT_EQ(ps.Puzzles().size(), 1u);
    EXPECT_EQ(ps.GetPuzzle(1)->Count(), 0);
    EXPECT_TRUE(std::filesystem::exists(file.string() + ".corrupt"));
}

TEST_F(PuzzleSystemTest, ARowWithGroupArraysOfDifferentLengthsFailsTheTable) {
    // The first row is well formed; the second has two sizes and two weights but one limit.
    WriteTable("PuzzleCfg", Row(120001, "10;5", "2;-1", "1;1", 100, 100) + "," +
                                Row(120003, "10;5", "2", "1;1", 100, 100));
    Start();
    // One bad row is enough to make the whole table unavailable, including its good row. The error
    // names the id of the row at fault.
    EXPECT_EQ(OFramework::Orrin::GetCfg<Game::Cfg::PuzzleCfg>(), nullptr);
    EXPECT_TRUE(log.Contains(Engine::LogType::Error, "PuzzleCfg row 120003"));
}

TEST(PuzzleFormat, UnitsShowAsPiecesWithOneDecimalWhenNeeded) {
    // Ten units make one piece, so 25 is shown as 2.5, while a whole number such as 30 drops the
    // decimal.
    EXPECT_EQ(Game::Puzzle::UnitsToString(25), "2.5");
    EXPECT_EQ(Game::Puzzle::UnitsToString(30), "3");
    EXPECT_EQ(Game::Puzzle::UnitsToString(0), "0");
    EXPECT_EQ(Game::Puzzle::CountText(25, 10), "2.5/1");
    EXPECT_EQ(Game::Puzzle::CountText(30, 100), "3/10");
    // The target is shown in whole pieces, 15 units as 1, while the count keeps its decimal, 7
    // units as 0.7.
    EXPECT_EQ(Game::Puzzle::CountText(7, 15), "0.7/1");
}

}  // namespace
