// The controller on the real frame loop: start-up, level build and restore, the round loop,
// collection, the end of a level and the next one, scoring, aiming and the analytics hooks.

#include <algorithm>
#include <cmath>

#include "PlayTestSupport.h"
#include "config/Tables/GameLevelCfg.h"
#include "config/Tables/GlobalCfg.h"
#include "framework/Event/EventArguments.h"
#include "framework/Orrin.h"
#include "framework/Page/PageBase.h"
#include "platform/Physics/Rigidbody2D.h"
#include "platform/Transform.h"
#include "platform/UI/Button.h"
#include "platform/UI/Image.h"
#include "platform/UI/PointerEventData.h"
#include "platform/UI/Text.h"
#include "play/Aim/AimMath.h"
#include "play/Aim/AnimateLine.h"
#include "play/Blocks/BrickItem.h"
#include "play/Blocks/TriggerItem.h"
#include "progression/GameSystem/GameSystem.h"

namespace {

using Game::BVB::BlockData;
using Game::BVB::BVBSystem;
using Game::BVB::GameLevel;
using Game::BVB::GameStatus;
using Game::BVB::Blocks::BlockItem;
using Game::BVB::Blocks::BrickItem;
using OFramework::Orrin;

// One strong brick in the top row: rounds last until the balls are collected.
const char* kStrongBrick = R"({"level":[{"positions":[{"x":4,"y":1}],"maxHp":100000}]})";
// Three weak bricks and a strong one.
const char* kThreeWeak = R"({"level":[
    {"positions":[{"x":1,"y":1}],"maxHp":1},{"positions":[{"x":2,"y":1}],"maxHp":1},
    {"positions":[{"x":3,"y":1}],"maxHp":1},{"positions":[{"x":7,"y":9}],"maxHp":100000}]})";

// Adds whole rounds and pointer events to the play fixture. Mind the two ways of counting cells:
// the layouts' JSON starts at 1, BlockAt and BrickAt at 0, so a brick written as x 4, y 5 is found
// at (3, 4).
class CoreTest : public PlayTests::PlayFixture {
protected:
    /// Starts a round along `direction` and steps until it ends (or `seconds` pass).
    bool PlayRound(Controller& c, Engine::Vector2 direction, double seconds = 60) {
        // The direction is set first because the volley leaves along the direction the gun holds.
        // Leaving InRound covers both outcomes, Wait when bricks remain and End when the level is
        // won; false means the round was still running when the time ran out.
        c.ChangeFireDirection(direction);
        c.StartRound();
        return RunUntil([&] { return c.Status() != GameStatus::InRound; }, seconds);
    }
    static BlockItem* BrickAt(Controller& c, int x, int y) { return c.BlockAt(x, y); }
    static Engine::EventSystems::PointerEventData Pointer(float screenX, float screenY) {
        Engine::EventSystems::PointerEventData data;
        data.SetPosition({screenX, screenY});
        return data;
    }
};

TEST_F(CoreTest, StartUpBuildsTheFirstLevelOfTheTable) {
    auto* c = StartContent();
    ASSERT_TRUE(c);
    // Asked for after start-up, this still gives the level just built: the choice follows the
    // player's level, which moves on with a win and not with a build.
    const GameLevel expected = Controller::GetNextNormalGameLevel();
    EXPECT_EQ(c->currentLevel.cfgId, 1);
    EXPECT_EQ(c->currentLevel.blocks, expected.blocks);
    EXPECT_EQ(c->BlockSet().size(), expected.blocks.size());
    // Targets are counted from the bricks alone, while the block set above also holds triggers.
    EXPECT_EQ(c->TargetBlockCount(), expected.BrickCount());
    EXPECT_EQ(c->Status(), GameStatus::Wait);
    EXPECT_EQ(c->BallCount(), 20);
    EXPECT_FLOAT_EQ(c->BallSpeed(), 1800);
    EXPECT_EQ(c->FireDirection(), (Engine::Vector2{0, 1}));
    EXPECT_EQ(c->MaxBallCount(), 300);
    // A block may cover several cells, so each of its cells must lead back to the same block, or
    // hits and removals would miss part of it.
    for (const auto& b : c->BlockSet())
        for (const auto& cell : b->Positions()) EXPECT_EQ(c->BlockAt(cell.x, cell.y), b.get());
    EXPECT_EQ(FirstError(), "");
}

TEST_F(CoreTest, AVolleyClearsTheLevelAndTheNextLevelIsBuilt) {
    // Left on, the fixture would pass the popup by itself, and the wait before the next level
    // could not be seen.
    passSuccessPopup = false;
    auto* c = StartContent();
    ASSERT_TRUE(c);
    int won = 0, created = 0, rounds = 0;
    c->onLevelWon.Add([&](int level, int score, int stars, int roundCount) {
        EXPECT_EQ(level, 1);
        EXPECT_GT(score, 0);
        // Stars and score are compared inside the callback, while the won level is still current;
        // building the next one sets the score back to 0.
        EXPECT_EQ(stars, c->GetCurrentLevelStar());
        EXPECT_EQ(roundCount, rounds);  // the round that won is counted first
        ++won;
    });
    // Subscribed after start-up, so the build of level 1 is not counted and the first count
    // belongs to level 2.
    c->onLevelCreated.Add([&] { ++created; });
    c->onRoundFinished.Add([&](int) { ++rounds; });
    // The aims alternate between left and right and repeat after five rounds, so bricks missed
    // from one side are reached from the other. Thirty rounds is the limit before the test gives
    // up.
    const Engine::Vector2 aims[] = {{0.3f, 1}, {-0.3f, 1}, {0.6f, 1}, {-0.6f, 1}, {0.1f, 1}};
    for (int i = 0; i < 30 && won == 0; ++i) {
        ASSERT_TRUE(PlayRound(*c, aims[i % 5])) << "round " << i << " never ended";
        EXPECT_EQ(c->BallsInPlay(), 0);
    }
    ASSERT_EQ(won, 1);
    EXPECT_GE(rounds, 1);
    // The success popup holds the next level until the player moves on.
    std::shared_ptr<OFramework::Page::PageBase> popup;
    ASSERT_TRUE(RunUntil(
        [&] {
            return (popup = OFramework::Orrin::FindPage("BVB/Prefabs/UI/SuccessPopup")) != nullptr;
        },
        5));
    // The win is already reported here, yet no level may be built until NEXT is pressed.
    EXPECT_EQ(created, 0);
    popup->transform()
        .Find("Panel/NextButton")
        ->gameObject()
        .GetComponent<Engine::UI::Button>()
        ->Press();
    EXPECT_TRUE(RunUntil([&] { return created == 1; }, 5)) << FirstError();
    EXPECT_EQ(Game::GameSystem::Instance()->Level(), 2);
    EXPECT_EQ(c->currentLevel.cfgId, 2);
    EXPECT_EQ(c->Status(), GameStatus::Wait);
    EXPECT_EQ(c->Score().Value(), 0);
    EXPECT_EQ(c->BallCount(), 20);
}

TEST_F(CoreTest, AFullStarBarPlaysABonusLevelThatPaysItsGatheredCashThenANormalLevel) {
    auto* c = StartContent();
    ASSERT_TRUE(c);
    const int full = c->GetFullStarCount();
    const int specialBefore = BVBSystem::Instance()->SpecialLevel();
    // The bar is filled by hand, so winning the one-hit level below is enough to lead into a bonus
    // level. Its brick stands in the middle column, straight above the gun, where the first ball
    // meets it.
    c->Stars().SetValue(full);
    ReplaceLevel(*c, Prepared(R"({"level":[{"positions":[{"x":4,"y":5}],"maxHp":1}]})"));
    c->ChangeFireDirection({0, 1});
    c->StartRound();
    // Nobody starts this round: a bonus level goes into InRound on its own, so both conditions are
    // awaited together.
    ASSERT_TRUE(RunUntil(
        [&] { return c->currentLevel.isSpecial && c->Status() == GameStatus::InRound; }, 15))
        << FirstError();
    EXPECT_EQ(BVBSystem::Instance()->SpecialLevel(), specialBefore + 1);
    // Entering the bonus level spends the full bar and moves the special level counter on by one.
    EXPECT_EQ(BVBSystem::Instance()->Stars(), 0);
    EXPECT_EQ(c->MaxBallCount(), Controller::kSpecialMaxBallCount);
    ASSERT_FALSE(c->BlockSet().empty());
    for (const auto& b : c->BlockSet()) {
        // Triggers share the block set but carry no cash, so the brick checks pass over them.
        if (!dynamic_cast<BrickItem*>(b.get())) continue;
        EXPECT_EQ(b->HP(), 99);
        EXPECT_EQ(b->blockData().brickType, Game::BVB::BrickType::CashBlock);
    }
    // Kept now because currentLevel will describe the following normal level by the time the graph
    // is looked up.
    const int cfgId = c->currentLevel.cfgId;
    // The stream fires by itself while nobody aims.
    ASSERT_TRUE(RunUntil([&] { return c->BallsInPlay() >= 3; }, 5));

    // Break what is left by hand; every hit on a cash brick gathers cash.
    const int cashBefore = Game::GameSystem::Instance()->GetItem(3001);
    // A copy, since each kill takes its block out of the controller's set and would upset a loop
    // running over that set. The copied pointers also keep the blocks alive until the loop is
    // done.
    const auto blocks = c->BlockSet();
    int bricks = 0;
    for (const auto& b : blocks) {
        bricks += dynamic_cast<BrickItem*>(b.get()) ? 1 : 0;
        // Bricks start at 99 hit points, so one blow of 99 breaks even an untouched one; for a
        // brick the stream has already hit, the surplus is dropped at 0.
        c->AttackBlock(*b, 99);
    }
    const auto& gathered = c->SpecialLevelRewards();
    ASSERT_TRUE(gathered.count(3001));
    // A lower bound: each brick broken here gives at least one hit's cash, and the balls already
    // in flight may have gathered more.
    EXPECT_GE(gathered.at(3001), bricks * Game::Cfg::GlobalCfg::BlockHitCash());
    // Taken by value, because the rewards belong to the bonus level and the amount is still needed
    // after that level is gone.
    const int owed = gathered.at(3001);

    // The payout is claimed (Step does), the new graph's OK pressed, then a normal level.
    const auto pressGraphOk = [] {
        auto popup = Orrin::FindPage("BVB/Prefabs/UI/NewGraphPopup");
        if (!popup || popup->IsClosed()) return;
        if (auto* ok = popup->transform().Find("Panel/OkButton"))
            if (auto button = ok->gameObject().GetComponent<Engine::UI::Button>()) button->Press();
    };
    ASSERT_TRUE(RunUntil(
        [&] {
            // Pressed from within the wait, as the frame in which the popup opens is not known
            // beforehand; without a popup, or with a closed one, the call does nothing.
            pressGraphOk();
            // Being in Wait is not enough: the level must also be a normal one with bricks
            // standing.
            return !c->currentLevel.isSpecial && c->Status() == GameStatus::Wait &&
                   c->TargetBlockCount() > 0;
        },
        30))
        << FirstError();
    EXPECT_GE(Game::GameSystem::Instance()->GetItem(3001), cashBefore + owed);
    EXPECT_TRUE(Game::GameSystem::Instance()->IsGraphExist(cfgId));
    EXPECT_EQ(FirstError(), "");
}

TEST_F(CoreTest, ASavedLevelIsRestoredAndNoEmptySaveReplacesItMeanwhile) {
    GameLevel saved = Prepared(kThreeWeak);
    saved.blocks[0].hp = 1;
    // Two weak bricks and the strong one remain, hence the 3 targets expected after the restore.
    saved.blocks.erase(saved.blocks.begin() + 1);  // one brick already broken
    saved.score = 40;
    saved.roundCount = 3;
    BVBSystem::Instance()->SaveGameLevel(saved);
    // Slow loads keep the start-up waiting while the periodic save ticks.
    Engine::Assets::UnloadAll();
    // One second per load outlasts the 0.75 s watched below, so the controller exists during those
    // frames but has no level yet.
    Engine::Assets::SetSimulatedLatency(1.0);
    auto canvas = Orrin::GetCanvas(OFramework::Page::E_PageLayer::Default);
    auto prefab = Engine::Assets::Load<Engine::Prefab>(std::string(Controller::ContentPrefabPath));
    ASSERT_TRUE(prefab);
    // Instantiated directly instead of through StartContent, which hands the controller back with
    // its level already built; the frames before that are the ones under test.
    content_ = prefab->Instantiate(&canvas->transform());
    auto* c = Controller::Instance();
    for (int i = 0; i < 15; ++i) {  // 0.75 s: three save periods
        Step(0.05);
        ASSERT_TRUE(BVBSystem::Instance()->CurrentLevel());
        // Compared on each frame: a periodic save made before the level is ready would overwrite
        // the player's progress with an empty one.
        ASSERT_EQ(BVBSystem::Instance()->CurrentLevel()->blocks, saved.blocks) << "frame " << i;
    }
    EXPECT_FALSE(c->HasCurrentLevel());
    Engine::Assets::SetSimulatedLatency(0);
    ASSERT_TRUE(RunUntil([&] { return c->HasCurrentLevel(); }, 5));
    EXPECT_EQ(c->currentLevel.blocks, saved.blocks);
    EXPECT_EQ(c->Score().Value(), 40);
    EXPECT_EQ(c->currentLevel.roundCount, 3);
    EXPECT_EQ(c->TargetBlockCount(), 3);
}

TEST_F(CoreTest, TheNextNormalLevelFollowsThePlayerLevelAndRepeatsTheLastPastTheEnd) {
    auto table = Orrin::GetCfg<Game::Cfg::GameLevelCfg>();
    ASSERT_TRUE(table);
    int lastNormal = 0, normals = 0;
    // Count and last id are read from the table, so the test holds when levels are added. Special
    // rows are skipped, as the player's level counts normal ones.
    for (const auto& row : table->EntryList())
        if (!row.IsSpecial()) {
            lastNormal = row.Id();
            ++normals;
        }
    auto* gs = Game::GameSystem::Instance();
    gs->SetLevel(2);
    EXPECT_EQ(Controller::GetNextNormalGameLevel().cfgId, 2);
    gs->SetLevel(normals);
    EXPECT_EQ(Controller::GetNextNormalGameLevel().cfgId, lastNormal);
    // Fifty levels past the end must still give the last normal row, never a special one or
    // nothing.
    gs->SetLevel(normals + 50);
    const GameLevel past = Controller::GetNextNormalGameLevel();
    EXPECT_EQ(past.cfgId, lastNormal);
    EXPECT_FALSE(past.isSpecial);
}

TEST_F(CoreTest, ALevelWithoutBricksOrASpecialOneIsNotRestored) {
    // Each case breaks one rule: the first layout has just a trigger, so nothing could be won; the
    // second has bricks but is marked special. The same bricks without the mark are accepted
    // below.
    struct Case {
        const char* layout;
        bool special;
    } cases[] = {{R"({"level":[{"positions":[{"x":1,"y":1}],"blockType":1}]})", false},
                 {kThreeWeak, true}};
    for (const auto& k : cases) {
        GameLevel saved = Prepared(k.layout);
        saved.isSpecial = k.special;
        EXPECT_FALSE(GameLevel::ShouldRestore(&saved));
    }
    EXPECT_FALSE(GameLevel::ShouldRestore(nullptr));
    GameLevel good = Prepared(kThreeWeak);
    EXPECT_TRUE(GameLevel::ShouldRestore(&good));
}

TEST_F(CoreTest, KillBlockPublishesWhileTheBlockIsStillOnTheFieldThenRemovesAndSaves) {
    auto* c = StartContent();
    ASSERT_TRUE(c);
    ReplaceLevel(*c, Prepared(kThreeWeak));
    BlockItem* brick = BrickAt(*c, 0, 0);
    ASSERT_TRUE(brick);
    int published = 0;
    // Listeners run in the middle of the kill: the block is already marked dead, but the field and
    // the target count still include it. Code that handles this event must not expect the cell to
    // be free.
    Orrin::RegisterEvent(
        "OnBlockDead",
        [&](const OFramework::Event::EventArguments& args) {
            ++published;
            auto dead = args.Get<std::shared_ptr<BlockItem>>(0);
            EXPECT_EQ(dead.get(), brick);
            EXPECT_TRUE(dead->isDead);
            EXPECT_EQ(c->BlockAt(0, 0), brick);   // not yet removed
            EXPECT_EQ(c->TargetBlockCount(), 4);  // not yet counted
        },
        this);
    c->AttackBlock(*brick, 5);  // hp 1, attack 5: down to 0, never below
    EXPECT_EQ(published, 1);
    EXPECT_EQ(c->BlockAt(0, 0), nullptr);
    EXPECT_EQ(c->TargetBlockCount(), 3);
    EXPECT_EQ(c->currentLevel.blocks.size(), 3u);
    // The save is current as soon as the call returns, without waiting for the periodic one.
    EXPECT_EQ(BVBSystem::Instance()->CurrentLevel()->blocks, c->currentLevel.blocks);
    EXPECT_EQ(c->Score().Value(), 0);  // outside a round nothing scores
    EXPECT_FALSE(c->IsRemoving());
    c->AttackBlock(*brick, 1);  // a dead block ignores damage
    EXPECT_EQ(published, 1);
    // The handler holds references to this test's locals, so it has to go before they do.
    Orrin::UnregisterAll(this);
}

TEST_F(CoreTest, TheNthBrickOfARoundScoresNTimesTheBase) {
    auto* c = StartContent();
    ASSERT_TRUE(c);
    ReplaceLevel(*c, Prepared(kThreeWeak));
    // The comment's 100 is the sum for all four bricks at a base of 10: 10 + 20 + 30 + 40.
    EXPECT_EQ(c->ScoreArray(), (std::array<int, 3>{10, 10, 20}));  // T = 4: F = 40 × 5 / 2
    c->ChangeFireDirection({-1, 0.2f});
    c->StartRound();
    // No frame passes between the start of the round and these blows, so the balls cannot add a
    // break of their own. The three bricks give 10 + 20 + 30 = 60.
    for (int x = 0; x < 3; ++x) c->AttackBlock(*BrickAt(*c, x, 0), 1);
    EXPECT_EQ(c->SingleRoundBreakCount(), 3);
    EXPECT_EQ(c->Score().Value(), 60);
    EXPECT_EQ(c->currentLevel.score, 60);
    EXPECT_EQ(c->GetCurrentLevelStar(), 3);
    auto text = content_.Get()
                    ->transform()
                    .Find("Top/Scores/Text")
                    ->gameObject()
                    .GetComponent<Engine::UI::Text>();
    EXPECT_EQ(text->text(), "SCORE:60");
    // The strong brick still stands, so collecting the balls ends the round but not the level.
    c->OnCollectClick();
    EXPECT_TRUE(RunUntil([&] { return c->Status() == GameStatus::Wait; }, 3));
    // The count outlives its round and is cleared by the next StartRound, so it can still be read
    // in between.
    EXPECT_EQ(c->SingleRoundBreakCount(), 3);
    c->StartRound();
    EXPECT_EQ(c->SingleRoundBreakCount(), 0);
}

TEST_F(CoreTest, MoreThanTheCapOfBallsDropsTheOldest) {
    auto* c = StartContent();
    ASSERT_TRUE(c);
    ReplaceLevel(*c, Prepared(kStrongBrick));
    // Two balls are kept by name to prove the order: with 298 more the cap of 300 is reached
    // exactly, and the next one pushes out the first, making the second the oldest.
    auto first = c->CreateBall();
    auto second = c->CreateBall();
    for (int i = 0; i < 298; ++i) c->CreateBall();
    EXPECT_EQ(c->BallsInPlay(), 300);
    auto extra = c->CreateBall();
    EXPECT_EQ(c->BallsInPlay(), 300);
    EXPECT_EQ(std::count(c->Balls().begin(), c->Balls().end(), first), 0);
    EXPECT_EQ(c->Balls().front(), second);
    EXPECT_EQ(c->Balls().back(), extra);
    // A dropped ball also leaves the physics; otherwise it would go on hitting bricks without
    // being counted.
    EXPECT_TRUE(first->Body()->isKinematic());
    EXPECT_FALSE(first->Collider()->enabled());
}

TEST_F(CoreTest, TheSpeedUpRaisesEveryBallAndTheNextRoundStartsAtTheBaseSpeed) {
    auto* c = StartContent();
    ASSERT_TRUE(c);
    ReplaceLevel(*c, Prepared(kStrongBrick));
    // Keep the balls in the field until they are collected.
    content_.Get()->transform().Find("Game/RecycleFrame")->gameObject().SetActive(false);
    c->ChangeFireDirection({0.35f, 1});
    c->StartRound();
    // 20 balls 0.08 s apart, then the 6 s delay.
    ASSERT_TRUE(RunUntil([&] { return c->BallSpeed() > 1800; }, 9));
    // 1800 × 1.6 = 2880, the speed the flying balls are held to below, within 1%.
    EXPECT_FLOAT_EQ(c->BallSpeed(), 1800 * 1.6f);
    EXPECT_EQ(c->BallCount(), 0);
    // A short step lets the new speed reach the balls before they are measured.
    Step(0.02);
    for (const auto& b : c->Balls()) EXPECT_NEAR(b->Velocity().magnitude(), 2880, 2880 * 0.01);
    c->OnCollectClick();
    EXPECT_TRUE(c->IsRemoving());
    c->OnCollectClick();  // ignored while collecting
    ASSERT_TRUE(RunUntil([&] { return c->Status() == GameStatus::Wait; }, 2));
    EXPECT_FALSE(c->IsRemoving());
    // Collecting brings back both the base speed and the full count of 20; a raised speed carried
    // over would make each later round faster.
    EXPECT_FLOAT_EQ(c->BallSpeed(), 1800);
    EXPECT_EQ(c->BallCount(), 20);
    c->StartRound();
    Step(0.02);
    ASSERT_GE(c->BallsInPlay(), 1);
    EXPECT_NEAR(c->Balls().front()->Velocity().magnitude(), 1800, 18);
}

TEST_F(CoreTest, TheLastBrickKilledWithBallsFlyingPullsThemBackAndTheLevelFinishes) {
    auto* c = StartContent();
    ASSERT_TRUE(c);
    ReplaceLevel(*c, Prepared(R"({"level":[{"positions":[{"x":4,"y":5}],"maxHp":3}]})"));
    int won = 0;
    c->onLevelWon.Add([&](int, int, int, int) { ++won; });
    c->ChangeFireDirection({0, 1});
    c->StartRound();
    // Three hits break the brick while most of the 20 balls are still to come or in flight, so the
    // level is cleared in the middle of a volley.
    ASSERT_TRUE(RunUntil([&] { return c->TargetBlockCount() == 0; }, 5));
    EXPECT_TRUE(c->IsRemoving());
    EXPECT_GT(c->BallsInPlay(), 0);
    EXPECT_EQ(won, 0);
    // The win waits for the last ball to be pulled back. The pull takes 0.5 s, so 0.6 s leaves
    // little room for any further delay.
    ASSERT_TRUE(RunUntil([&] { return won == 1; }, 0.6));
    EXPECT_FALSE(c->IsRemoving());
    EXPECT_EQ(c->BallsInPlay(), 0);
    EXPECT_EQ(c->Status(), GameStatus::End);
}

TEST_F(CoreTest, TheLastBrickBrokenBetweenRoundsEndsTheLevelAfterTheNextRound) {
    auto* c = StartContent();
    ASSERT_TRUE(c);
    ReplaceLevel(*c, Prepared(R"({"level":[{"positions":[{"x":4,"y":5}],"maxHp":2}]})"));
    int won = 0;
    c->onLevelWon.Add([&](int, int score, int, int) {
        EXPECT_EQ(score, 0);  // broken outside a round: no points
        ++won;
    });
    // Outside a round there are no balls to pull back and no round to end, so clearing the field
    // changes neither the status nor the win count.
    c->AttackBlock(*c->BlockAt(3, 4), 3);  // as a beam would
    EXPECT_EQ(c->TargetBlockCount(), 0);
    EXPECT_FALSE(c->IsRemoving());
    EXPECT_EQ(c->Status(), GameStatus::Wait);
    EXPECT_EQ(won, 0);
    c->ChangeFireDirection({0.2f, 1});
    // This volley meets no brick; the level is won when its balls are back and the round ends.
    c->StartRound();
    ASSERT_TRUE(RunUntil([&] { return won == 1; }, 10));
    EXPECT_EQ(c->BallsInPlay(), 0);
}

TEST_F(CoreTest, AimingFollowsThePointerInsideTheConeAndOnlyAnAcceptedReleaseFires) {
    auto* c = StartContent();
    ASSERT_TRUE(c);
    ReplaceLevel(*c, Prepared(kStrongBrick));
    const Engine::Vector3 gun = content_.Get()->transform().Find("Game/Gun")->position();
    // Offsets are given from the gun; the world's origin lies at screen point (360, 640).
    auto screen = [&](float dx, float dy) { return Pointer(360 + gun.x + dx, 640 + gun.y + dy); };
    // Beyond the cone the gun stays at its edge; a release there fires nothing.
    c->OnPointerDown(screen(0, 300));
    EXPECT_TRUE(c->IsDragging());
    // 300 across and 10 up is about 88 degrees to the right, past the 80 degree edge. Right of
    // straight up counts as negative, hence -80.
    c->OnPointerDrag(screen(300, 10));
    EXPECT_NEAR(Game::BVB::Aim::SignedAngle({0, 1}, c->FireDirection()), -80, 0.01);
    c->OnPointerUp(screen(300, 10));
    EXPECT_FALSE(c->IsDragging());
    EXPECT_EQ(c->Status(), GameStatus::Wait);
    // Inside the cone the release fires along the last aim, not the release point.
    c->OnPointerDown(screen(-100, 100));
    c->OnPointerDown(screen(100, 100));  // a second press is ignored
    // Had the second press counted, the aim would be -45 instead of 45.
    EXPECT_NEAR(Game::BVB::Aim::SignedAngle({0, 1}, c->FireDirection()), 45, 0.5);
    // The release point itself lies about 2 degrees to the right, so an aim taken from it would
    // show up clearly in the checks below.
    c->OnPointerUp(screen(10, 300));
    EXPECT_EQ(c->Status(), GameStatus::InRound);
    EXPECT_NEAR(Game::BVB::Aim::SignedAngle({0, 1}, c->FireDirection()), 45, 0.5);
    Step(0.02);
    ASSERT_GE(c->BallsInPlay(), 1);
    const auto v = c->Balls().front()->Velocity();
    EXPECT_NEAR(Game::BVB::Aim::SignedAngle({0, 1}, v), 45, 0.5);
    // During a round presses and releases change nothing.
    c->OnPointerDown(screen(0, 300));
    EXPECT_FALSE(c->IsDragging());
}

TEST_F(CoreTest, ThePreviewRunsToTheFirstObstacleAndHidesDuringARound) {
    auto* c = StartContent();
    ASSERT_TRUE(c);
    ReplaceLevel(*c, Prepared(kStrongBrick));
    c->StopShowOrWaitForTutorialHand();
    c->ChangeFireDirection({0.4f, 1});
    Step();
    auto* lineObject = content_.Get()->transform().Find("Game/FireLine");
    auto line = lineObject->gameObject().GetComponent<Game::BVB::AnimateLine>();
    ASSERT_TRUE(line);
    // Three points make two legs: one to the bounce and one after it.
    EXPECT_EQ(line->positionCount(), 3);
    auto marker = content_.Get()
                      ->transform()
                      .Find("Game/ReflectBall")
                      ->gameObject()
                      .GetComponent<Engine::UI::Image>();
    EXPECT_TRUE(marker->enabled());
    const auto m = marker->transform().position();
    EXPECT_LT(std::abs(m.x), 351.0f);  // the bounce is on the right wall or below the top
    EXPECT_LT(m.y, c->GameTop().y + 1);
    // A round hides the preview and its marker.
    c->StartRound();
    EXPECT_FALSE(lineObject->gameObject().activeSelf());
    EXPECT_FALSE(marker->gameObject().activeSelf());
}

TEST_F(CoreTest, TheHooksSendTheirEventsInOrderAndTheOneTimeEventsOnce) {
    auto* c = StartContent();
    ASSERT_TRUE(c);
    Step();
    // Names are compared as a whole list, so a missing, repeated or misplaced event fails the
    // test.
    EXPECT_EQ(recorder->names, (std::vector<std::string>{"first_game_start", "game_start"}));
    // The mark that a one-time event has been sent is stored under the event's own name.
    EXPECT_EQ(Engine::PlayerPrefs::GetInt("first_game_start"), 1);
    recorder->names.clear();
    ReplaceLevel(*c, Prepared(R"({"level":[{"positions":[{"x":4,"y":5}],"maxHp":1}]})"));
    c->ChangeFireDirection({0, 1});
    c->StartRound();
    // Waiting for level 2 as well rules out a round that ended in Wait without a win.
    ASSERT_TRUE(
        RunUntil([&] { return c->Status() == GameStatus::Wait && c->currentLevel.cfgId == 2; }, 8));
    Step();
    // The first game_end and game_start come from replacing the level, the last two from moving on
    // after the win. first_game_start is absent because its mark is already set.
    EXPECT_EQ(recorder->names, (std::vector<std::string>{
                                   "first_level_finish", "game_end", "game_start", "round_start",
                                   "round_end", "level_1", "first_level_success",
                                   "rv_reward_multiple_window", "game_end", "game_start"}));
    // Clearing the preferences makes the one-time events fire again.
    Engine::PlayerPrefs::DeleteAll();
    recorder->names.clear();
    ReplaceLevel(*c, Prepared(kStrongBrick));
    Step();
    EXPECT_EQ(recorder->names, (std::vector<std::string>{"first_level_finish", "game_end",
                                                         "first_game_start", "game_start"}));
}

}  // namespace
