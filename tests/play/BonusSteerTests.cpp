/*
 * Checks an automatic aim: the column picked by its bricks' summed hit points, and the angle that
 * swings around it as time passes. Both tests fill an AimView by hand and call static functions on
 * it, so no frame is stepped. Angles are in degrees, 0 being straight up.
 */
#include <gtest/gtest.h>

#include "play/Sim/BonusSteer.h"

namespace {

using Game::BVB::BlockData;
using Game::BVB::BlockType;
using Game::BVB::Sim::AimView;
using Game::BVB::Sim::BonusSteer;

BlockData Brick(int x, int y, int hp) {
    BlockData b;
    b.positions = {{x, y}};
    b.hp = b.maxHp = hp;
    return b;
}

AimView Field(std::vector<BlockData> blocks) {
    AimView view;
    view.blocks = std::move(blocks);
    view.gun = {0, -600};
    return view;
}

TEST(BonusSteer, AimsAtTheColumnWithTheMostHitPoints) {
    struct Case {
        const char* what;
        std::vector<BlockData> blocks;
        int column;
    };
    BlockData trigger = Brick(0, 0, 500);
    trigger.blockType = BlockType::Trigger;
    // Hit points add up per column: 99 + 99 = 198 in column 1 beats the single 150 in column 5. In
    // the tie, column 4 is one step from the middle column 3, columns 0 and 6 three.
    const Case cases[] = {
        {"no bricks", {}, -1},
        {"a trigger is no target", {trigger}, -1},
        {"most hit points", {Brick(1, 0, 99), Brick(1, 1, 99), Brick(5, 0, 150)}, 1},
        {"a tie goes to the middle", {Brick(0, 0, 99), Brick(4, 2, 99), Brick(6, 0, 99)}, 4},
    };
    for (const Case& c : cases) {
        const AimView view = Field(c.blocks);
        EXPECT_EQ(BonusSteer::RichestColumn(view), c.column) << c.what;
    }
}

TEST(BonusSteer, SwaysAroundTheTargetInsideTheCone) {
    // Column 0 lies left of the gun: a counter-clockwise, positive angle.
    AimView view = Field({Brick(0, 8, 99)});
    view.maxAngle = 80;
    float low = 1e9f, high = -1e9f;
    for (double t = 0; t < BonusSteer::kSwayPeriod; t += 0.05) {
        const float a = BonusSteer::ChooseAngle(view, t);
        EXPECT_GT(a, 0);
        // The swing stops a degree short of the cone's edge, here at 79.
        EXPECT_LE(a, view.maxAngle - 1);
        low = std::min(low, a);
        high = std::max(high, a);
    }
    EXPECT_GT(high - low, BonusSteer::kSwayDegrees);  // it sweeps, not stands
    EXPECT_EQ(BonusSteer::ChooseAngle(Field({}), 1.0), 0.0f);
}

}  // namespace
