/*
 * Runs the 2D physics through the runtime and checks bounces, closed walls, contact events, casts
 * with their layer masks and ordering, and how colliders follow transforms. The fixture builds
 * small worlds from game objects with a layer, a position and colliders; a test then steps frames,
 * casts into the world directly, or does both. Probe components attached to the objects count
 * contact calls and can change the world from inside a call. The runtime is built with the
 * fixture, before a test creates its objects, and ends ahead of the base fixture's clean-up.
 */
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/Clock.h"
#include "platform/GameObject.h"
#include "platform/Physics/Collider2D.h"
#include "platform/Physics/Physics2D.h"
#include "platform/Physics/PhysicsComponents.h"
#include "platform/Physics/Rigidbody2D.h"
#include "platform/Runtime.h"
#include "platform/Template.h"
#include "support/TestSupport.h"

using namespace Engine;

namespace {

/// Counts what a collider's object hears and runs an optional reaction.
class Probe : public Component, public IContactHandler2D {
public:
    int collisions = 0;
    int triggers = 0;
    std::function<void(const Collision2D&)> onCollision;
    std::function<void(Collider2D&)> onTrigger;
    void OnCollisionEnter2D(const Collision2D& c) override {
        // Counted before the reaction runs, so the hit is recorded whatever the reaction does to
        // the objects. Calling an empty std::function would throw, hence the check after it.
        ++collisions;
        if (onCollision) onCollision(c);
    }
    void OnTriggerEnter2D(Collider2D& other) override {
        ++triggers;
        if (onTrigger) onTrigger(other);
    }
};

class PhysicsTest : public TestSupport::QuietLogTest {
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::unique_ptr<Runtime> rt = std::make_unique<Runtime>(clock);

    void TearDown() override {
        // Ends the runtime ahead of the base clean-up, so whatever happens while it shuts down
        // still finds the base fixture in place.
        rt.reset();
        QuietLogTest::TearDown();
    }

    /// A closed field of two-sided wall segments, centred on the origin.
    std::shared_ptr<GameObject> Field(float w = 720, float h = 1280) {
        auto go = GameObject::Create("Walls");
        go->SetLayer(LayerMask::kWall);
        auto edge = go->AddComponent<EdgeCollider2D>();
        // Five points for four walls: the last repeats the first to close the outline. The default
        // size puts the walls at x = ±360 and y = ±640.
        edge->SetPoints(
            {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}, {-w / 2, -h / 2}});
        return go;
    }

    std::shared_ptr<GameObject> Ball(Vector2 at, Vector2 velocity, float radius = 15) {
        auto go = GameObject::Create("Ball");
        go->SetLayer(LayerMask::kBall);
        go->SetTag("Attacker");
        go->transform().SetPosition({at.x, at.y, 0});
        auto rb = go->AddComponent<Rigidbody2D>();
        // With rotation frozen, a glancing hit cannot turn part of the ball's speed into spin,
        // which the speed checks depend on.
        rb->SetFreezeRotation(true);
        go->AddComponent<CircleCollider2D>()->SetRadius(radius);
        rb->SetVelocity(velocity);
        return go;
    }

    // A box around the centre `at`, with size as full width and height. It gets no Rigidbody2D, so
    // contacts do not push it; a trigger box reports entries without stopping anything.
    std::shared_ptr<GameObject> Box(Vector2 at, Vector2 size, int layer, bool trigger = false) {
        auto go = GameObject::Create("Box");
        go->SetLayer(layer);
        go->SetTag("Block");
        go->transform().SetPosition({at.x, at.y, 0});
        auto box = go->AddComponent<BoxCollider2D>();
        box->SetSize(size);
        box->SetIsTrigger(trigger);
        return go;
    }

    static Vector2 Velocity(const std::shared_ptr<GameObject>& go) {
        return go->GetComponent<Rigidbody2D>()->velocity();
    }
    static Vector2 Position(const std::shared_ptr<GameObject>& go) {
        // Read from the transform and not from the body, so position checks also cover that
        // movement reaches the game object.
        const Vector3 p = go->transform().position();
        return {p.x, p.y};
    }
};

TEST_F(PhysicsTest, ABallKeepsItsSpeedOverAThousandBounces) {
    Field();
    // Bricks in the way make corner and face hits, not just wall hits.
    for (int i = 0; i < 4; ++i)
        Box({-200.0f + 130 * i, 150.0f * (i % 2)}, {100, 100}, LayerMask::kBlock);
    // The bricks stand at x = -200, -70, 60 and 190, alternating between y = 0 and y = 150; the
    // ball starts below them at a speed of about 2650.
    auto ball = Ball({10, -500}, {1234, 2345});
    auto probe = ball->AddComponent<Probe>();
    const float speed = Velocity(ball).magnitude();
    // The frame limit makes a ball that no longer bounces fail the assertion below instead of
    // looping for ever.
    for (int frame = 0; frame < 200000 && probe->collisions < 1000; ++frame) rt->Step(1.0 / 60);
    ASSERT_GE(probe->collisions, 1000);
    // One percent is allowed for the whole run, not per bounce: losing just 0.01 percent at each
    // hit would leave only about 90 percent after 1000.
    EXPECT_NEAR(Velocity(ball).magnitude(), speed, speed * 0.01f);
}

TEST_F(PhysicsTest, BallsStayInsideAClosedFieldForALongRun) {
    Field();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 7; ++c)
            if ((r + c) % 2 == 0)
                Box({-300.0f + 100 * c, 100.0f + 100 * r}, {96, 96}, LayerMask::kBlock);
    // A fixed seed repeats the same directions from run to run, so a failure can be reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> angle(-80, 80);
    std::vector<std::shared_ptr<GameObject>> balls;
    for (int i = 0; i < 50; ++i) {
        // The angle is measured from straight up, so sine gives x and cosine y: 0 flies up the
        // field, ±80 almost sideways.
        const float a = angle(rng) * Mathf::Deg2Rad;
        balls.push_back(Ball({0, -600}, Vector2{std::sin(a), std::cos(a)} * 2000.0f));
    }
    for (int frame = 0; frame < 1200; ++frame) {  // two simulated minutes at 10 frames a second
        // At 2000 units a second a ball covers 200 units in such a frame, more than twice a
        // brick's width. The walls hold only if the path in between is checked, not just the end
        // point.
        rt->Step(0.1);
        for (auto& b : balls) {
            const Vector2 p = Position(b);
            ASSERT_TRUE(std::abs(p.x) < 360 && std::abs(p.y) < 640)
                << "ball left the field at frame " << frame << ": " << p.x << ", " << p.y;
        }
    }
}

TEST_F(PhysicsTest, BallsPassThroughEachOther) {
    auto a = Ball({-200, 0}, {500, 0});
    auto b = Ball({200, 0}, {-500, 0});
    auto probe = a->AddComponent<Probe>();
    for (int i = 0; i < 60; ++i) rt->Step(1.0 / 60);
    EXPECT_EQ(probe->collisions, 0);
    EXPECT_GT(Position(a).x, 200);
    // Compared exactly: the ball met the other one head-on after about 0.4 seconds, and neither
    // that nor gravity or damping may change its velocity. One second at 500 also takes it from
    // -200 to about 300.
    EXPECT_EQ(Velocity(a), (Vector2{500, 0}));
}

TEST_F(PhysicsTest, ASensorReportsEachEntryOnceAndLetsTheBallThrough) {
    auto sensor = Box({0, 0}, {100, 100}, LayerMask::kBlock, /*trigger=*/true);
    auto sensorProbe = sensor->AddComponent<Probe>();
    int streamed = 0;
    // The collider's own event is a second way to hear of an entry, next to the handler interface;
    // both must report the same single one.
    sensor->GetComponent<BoxCollider2D>()->onTriggerEnter.Add([&](Collider2D&) { ++streamed; });
    // Passes right through: from -300 at 600 a second it touches the lower face at -50 after about
    // 0.4 seconds and ends near 300, beyond the upper face at 50.
    auto ball = Ball({0, -300}, {0, 600});
    auto ballProbe = ball->AddComponent<Probe>();
    for (int i = 0; i < 60; ++i) rt->Step(1.0 / 60);
    EXPECT_EQ(sensorProbe->triggers, 1);
    EXPECT_EQ(ballProbe->triggers, 1);
    EXPECT_EQ(streamed, 1);
    EXPECT_EQ(sensorProbe->collisions + ballProbe->collisions, 0);
    EXPECT_EQ(Velocity(ball), (Vector2{0, 600}));
    EXPECT_GT(Position(ball).y, 200);
}

TEST_F(PhysicsTest, HandlersMayDestroyAndDisableDuringDelivery) {
    Field();
    auto block = Box({0, 0}, {100, 100}, LayerMask::kBlock);
    auto blockProbe = block->AddComponent<Probe>();
    // Three balls reach the block in the same step; the first hit removes the block.
    std::vector<std::shared_ptr<GameObject>> balls;
    // Balls of radius 10 at x = -30, 0 and 30 do not overlap, and all of them face the block's
    // lower side, which runs from -50 to 50.
    for (int i = -1; i <= 1; ++i) balls.push_back(Ball({30.0f * i, -100}, {0, 1000}, 10));
    // Disables and destroys the object being notified and deactivates the ball that hit it, while
    // contacts of the same step still wait for delivery. Those remaining contacts have to be
    // dropped, because their block is out of play.
    blockProbe->onCollision = [&](const Collision2D& c) {
        block->GetComponent<BoxCollider2D>()->SetEnabled(false);
        Destroy(block);
        c.collider->gameObject().SetActive(false);  // and the ball leaves play
    };
    for (int i = 0; i < 30; ++i) rt->Step(1.0 / 60);
    EXPECT_EQ(blockProbe->collisions, 1);
    int active = 0;
    for (auto& b : balls) active += b->activeSelf() ? 1 : 0;
    // Just the ball of the one delivered hit was deactivated; the other two never got a call.
    EXPECT_EQ(active, 2);
    block.reset();
    for (int i = 0; i < 30; ++i) rt->Step(1.0 / 60);  // the others fly on through where it was
}

TEST_F(PhysicsTest, DisabledCollidersNeitherCollideNorCast) {
    auto block = Box({0, 0}, {100, 100}, LayerMask::kBlock);
    block->GetComponent<BoxCollider2D>()->SetEnabled(false);
    auto ball = Ball({0, -300}, {0, 600});
    auto probe = ball->AddComponent<Probe>();
    std::array<RaycastHit2D, 5> hits;
    const int blocks = LayerMask::GetMask({"Block"});
    // The mask leaves out the ball, which sits at the cast's starting point and would otherwise
    // count as a hit.
    EXPECT_EQ(Physics2D::CircleCast({0, -300}, 10, {0, 1}, hits, 1000, blocks), 0);
    for (int i = 0; i < 60; ++i) rt->Step(1.0 / 60);
    EXPECT_EQ(probe->collisions, 0);
    block->GetComponent<BoxCollider2D>()->SetEnabled(true);
    // No step lies between enabling and casting, so the change has to take effect for queries at
    // once.
    EXPECT_EQ(Physics2D::CircleCast({0, -300}, 10, {0, 1}, hits, 1000, blocks), 1);
}

TEST_F(PhysicsTest, CircleCastFindsTheNearestHitsOnTheMaskedLayers) {
    Box({0, 300}, {720, 20}, LayerMask::kWall);  // a ceiling, bottom face at y = 290
    // Centres run from y = -200 to 160 in steps of 60; at 20 high, the lower faces lie at -210,
    // -150 and so on.
    for (int i = 0; i < 7; ++i) Box({0, -200.0f + 60 * i}, {40, 20}, LayerMask::kBlock);
    std::array<RaycastHit2D, 5> hits;
    const int wallMask = LayerMask::GetMask({"Wall"});
    const int both = LayerMask::GetMask({"Wall", "Block"});

    ASSERT_EQ(Physics2D::CircleCast({0, -500}, 20, {0, 1}, hits, 2000, wallMask), 1);
    // The circle stops when its top touches the ceiling: the centroid is at 290 - 20 = 270, which
    // is 770 from the start, while the contact point lies on the face at 290. The normal points
    // back down at the circle.
    EXPECT_NEAR(hits[0].centroid.y, 270, 0.5);
    EXPECT_NEAR(hits[0].point.y, 290, 0.5);
    EXPECT_NEAR(hits[0].normal.y, -1, 1e-3);
    EXPECT_NEAR(hits[0].distance, 770, 0.5);
    EXPECT_EQ(hits[0].collider->gameObject().layer(), LayerMask::kWall);

    // Seven blocks and the ceiling lie ahead; the buffer keeps the five nearest, in order.
    ASSERT_EQ(Physics2D::CircleCast({0, -500}, 20, {0, 1}, hits, 2000, both), 5);
    for (int i = 0; i < 5; ++i) {
        // The five kept are the blocks with lower faces at -210, -150, -90, -30 and 30; the two
        // farther blocks and the ceiling are cut off.
        EXPECT_NEAR(hits[i].point.y, -210.0f + 60 * i, 0.5) << i;
        if (i) {
            EXPECT_LT(hits[i - 1].distance, hits[i].distance);
        }
    }
    // Too short to reach anything.
    EXPECT_EQ(Physics2D::CircleCast({0, -500}, 20, {0, 1}, hits, 100, both), 0);
}

TEST_F(PhysicsTest, CircleCastsThatGrazeACornerOrAnEdgeHitIt) {
    // A 100 × 100 box at the origin; casts pass beside it, up the screen, at a distance from its
    // right edge. A circle of radius 20 touches the box while it passes closer than 20.
    Box({0, 0}, {100, 100}, LayerMask::kBlock);
    const int blocks = LayerMask::GetMask({"Block"});
    std::array<RaycastHit2D, 5> hits;
    struct Case {
        float offset;  // the centre line's distance from the box's right edge
        bool hits;
    };
    // The touching limit is 20: 19.9 must still hit and 23 must miss, while distances just above
    // 20 are left untested. An offset of -10 runs through the box itself.
    for (const Case c : {Case{19.0f, true}, Case{19.9f, true}, Case{23.0f, false},
                         Case{40.0f, false}, Case{-10.0f, true}}) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(Physics2D::CircleCast({50 + c.offset, -500}, 20, {0, 1}, hits, 2000, blocks),
                  c.hits ? 1 : 0);
    }
    // Diagonally past the top-right corner (at 50, 50): the circle's centre line passes the
    // corner at 19 (a hit) and at 23 (none), on a long cast whose box covers the whole field.
    const Vector2 dir = Vector2{1, -1}.normalized();
    // At right angles to dir and pointing out from the corner, so the offset is exactly the
    // distance between the corner and the centre line.
    const Vector2 away = Vector2{1, 1}.normalized();
    for (const Case c : {Case{19.0f, true}, Case{23.0f, false}}) {
        SCOPED_TRACE(c.offset);
        const Vector2 pass = Vector2{50, 50} + away * c.offset;
        // Starts 800 before the nearest approach and runs for 1600, so the corner lies beside the
        // middle of the cast.
        EXPECT_EQ(Physics2D::CircleCast(pass - dir * 800, 20, dir, hits, 1600, blocks),
                  c.hits ? 1 : 0);
    }
}

TEST_F(PhysicsTest, AFullResultBufferKeepsTheNearestHitsWhateverTheWorldsOrder) {
    // Bricks on a line in random order of creation: the five nearest come back, in order, the
    // same as the first five of a cast with room for all.
    std::vector<int> order{6, 2, 9, 0, 4, 11, 7, 1, 10, 3, 8, 5};
    for (int i : order) Box({0, -300.0f + 60 * i}, {40, 20}, LayerMask::kBlock);
    const int blocks = LayerMask::GetMask({"Block"});
    std::array<RaycastHit2D, 5> five;
    // Sixteen places for twelve bricks, so this cast is never cut short and can serve as the
    // reference.
    std::array<RaycastHit2D, 16> all;
    // Bricks reach 20 to each side and the circle adds 15, so all three lines, even the one 30 off
    // centre, touch all twelve.
    for (float x : {0.0f, 25.0f, -30.0f}) {
        SCOPED_TRACE(x);
        const int n = Physics2D::CircleCast({x, -600}, 15, {0, 1}, all, 2000, blocks);
        ASSERT_EQ(n, 12);
        ASSERT_EQ(Physics2D::CircleCast({x, -600}, 15, {0, 1}, five, 2000, blocks), 5);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(five[i].collider, all[i].collider) << i;
            // Compared without a tolerance: the size of the buffer may decide how many hits come
            // back, but not how a hit is computed.
            EXPECT_EQ(five[i].distance, all[i].distance) << i;
        }
    }
}

TEST_F(PhysicsTest, AColliderCastLeavesOutItsOwnBodyAndReportsOverlapsAtZero) {
    Box({0, 300}, {720, 20}, LayerMask::kWall);
    auto probe = Ball({0, -500}, {0, 0}, 20);
    auto circle = probe->GetComponent<CircleCollider2D>();
    std::array<RaycastHit2D, 5> hits;
    // The cast starts inside its own collider, yet only the ceiling is reported, because a
    // collider's cast skips the body it belongs to.
    ASSERT_EQ(circle->Cast({0, 1}, hits, 2000), 1);
    EXPECT_EQ(hits[0].collider->gameObject().layer(), LayerMask::kWall);
    EXPECT_NEAR(hits[0].centroid.y, 270, 0.5);
    // A plain cast from inside another collider reports it at distance 0.
    ASSERT_EQ(Physics2D::CircleCast({0, -500}, 5, {1, 0}, hits, 100), 1);
    // It is the ball itself that is found: a plain cast has no owner to leave out.
    EXPECT_EQ(hits[0].collider, circle.get());
    EXPECT_EQ(hits[0].distance, 0);
}

TEST_F(PhysicsTest, RaycastReportsTheNearestSurface) {
    Box({0, 300}, {720, 20}, LayerMask::kWall);
    Box({0, 0}, {100, 100}, LayerMask::kBlock);
    auto hit = Physics2D::Raycast({0, -500}, {0, 1}, 2000, LayerMask::GetMask({"Wall", "Block"}));
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit.point.y, -50, 0.5);
    EXPECT_NEAR(hit.normal.y, -1, 1e-3);
    // The block's lower face at -50 is 450 from the start at -500; the wall behind it must not be
    // the one reported.
    EXPECT_NEAR(hit.distance, 450, 0.5);
    hit = Physics2D::Raycast({0, -500}, {0, 1}, 2000, LayerMask::GetMask({"Wall"}));
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit.point.y, 290, 0.5);
    // Both rays are cast without a mask. The first is too short for the block at -50 and the
    // second points away from everything; a miss converts to false.
    EXPECT_FALSE(Physics2D::Raycast({0, -500}, {0, 1}, 100));
    EXPECT_FALSE(Physics2D::Raycast({0, -500}, {0, -1}, 2000));
}

TEST_F(PhysicsTest, AKinematicSensorFollowsItsTransformAndMeetsStaticBlocks) {
    auto block = Box({0, 0}, {100, 100}, LayerMask::kBlock);
    auto blockProbe = block->AddComponent<Probe>();
    auto beam = GameObject::Create("Beam");
    beam->transform().SetPosition({-500, 0, 0});
    auto rb = beam->AddComponent<Rigidbody2D>();
    // Kinematic, so contacts do not move it: the transform leads and the body follows.
    rb->SetBodyType(RigidbodyType2D::Kinematic);
    auto box = beam->AddComponent<BoxCollider2D>();
    box->SetSize({40, 40});
    box->SetIsTrigger(true);
    // Moves from -500 to 450 in steps of 50, across the block and out again. With half widths of
    // 20 and 50 they overlap while the centre is within 70, which is true at -50, 0 and 50; these
    // three frames must still give one entry.
    for (int i = 0; i < 20; ++i) {
        beam->transform().SetPosition({-500.0f + 50 * i, 0, 0});
        rt->Step(1.0 / 60);
        EXPECT_NEAR(beam->transform().position().x, -500.0f + 50 * i, 1e-3);
    }
    EXPECT_EQ(blockProbe->triggers, 1);
}

TEST_F(PhysicsTest, AColliderWithoutABodyGoesWhereItsTransformIs) {
    auto block = Box({0, 0}, {200, 20}, LayerMask::kBlock);
    const int blocks = LayerMask::GetMask({"Block"});
    rt->Step(1.0 / 60);
    ASSERT_TRUE(Physics2D::Raycast({0, -500}, {0, 1}, 2000, blocks));
    // Moved: the ray up the middle misses it, one up its new place meets it.
    block->transform().SetPosition({400, 0, 0});
    // Each change of the transform is followed by a step before the casts, which gives the physics
    // world its chance to take over the new pose.
    rt->Step(1.0 / 60);
    EXPECT_FALSE(Physics2D::Raycast({0, -500}, {0, 1}, 2000, blocks));
    EXPECT_TRUE(Physics2D::Raycast({400, -500}, {0, 1}, 2000, blocks));
    // Turned upright in place: 20 wide now, so a ray 50 to the side passes it.
    block->transform().SetRotation(Quaternion::Euler({0, 0, 90}));
    rt->Step(1.0 / 60);
    // Turned by 90 degrees around x = 400, the box covers 390 to 410. Lying flat it covered 300 to
    // 500 and would have stopped this ray at 450.
    EXPECT_FALSE(Physics2D::Raycast({450, -500}, {0, 1}, 2000, blocks));
    EXPECT_TRUE(Physics2D::Raycast({400, -500}, {0, 1}, 2000, blocks));
    // Several frames without a change leave it where it is.
    for (int i = 0; i < 3; ++i) rt->Step(1.0 / 60);
    EXPECT_TRUE(Physics2D::Raycast({400, -500}, {0, 1}, 2000, blocks));
}

TEST_F(PhysicsTest, APooledBallComesBackToLife) {
    Field();
    auto ball = Ball({0, 0}, {0, 0});
    auto rb = ball->GetComponent<Rigidbody2D>();
    auto collider = ball->GetComponent<CircleCollider2D>();
    // Returned to the pool: no velocity, kinematic, collider off, then parked elsewhere.
    rb->SetVelocity({});
    rb->SetBodyType(RigidbodyType2D::Kinematic);
    collider->SetEnabled(false);
    ball->transform().SetPosition({100, -600, 0});
    // This step makes the world process the parked state, so the ball really is revived from it
    // and not merely changed and changed back.
    rt->Step(1.0 / 60);
    // Taken again: dynamic, collider on, fired upwards.
    rb->SetBodyType(RigidbodyType2D::Dynamic);
    collider->SetEnabled(true);
    rb->SetVelocity({});
    ball->transform().SetPosition({0, -600, 0});
    // Set after the move to the new starting place; the next step must honour both, without
    // falling back to the parked position or the old zero velocity.
    rb->SetVelocity({0, 1500});
    auto probe = ball->AddComponent<Probe>();
    for (int i = 0; i < 60; ++i) rt->Step(1.0 / 60);
    // From -600 the ball travels 1225 until its edge meets the wall at 640, about 0.8 of the
    // simulated second.
    EXPECT_GE(probe->collisions, 1);  // the ceiling sent it back
    // The magnitude is checked because the bounce reverses the direction; 15 is one percent of the
    // speed.
    EXPECT_NEAR(Velocity(ball).magnitude(), 1500, 15);
}

TEST_F(PhysicsTest, TemplatesNameThePhysicsComponents) {
    // Has to come before the template is used, because the JSON refers to the physics components
    // by their registered names.
    RegisterPhysicsComponents();
    std::string error;
    auto prefab = Prefab::Parse(R"({
        "name": "Ball", "layer": "Ball", "tag": "Attacker",
        "components": [
            {"type": "Engine.Rigidbody2D", "fields": {"bodyType": "Dynamic", "freezeRotation": true}},
            {"type": "Engine.CircleCollider2D", "fields": {"radius": 12, "bounciness": 1}}
        ]})",
                                "Test/Ball", error);
    ASSERT_TRUE(prefab) << error;
    Field();
    auto ball = prefab->Instantiate();
    ASSERT_TRUE(ball);
    auto probe = ball->AddComponent<Probe>();
    // The template carries no velocity, so the instance is set moving here.
    ball->GetComponent<Rigidbody2D>()->SetVelocity({0, -2000});
    for (int i = 0; i < 60; ++i) rt->Step(1.0 / 60);
    EXPECT_GE(probe->collisions, 1);
    // Shows that the values under "fields" reached the created component: the ball must have the
    // radius given in the JSON.
    EXPECT_EQ(ball->GetComponent<CircleCollider2D>()->radius(), 12);
}

}  // namespace
