// 300 balls in flight over a full 7 x 10 grid of bricks in a closed field: one fixed step of the
// engine's physics layer (transform sync, step, contact delivery) against stepping a bare Box2D
// world holding the same bodies. The ratio of the two is the layer's overhead.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <box2d/box2d.h>

#include "platform/Debug.h"
#include "platform/GameObject.h"
#include "platform/Physics/Collider2D.h"
#include "platform/Physics/Physics2D.h"
#include "platform/Physics/Rigidbody2D.h"
#include "platform/Runtime.h"
#include "support/AllocationCounter.h"

namespace {

constexpr int kBalls = 300;
// Lengths are in engine units. The bare world multiplies them by m: at 100 units to the metre the
// radius is 0.12 m and the speed 20 m/s, or 40 units in one 0.02 s step.
constexpr float kBallRadius = 12;
constexpr float kSpeed = 2000;

// Sits on bricks and balls alike, so that handing contacts to components is part of the measured
// step.
struct Counter : Engine::Component, Engine::IContactHandler2D {
    long long hits = 0;
    void OnCollisionEnter2D(const Engine::Collision2D&) override { ++hits; }
};

// A unit vector at up to 80 degrees either side of straight up: 0 gives (0, 1) and 80 about (0.98,
// 0.17). The y part stays positive, so every ball starts towards the bricks.
Engine::Vector2 Direction(std::mt19937& rng) {
    std::uniform_real_distribution<float> angle(-80, 80);
    const float a = angle(rng) * Engine::Mathf::Deg2Rad;
    return {std::sin(a), std::cos(a)};
}

void BM_PhysicsLayerStep(benchmark::State& state) {
    Engine::Debug::SetStderrEnabled(false);
    Engine::Runtime rt(std::make_shared<Engine::ManualClock>());
    // Declared after the runtime, so these references are released before the runtime is
    // destroyed.
    std::vector<std::shared_ptr<Engine::GameObject>> keep;
    auto walls = Engine::GameObject::Create("Walls");
    walls->SetLayer(Engine::LayerMask::kWall);
    // Five points for four walls: the last repeats the first to close the 720 by 1280 outline.
    walls->AddComponent<Engine::EdgeCollider2D>()->SetPoints(
        {{-360, -640}, {360, -640}, {360, 640}, {-360, 640}, {-360, -640}});
    keep.push_back(walls);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 7; ++c) {
            auto b = Engine::GameObject::Create("Brick");
            b->SetLayer(Engine::LayerMask::kBlock);
            // Bricks 96 wide stand 100 apart, which leaves gaps of 4, too narrow for a ball 24
            // across.
            b->transform().SetPosition({-300.0f + 100 * c, -250.0f + 100 * r, 0});
            b->AddComponent<Engine::BoxCollider2D>()->SetSize({96, 96});
            b->AddComponent<Counter>();
            keep.push_back(b);
        }
    // BM_BareBox2DStep uses the same seed and draws in the same order, so both worlds launch the
    // same 300 directions.
    std::mt19937 rng(3);
    for (int i = 0; i < kBalls; ++i) {
        auto ball = Engine::GameObject::Create("Ball");
        ball->SetLayer(Engine::LayerMask::kBall);
        ball->transform().SetPosition({0, -600, 0});
        auto rb = ball->AddComponent<Engine::Rigidbody2D>();
        rb->SetFreezeRotation(true);
        ball->AddComponent<Engine::CircleCollider2D>()->SetRadius(kBallRadius);
        ball->AddComponent<Counter>();
        rb->SetVelocity(Direction(rng) * kSpeed);
        keep.push_back(ball);
    }
    for (int i = 0; i < 100; ++i) Engine::Physics2D::Simulate(0.02f);  // spread the balls out
    // Read after the warm-up steps, so buffers that grow while the balls spread out do not count.
    const long long before = BenchSupport::AllocationCount();
    for (auto _ : state) Engine::Physics2D::Simulate(0.02f);
    state.counters["allocs/step"] =
        benchmark::Counter(static_cast<double>(BenchSupport::AllocationCount() - before) /
                           static_cast<double>(state.iterations()));
}
BENCHMARK(BM_PhysicsLayerStep)->Unit(benchmark::kMicrosecond);

void BM_BareBox2DStep(benchmark::State& state) {
    b2World world({0, 0});
    // Keeps Box2D from putting resting bodies to sleep, which would make later steps cheaper.
    world.SetAllowSleeping(false);
    // Converts engine units to metres. The wall corners below and the balls' start height are
    // written in metres already, for 100 units to the metre, and have to be changed by hand if
    // unitsPerMeter changes.
    const float m = 1.0f / Engine::Physics2D::unitsPerMeter;
    b2BodyDef groundDef;
    b2Body* ground = world.CreateBody(&groundDef);
    const b2Vec2 corners[4] = {{-3.6f, -6.4f}, {3.6f, -6.4f}, {3.6f, 6.4f}, {-3.6f, 6.4f}};
    for (int i = 0; i < 4; ++i) {
        b2EdgeShape edge;
        // The remainder joins the last corner to the first, so i = 3 links corner 3 to corner 0.
        edge.SetTwoSided(corners[i], corners[(i + 1) % 4]);
        ground->CreateFixture(&edge, 0);
    }
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 7; ++c) {
            b2BodyDef def;
            def.position = {(-300.0f + 100 * c) * m, (-250.0f + 100 * r) * m};
            b2Body* body = world.CreateBody(&def);
            b2PolygonShape box;
            // SetAsBox takes half sizes, so 48 matches the 96 wide bricks of the other benchmark.
            box.SetAsBox(48 * m, 48 * m);
            body->CreateFixture(&box, 0);
        }
    std::mt19937 rng(3);
    for (int i = 0; i < kBalls; ++i) {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.fixedRotation = true;
        def.gravityScale = 0;
        def.position = {0, -6.0f};
        b2Body* body = world.CreateBody(&def);
        b2CircleShape circle;
        circle.m_radius = kBallRadius * m;
        b2FixtureDef fd;
        fd.shape = &circle;
        fd.density = 1;
        fd.friction = 0;
        // Full restitution without friction lets balls bounce without losing speed. The threshold
        // of 0 matters too, as Box2D treats impacts slower than the threshold as inelastic.
        fd.restitution = 1;
        fd.restitutionThreshold = 0;
        // Balls have category 2 and a mask of 0xFFFD, which leaves that bit out, so they pass
        // through each other. Walls and bricks keep the default category 1 and still collide with
        // them.
        fd.filter.categoryBits = 2;
        fd.filter.maskBits = 0xFFFF & ~2;
        body->CreateFixture(&fd);
        const Engine::Vector2 v = Direction(rng) * (kSpeed * m);
        body->SetLinearVelocity({v.x, v.y});
    }
    // The same 100 warm-up steps as in the layer benchmark, so both loops start with the balls in
    // flight for two simulated seconds.
    for (int i = 0; i < 100; ++i) world.Step(0.02f, 8, 3);
    for (auto _ : state) world.Step(0.02f, 8, 3);
}
BENCHMARK(BM_BareBox2DStep)->Unit(benchmark::kMicrosecond);

}  // namespace
