// Blocks and triggers: brick pictures by damage stage, the split trigger's rules, the light
// triggers' cool-down, and beams that damage bricks but release no trigger.

#include <cmath>

#include "PlayTestSupport.h"
#include "platform/Physics/Rigidbody2D.h"
#include "platform/Sprite.h"
#include "platform/UI/Image.h"
#include "platform/UI/Text.h"
#include "play/Aim/AimMath.h"
#include "play/Blocks/BrickItem.h"
#include "play/Blocks/TriggerItem.h"

namespace {

using Game::BVB::BlockData;
using Game::BVB::BrickShape;
using Game::BVB::BrickType;
using Game::BVB::Aim::SignedAngle;
using Game::BVB::Blocks::BrickItem;
using Game::BVB::Blocks::TriggerItem;
using Game::BVB::Blocks::TriggerSplit;

// The stage is hit points × 5 / the level's highest, rounded with halves to even and held at 4: 7
// of 20 gives 1.75, so stage 2. Normal bricks are named by type, shape and stage, the cash and
// coin bricks by type and shape alone. The largest int would overflow if it were multiplied by 5
// as an int.
TEST(BrickPictureTest, TheStageIsTheShareOfTheLevelsHighestHitPointsInFifths) {
    struct Case {
        BrickType type;
        BrickShape shape;
        int hp, levelMaxHp;
        const char* name;
    } cases[] = {
        {BrickType::NormalBlock, BrickShape::Square, 5, 10, "1_1_2"},   // 2.5: halves to even
        {BrickType::NormalBlock, BrickShape::Square, 9, 10, "1_1_4"},   // 4.5 → 4
        {BrickType::NormalBlock, BrickShape::Square, 10, 10, "1_1_4"},  // 5 is drawn as 4
        {BrickType::NormalBlock, BrickShape::Square, 3, 10, "1_1_2"},   // 1.5 → 2
        {BrickType::NormalBlock, BrickShape::Square, 1, 10, "1_1_0"},   // 0.5 → 0
        {BrickType::NormalBlock, BrickShape::TriangleLeftBottom, 7, 20, "1_5_2"},
        {BrickType::CashBlock, BrickShape::TriangleLeftTop, 3, 10, "2_2"},  // any health
        {BrickType::CoinClock, BrickShape::Square, 10, 10, "3_1"},
        // Hit points above the level's highest (a damaged save) are drawn at full health.
        {BrickType::NormalBlock, BrickShape::Square, 2147483647, 1, "1_1_4"},
        {BrickType::NormalBlock, BrickShape::Square, 2147483647, 30, "1_1_4"},
    };
    for (const auto& c : cases) {
        BlockData d;
        d.brickType = c.type;
        d.brickShape = c.shape;
        d.hp = c.hp;
        // The brick's own maximum equals its hit points, so a stage taken from it would be full in
        // each case. The lower stages expected above can come only from the level's highest value.
        d.maxHp = c.hp;
        char buffer[32];
        EXPECT_EQ(BrickItem::SpriteName(d, c.levelMaxHp, buffer), c.name)
            << c.hp << "/" << c.levelMaxHp;
    }
}

class BlocksTest : public PlayTests::PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        c = StartContent();
        // A failed assertion in SetUp makes the test framework skip the test body, so the tests
        // can use c without checking it.
        ASSERT_TRUE(c);
        Step(0.5);  // past the light triggers' first cool-down
    }
    // Leaves out inactive children, so a beam that is switched off but still in the container is
    // not counted.
    int BeamsShown() const {
        int n = 0;
        for (const auto& child : c->TriggerAttackersContainer()->children())
            if (child->activeInHierarchy()) ++n;
        return n;
    }
    // The ball joins the play's own list and counts in BallsInPlay. Tests hand it to UnderAttack
    // directly and so need no real collision.
    std::shared_ptr<Game::BVB::Attackers::Ball> BallMoving(Engine::Vector2 v) {
        auto ball = c->CreateBall();
        ball->Attack = 1;
        ball->SetVelocity(v);
        return ball;
    }
    Controller* c = nullptr;
};

TEST_F(BlocksTest, AHitBrickShowsItsHitPointsAndItsDamageStage) {
    // The level text numbers cells from 1 and BlockAt from 0, so the brick at (1, 1) is BlockAt(0,
    // 0). The tests below count in the same way.
    ReplaceLevel(*c, Prepared(R"({"level":[{"positions":[{"x":1,"y":1}],"maxHp":10},
                                          {"positions":[{"x":2,"y":1}],"maxHp":20}]})"));
    auto* brick = dynamic_cast<BrickItem*>(c->BlockAt(0, 0));
    ASSERT_TRUE(brick);
    EXPECT_EQ(brick->_hpText->text(), "10");
    // 10 × 5 / 20 = 2.5, which rounds to the even 2.
    EXPECT_EQ(brick->_blockImg->sprite()->name(), "1_1_2");  // 10 of the level's 20
    c->AttackBlock(*brick, 1);
    EXPECT_EQ(brick->_hpText->text(), "9");
    // The hit has to change the level data as well as the text on the brick.
    EXPECT_EQ(c->currentLevel.blocks[0].hp, 9);
    auto* strong = dynamic_cast<BrickItem*>(c->BlockAt(1, 0));
    EXPECT_EQ(strong->_blockImg->sprite()->name(), "1_1_4");
    EXPECT_EQ(FirstError(), "");
}

TEST_F(BlocksTest, TheSplitTriggerSplitsUpwardBallsAndThrowsOthersUp) {
    ReplaceLevel(*c,
                 Prepared(R"({"level":[{"positions":[{"x":4,"y":5}],"blockType":1,"triggerType":4},
                                          {"positions":[{"x":1,"y":1}],"maxHp":100}]})"));
    auto* split = dynamic_cast<TriggerSplit*>(c->BlockAt(3, 4));
    ASSERT_TRUE(split);
    const float speed = c->BallSpeed();

    // Upwards: a new ball at +30°, the incoming one turned to −30°.
    auto ball = BallMoving({0, speed});
    ball->Attack = 7;
    split->UnderAttack(*ball);
    ASSERT_EQ(c->BallsInPlay(), 2);
    auto born = c->Balls().back();
    // Angles are measured from the positive x axis, where straight up is 90: 90 + 30 = 120 for the
    // new ball and 90 − 30 = 60 for the old one.
    EXPECT_NEAR(SignedAngle({1, 0}, born->Velocity()), 120, 0.01);
    EXPECT_NEAR(SignedAngle({1, 0}, ball->Velocity()), 60, 0.01);
    EXPECT_NEAR(born->Velocity().magnitude(), speed, 0.5);
    EXPECT_EQ(born->Attack, 7);
    // The two tags last differently: FirstSplitTag goes at the first touch, while SplitBall marks
    // the ball as born from a split.
    EXPECT_TRUE(born->HasTag("SplitBall") && born->HasTag("FirstSplitTag"));

    // The first touch of a ball born here only clears its mark.
    const auto before = born->Velocity();
    split->UnderAttack(*born);
    EXPECT_FALSE(born->HasTag("FirstSplitTag"));
    EXPECT_EQ(born->Velocity(), before);
    EXPECT_EQ(c->BallsInPlay(), 2);

    // A split ball moving upwards passes.
    split->UnderAttack(*born);
    EXPECT_EQ(born->Velocity(), before);
    EXPECT_EQ(c->BallsInPlay(), 2);

    // Sideways or downwards (split or not): thrown up at a random angle, no new ball.
    for (auto v : {Engine::Vector2{speed, 0}, Engine::Vector2{0, -speed}}) {
        // A sideways ball has y = 0, which does not count as upwards. Both balls go through both
        // directions, so having been split makes no difference here.
        for (auto& b : {ball, born}) {
            b->SetVelocity(v);
            split->UnderAttack(*b);
            EXPECT_GT(b->Velocity().y, 0);
            // The angle is random, so the test checks its bounds: up to 90 degrees to either side
            // of straight up, with 0.01 left for rounding.
            EXPECT_LE(std::abs(SignedAngle({0, 1}, b->Velocity())), 90.01f);
            EXPECT_NEAR(b->Velocity().magnitude(), speed, 0.5);
        }
    }
    EXPECT_EQ(c->BallsInPlay(), 2);
}

TEST_F(BlocksTest, TwoBallsInsideTheCoolDownReleaseOneBeam) {
    ReplaceLevel(*c,
                 Prepared(R"({"level":[{"positions":[{"x":4,"y":5}],"blockType":1,"triggerType":1},
                                          {"positions":[{"x":1,"y":1}],"maxHp":100}]})"));
    auto* trigger = dynamic_cast<TriggerItem*>(c->BlockAt(3, 4));
    ASSERT_TRUE(trigger);
    auto a = BallMoving({0, 1}), b = BallMoving({0, 1});
    // Two touches at the same moment and a third 0.1 later fall inside the cool-down and add no
    // beam. The touch after a further 0.3 releases a new one.
    trigger->UnderAttack(*a);
    trigger->UnderAttack(*b);
    EXPECT_EQ(BeamsShown(), 1);
    Step(0.1);
    trigger->UnderAttack(*a);
    EXPECT_EQ(BeamsShown(), 1);
    Step(0.3);  // the beam has gone and the cool-down is over
    EXPECT_EQ(BeamsShown(), 0);
    trigger->UnderAttack(*b);
    EXPECT_EQ(BeamsShown(), 1);
}

TEST_F(BlocksTest, BeamsDamageTheBricksTheyCrossOnceAndReleaseNoTrigger) {
    // Row 5: a horizontal trigger, bricks, a vertical trigger; a brick above the vertical one.
    ReplaceLevel(*c, Prepared(R"({"level":[
        {"positions":[{"x":1,"y":5}],"blockType":1,"triggerType":1},
        {"positions":[{"x":2,"y":5}],"maxHp":10},{"positions":[{"x":3,"y":5}],"maxHp":10},
        {"positions":[{"x":4,"y":5}],"blockType":1,"triggerType":2},
        {"positions":[{"x":6,"y":5}],"maxHp":10},{"positions":[{"x":4,"y":4}],"maxHp":10},
        {"positions":[{"x":2,"y":6}],"maxHp":10}]})"));
    auto* trigger = dynamic_cast<TriggerItem*>(c->BlockAt(0, 4));
    ASSERT_TRUE(trigger);
    auto ball = BallMoving({0, 1});
    trigger->UnderAttack(*ball);
    // With the ball gone, the damage counted below can come from the beam alone.
    c->RemoveBall(ball);
    // A beam can overlap a brick for more than one step, so 7 hit points left, and not 4 or 1,
    // show that the brick was hit once. A second beam at any step would mean that the crossed
    // vertical trigger had fired.
    for (int i = 0; i < 30; ++i) {
        Step();
        EXPECT_LE(BeamsShown(), 1);
    }
    EXPECT_EQ(BeamsShown(), 0);
    const int light = 3;
    EXPECT_EQ(c->BlockAt(1, 4)->HP(), 10 - light);
    EXPECT_EQ(c->BlockAt(2, 4)->HP(), 10 - light);
    EXPECT_EQ(c->BlockAt(5, 4)->HP(), 10 - light);
    EXPECT_EQ(c->BlockAt(3, 3)->HP(), 10);  // the vertical trigger released nothing
    EXPECT_EQ(c->BlockAt(1, 5)->HP(), 10);  // the next row is untouched
    // Bricks that are damaged but not broken add nothing to the score here.
    EXPECT_EQ(c->Score().Value(), 0);
}

// Two beams start at once from (4, 5). One reaches the brick at column 1 of row 5, the other the
// bricks at rows 1 and 9 of column 4. The brick at (1, 1) lies on neither line and keeps its 10.
TEST_F(BlocksTest, ACrossTriggerDamagesItsRowAndItsColumn) {
    ReplaceLevel(*c, Prepared(R"({"level":[
        {"positions":[{"x":4,"y":5}],"blockType":1,"triggerType":3},
        {"positions":[{"x":1,"y":5}],"maxHp":10},{"positions":[{"x":4,"y":1}],"maxHp":10},
        {"positions":[{"x":4,"y":9}],"maxHp":10},{"positions":[{"x":1,"y":1}],"maxHp":10}]})"));
    auto ball = BallMoving({0, 1});
    dynamic_cast<TriggerItem*>(c->BlockAt(3, 4))->UnderAttack(*ball);
    c->RemoveBall(ball);
    EXPECT_EQ(BeamsShown(), 2);
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_EQ(c->BlockAt(0, 4)->HP(), 7);
    EXPECT_EQ(c->BlockAt(3, 0)->HP(), 7);
    EXPECT_EQ(c->BlockAt(3, 8)->HP(), 7);
    EXPECT_EQ(c->BlockAt(0, 0)->HP(), 10);
}

}  // namespace
