// Attackers: elastic balls that keep their speed, the recycle frame that takes balls (and only
// balls) out of play, and balls that stay inside the field over a long run.

#include <cmath>

#include "PlayTestSupport.h"
#include "platform/GameObject.h"
#include "platform/Physics/Collider2D.h"
#include "platform/Physics/Physics2D.h"
#include "platform/Physics/Rigidbody2D.h"
#include "platform/Random.h"
#include "play/Aim/AimMath.h"
#include "play/Attackers/LightBeam.h"

namespace {

using Game::BVB::GameStatus;

class AttackersTest : public PlayTests::PlayFixture {};

// Watches the velocity after every step and counts each change of sign on either axis as a bounce,
// so a corner hit counts as two. A ball covers 36 units in a step of 0.02 s, more than the 20-unit
// thickness of the walls, so a missed collision would put it outside and fail the position checks.
TEST_F(AttackersTest, ABallKeepsItsSpeedOverAThousandBounces) {
    // A closed 400 × 400 box of walls and one ball from the play's template.
    const struct {
        // Centre and full size of each wall. A centre at 210 with a thickness of 20 puts the inner
        // face at 200, the limit used for the ball's position below.
        float x, y, w, h;
    } walls[] = {{0, 210, 440, 20}, {0, -210, 440, 20}, {210, 0, 20, 440}, {-210, 0, 20, 440}};
    for (const auto& w : walls) {
        auto go = Engine::GameObject::Create("Wall");
        go->SetLayer(Engine::LayerMask::kWall);
        go->transform().SetPosition({w.x, w.y, 0});
        go->AddComponent<Engine::BoxCollider2D>()->SetSize({w.w, w.h});
    }
    auto prefab =
        Engine::Assets::Load<Engine::Prefab>(std::string(Game::BVB::Attackers::Ball::PrefabPath));
    ASSERT_TRUE(prefab);
    auto ball = prefab->Instantiate()->GetComponent<Game::BVB::Attackers::Ball>();
    ASSERT_TRUE(ball && ball->Body());
    const float speed = 1800;
    ball->SetVelocity(Engine::Vector2{0.61f, 0.79f}.normalized() * speed);
    int bounces = 0;
    Engine::Vector2 last = ball->Velocity();
    // The step limit ends the loop even if the ball stops bouncing; the count checked afterwards
    // then reports the failure.
    for (int i = 0; i < 40000 && bounces < 1000; ++i) {
        Step(0.02);
        const Engine::Vector2 v = ball->Velocity();
        if ((v.x > 0) != (last.x > 0)) ++bounces;
        if ((v.y > 0) != (last.y > 0)) ++bounces;
        last = v;
        const auto p = ball->transform().position();
        ASSERT_LT(std::abs(p.x), 200.0f) << "escaped after " << bounces;
        ASSERT_LT(std::abs(p.y), 200.0f) << "escaped after " << bounces;
    }
    EXPECT_GE(bounces, 1000);
    // One percent of 1800 allows a drift of 18 over the whole run, so even a tiny loss at each
    // bounce would show.
    EXPECT_NEAR(ball->Velocity().magnitude(), speed, speed * 0.01f);
}

TEST_F(AttackersTest, TheRecycleFrameTakesBallsAndLetsBeamsPass) {
    auto* c = StartContent();
    ASSERT_TRUE(c);
    auto* frame = content_.Get()->transform().Find("Game/RecycleFrame");
    ASSERT_TRUE(frame);
    const auto f = frame->position();
    auto ball = c->CreateBall();
    ball->Body()->SetPosition({f.x + 100, f.y + 60});
    ball->SetVelocity({0, -1800});
    ASSERT_TRUE(RunUntil([&] { return c->BallsInPlay() == 0; }, 0.2));
    EXPECT_TRUE(ball->Body()->isKinematic());
    EXPECT_EQ(c->Status(), GameStatus::Wait);  // no round was running
    // A beam across the frame is no ball: nothing leaves play, nothing fails.
    auto keep = c->CreateBall();
    keep->Body()->SetPosition({0, 0});
    Game::BVB::Attackers::LightHorizontal::Burst(c->Host(), f).Forget();
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_EQ(c->BallsInPlay(), 1);
    EXPECT_EQ(FirstError(), "");
}

// The new look may take some frames to appear, hence the wait on the first ball. The second is
// checked without another wait, so both must have changed by the same frame. One child left means
// the old look was removed and not just covered.
TEST_F(AttackersTest, EquippingAnotherSkinReSkinsEveryBallInPlay) {
    auto* c = StartContent();
    ASSERT_TRUE(c);
    auto a = c->CreateBall(), b = c->CreateBall();
    Step();
    ASSERT_TRUE(a->_skin && b->_skin);
    EXPECT_EQ(a->_skin->name(), "Classic");
    Game::GameSystem::Instance()->UseSkin(2);
    ASSERT_TRUE(RunUntil([&] { return a->_skin && a->_skin->name() == "Fire"; }, 1));
    EXPECT_EQ(b->_skin->name(), "Fire");
    EXPECT_EQ(a->transform().childCount(), 1);  // the old look is gone
    EXPECT_EQ(Game::BVB::Attackers::Ball::SkinPrefabs().count(2), 1u);
}

TEST_F(AttackersTest, EveryBallStaysInsideTheFieldOverALongRun) {
    auto* c = StartContent();
    ASSERT_TRUE(c);
    const auto top = c->GameTop(), bottom = c->GameBottom();
    const float radius = 18, wallInner = 350, slack = 4;
    int rounds = 0, outside = 0;
    Engine::Random::Seed(11);
    // Bounded, so a stalled level fails the test instead of hanging it.
    for (int frame = 0; rounds < 25 && frame < 25 * 60 * 120; ++frame) {
        if (c->Status() == GameStatus::Wait) {
            c->Stars().SetValue(0);  // no bonus level: its stream needs someone to steer
            c->ChangeFireDirection(
                Game::BVB::Aim::RotateDegrees({0, 1}, Engine::Random::Range(-78.0f, 78.0f)));
            c->StartRound();
            ++rounds;
        }
        Step(1.0 / 60);
        for (const auto& b : c->Balls()) {
            const auto p = b->transform().position();
            if (std::abs(p.x) > wallInner - radius + slack || p.y > top.y - radius + slack ||
                p.y < bottom.y - 20 - radius)
                ++outside;
        }
    }
    EXPECT_EQ(rounds, 25);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(FirstError(), "");
}

}  // namespace
