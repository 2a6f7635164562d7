// A broken brick bursts into shards of its colour from a fixed set made up front, and a hit
// squashes the brick's picture while its number stays inside the brick.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Transform.h"
#include "platform/UI/Image.h"
#include "platform/UI/Text.h"
#include "play/Blocks/BrickItem.h"
#include "play/PlayTestSupport.h"
#include "play/VFX/BrickBursts.h"

namespace {

using Game::BVB::Blocks::BrickItem;
using Game::VFX::BrickBursts;

class BrickBurstTest : public PlayTests::PlayFixture {
protected:
    /// A layout of `count` one-hit bricks in the top rows.
    static std::string WeakBricks(int count) {
        std::string layout = R"({"level":[)";
        for (int i = 0; i < count; ++i)
            layout += (i ? "," : "") + std::string(R"({"positions":[{"x":)") +
                      std::to_string(i % 7 + 1) + R"(,"y":)" + std::to_string(i / 7 + 1) +
                      R"(}],"maxHp":1})";
        return layout + "]}";
    }
    static int Descendants(const Engine::Transform& t) {
        int n = 0;
        for (const auto& child : t.children()) n += 1 + Descendants(child->transform());
        return n;
    }
};

TEST_F(BrickBurstTest, ABrokenBrickBurstsInItsColourFromShardsMadeUpFront) {
    auto* c = StartContent();
    ASSERT_TRUE(c);
    ReplaceLevel(*c, Prepared(WeakBricks(28)));
    auto* bursts = BrickBursts::Instance();
    ASSERT_TRUE(bursts);
    const int objects = Descendants(bursts->transform());
    ASSERT_GT(objects, 0);

    auto* first = dynamic_cast<BrickItem*>(c->BlockAt(0, 0));
    ASSERT_TRUE(first);
    const Engine::Color colour = first->ShownColour();
    EXPECT_GT(colour.r + colour.g + colour.b, 0.1f);  // the picture's own colour, not black
    c->AttackBlock(*first, 1);
    EXPECT_EQ(bursts->ActiveCount(), 1);
    // The shards carry the brick's colour (every other one a little lighter).
    bool found = false;
    for (const auto& image : bursts->gameObject().GetComponentsInChildren<Engine::UI::Image>()) {
        if (!image->gameObject().activeInHierarchy()) continue;
        EXPECT_NEAR(image->color().r, colour.r, 0.4f);
        if (std::abs(image->color().g - colour.g) < 1e-3f) found = true;
    }
    EXPECT_TRUE(found);
    for (int i = 0; i < 40; ++i) Step();  // past the burst's length
    EXPECT_EQ(bursts->ActiveCount(), 0);

    // More bricks at once than there are sets: the oldest are taken over, nothing is made.
    for (int x = 1; x < 7; ++x) c->AttackBlock(*c->BlockAt(x, 0), 1);
    for (int x = 0; x < 7; ++x)
        for (int y = 1; y < 4; ++y)
            if (auto* b = c->BlockAt(x, y)) c->AttackBlock(*b, 1);
    EXPECT_EQ(bursts->ActiveCount(), bursts->_burstCount);
    EXPECT_EQ(Descendants(bursts->transform()), objects);
}

TEST_F(BrickBurstTest, AHitSquashesThePictureAndTheNumberStaysInsideTheBrick) {
    auto* c = StartContent();
    ASSERT_TRUE(c);
    ReplaceLevel(*c, Prepared(R"({"level":[{"positions":[{"x":4,"y":1}],"maxHp":999}]})"));
    auto* brick = dynamic_cast<BrickItem*>(c->BlockAt(3, 0));
    ASSERT_TRUE(brick);
    auto img = brick->_blockImg.Get();
    auto hp = brick->_hpText.Get();
    ASSERT_TRUE(img && hp);
    float smallest = 1, largestText = 1;
    brick->PlaySubHPAnimation();
    for (int i = 0; i < 20; ++i) {
        Step(0.01);
        smallest = std::min(smallest, img->transform().localScale().x);
        largestText = std::max(largestText, hp->transform().localScale().x);
    }
    EXPECT_LT(smallest, 0.95f);
    EXPECT_NEAR(img->transform().localScale().x, 1.0f, 1e-3f);
    // "999" at its largest still fits the brick's 100 units.
    EXPECT_LT(hp->preferredWidth() * largestText, 98.0f);
}

}  // namespace
