// The controller on the real frame loop: start-up, level build and restore, the round loop,
// collection, the end of a level and the next one.

#include <algorithm>

#include "PlayTestSupport.h"
#include "framework/Orrin.h"
#include "framework/Page/PageBase.h"
#include "platform/Physics/Rigidbody2D.h"
#include "platform/Transform.h"
#include "platform/UI/Button.h"
#include "play/Blocks/BrickItem.h"
#include "play/Blocks/TriggerItem.h"

namespace {

using Game::BVB::BlockData;
using Game::BVB::BVBSystem;
using Game::BVB::GameLevel;
using Game::BVB::GameStatus;

class CoreTest : public PlayTests::PlayFixture {
protected:
    /// A level of the given layout text, prepared.
    static GameLevel Level(const std::string& layout) {
        GameLevel level = GameLevel::Parse(layout);
        GameLevel::InitializeGameLevel(level);
        return level;
    }
    /// Starts a round along `direction` and steps until it ends (or `seconds` pass).
    bool PlayRound(Controller& c, Engine::Vector2 direction, double seconds = 60) {
        c.ChangeFireDirection(direction);
        c.StartRound();
        return RunUntil([&] { return c.Status() != GameStatus::InRound; }, seconds);
    }
};

TEST_F(CoreTest, StartUpBuildsTheFirstLevelOfTheTable) {
    auto* c = StartContent();
    ASSERT_TRUE(c);
    const GameLevel expected = Controller::GetNextNormalGameLevel();
    EXPECT_EQ(c->currentLevel.cfgId, 1);
    EXPECT_EQ(c->currentLevel.blocks, expected.blocks);
    EXPECT_EQ(c->BlockSet().size(), expected.blocks.size());
    EXPECT_EQ(c->TargetBlockCount(), expected.BrickCount());
    EXPECT_EQ(c->Status(), GameStatus::Wait);
    EXPECT_EQ(c->BallCount(), 20);
    EXPECT_FLOAT_EQ(c->BallSpeed(), 1800);
    EXPECT_EQ(c->FireDirection(), (Engine::Vector2{0, 1}));
    // Every block stands on its cells.
    for (const auto& b : c->BlockSet())
        for (const auto& cell : b->Positions()) EXPECT_EQ(c->BlockAt(cell.x, cell.y), b.get());
    EXPECT_EQ(FirstError(), "");
}

TEST_F(CoreTest, AVolleyClearsTheLevelAndTheNextLevelIsBuilt) {
    auto* c = StartContent();
    ASSERT_TRUE(c);
    int won = 0, created = 0, rounds = 0;
    c->onLevelWon.Add([&](int level, int, int, int) {
        EXPECT_EQ(level, 1);
        ++won;
    });
    c->onLevelCreated.Add([&] { ++created; });
    c->onRoundFinished.Add([&](int) { ++rounds; });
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
}

}  // namespace
