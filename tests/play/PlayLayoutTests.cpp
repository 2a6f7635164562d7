// The play screen's bottom row: the ball count stays clear of the RECALL button and of the
// gun's barrel at the widest aim, and the bricks counter carries its caption.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "config/Tables/GlobalCfg.h"
#include "platform/Math.h"
#include "platform/Transform.h"
#include "platform/UI/RectTransform.h"
#include "platform/UI/Text.h"
#include "play/Blocks/BlockItem.h"
#include "play/PlayTestSupport.h"

namespace {

struct Box {
    float xMin, xMax, yMin, yMax;
    bool Overlaps(const Box& o) const {
        return xMin < o.xMax && o.xMin < xMax && yMin < o.yMax && o.yMin < yMax;
    }
};

/// The world box of an object's rectangle (rotation and scale included).
Box WorldBox(const Engine::GameObject& go) {
    auto rect = Engine::RectTransform::Find(go);
    Engine::Vector3 c[4];
    rect->GetWorldCorners(c);
    Box b{c[0].x, c[0].x, c[0].y, c[0].y};
    for (const auto& p : c) {
        b.xMin = std::min(b.xMin, p.x);
        b.xMax = std::max(b.xMax, p.x);
        b.yMin = std::min(b.yMin, p.y);
        b.yMax = std::max(b.yMax, p.y);
    }
    return b;
}

class PlayLayoutTest : public PlayTests::PlayFixture {};

TEST_F(PlayLayoutTest, TheBallCountIsClearOfRecallAndOfTheGunAtTheWidestAim) {
    auto* c = StartContent();
    ASSERT_TRUE(c);
    auto* count = c->transform().Find("Game/BallCount");
    auto* recall = c->transform().Find("Game/CollectButton");
    auto* gun = c->transform().Find("Game/Gun");
    ASSERT_TRUE(count && recall && gun);
    auto text = count->gameObject().GetComponent<Engine::UI::Text>();
    text->SetText("x999");
    // The number starts at its rectangle's left edge and runs as wide as it is.
    Box number = WorldBox(count->gameObject());
    const float scale = count->lossyScale().x;
    number.xMax = number.xMin + text->preferredWidth() * scale;
    EXPECT_FALSE(WorldBox(recall->gameObject()).Overlaps(number));

    // Aimed as far right (and left) as the cone allows.
    for (const float side : {1.0f, -1.0f}) {
        const float a = Game::Cfg::GlobalCfg::MaxFireAngle() * Engine::Mathf::Deg2Rad;
        c->ChangeFireDirection({side * std::sin(a), std::cos(a)});
        EXPECT_FALSE(WorldBox(gun->gameObject()).Overlaps(number)) << side;
    }

    auto* caption = c->transform().Find("Game/TargetLabel");
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->gameObject().GetComponent<Engine::UI::Text>()->text(), "BRICKS");
    EXPECT_FALSE(WorldBox(caption->gameObject()).Overlaps(number));
}

TEST_F(PlayLayoutTest, TheSkillsBubbleLeavesTheSkillBlockItExplainsInSight) {
    auto* c = StartContent();
    ASSERT_TRUE(c);
    // A skill block on rows from high in the grid to low, each with a brick beside it.
    for (const int row : {2, 4, 6, 8}) {
        SCOPED_TRACE(row);
        Engine::PlayerPrefs::SetInt("is_should_show_skills_tutorial", 0);
        const std::string y = std::to_string(row);
        ReplaceLevel(*c, Prepared(R"({"level":[{"positions":[{"x":2,"y":)" + y +
                                  R"(}],"maxHp":3},{"positions":[{"x":4,"y":)" + y +
                                  R"(}],"blockType":1,"triggerType":1}]})"));
        Step();
        auto* panel = c->transform().Find("TutorialMasks/Skills/Panel");
        ASSERT_TRUE(panel);
        ASSERT_TRUE(panel->gameObject().activeInHierarchy());
        auto* trigger = c->BlockAt(3, row - 1);
        ASSERT_TRUE(trigger);
        EXPECT_FALSE(WorldBox(panel->gameObject()).Overlaps(WorldBox(trigger->gameObject())));
        c->HideTutorialMasks();
    }
}

}  // namespace
