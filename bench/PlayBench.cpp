// The play's worst case: 300 balls in flight over a full grid of bricks, with trigger blocks
// firing light beams, in the real block game controller. One game frame (a Runtime step of one
// fixed physics step) is measured against stepping a bare Box2D world that holds the same
// bodies; their ratio is what the game adds to the physics. The game's own Box2D step is
// reported too: the rest of the frame is the game's work outside the physics. A second benchmark
// counts the heap allocations per frame of steady play.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <box2d/box2d.h>

#include "config/CfgManager.h"
#include "config/Tables/GlobalCfg.h"
#include "framework/Data/DataBase.h"
#include "framework/Data/DataSettings.h"
#include "framework/GameSystem/GameManager.h"
#include "framework/Orrin.h"
#include "framework/Page/PageManager.h"
#include "gameserver/ServerManager.h"
#include "platform/Application.h"
#include "platform/Assets.h"
#include "platform/Clock.h"
#include "platform/Debug.h"
#include "platform/GameObject.h"
#include "platform/Physics/Collider2D.h"
#include "platform/Physics/Physics2D.h"
#include "platform/Physics/PhysicsWorld.h"
#include "platform/Physics/Rigidbody2D.h"
#include "platform/PlayerPrefs.h"
#include "platform/Random.h"
#include "platform/Runtime.h"
#include "platform/Template.h"
#include "platform/Transform.h"
#include "platform/UI/Canvas.h"
#include "platform/UI/Screen.h"
#include "play/Attackers/Ball.h"
#include "play/BVB/BVBSystem.h"
#include "play/BVB/BlockGameController.h"
#include "play/Level/GameLevel.h"
#include "play/PlayComponents.h"
#include "play/Sim/GameStart.h"
#include "progression/UI/ProgressionUIComponents.h"
#include "support/AllocationCounter.h"

namespace {

using Game::BVB::BlockGameController;

constexpr int kBalls = 300;
constexpr double kFrame = 0.02;  // one fixed physics step per frame

/// A full grid: bricks too strong to break during the run, a trigger in every third cell of
/// the middle row and column so that beams keep firing.
Game::BVB::GameLevel FullGrid(int columns, int rows) {
    Game::BVB::GameLevel level;
    for (int y = 1; y <= rows; ++y)
        for (int x = 1; x <= columns; ++x) {
            Game::BVB::BlockData b;
            b.positions = {{x, y}};
            const bool trigger =
                (y == (rows + 1) / 2 || x == (columns + 1) / 2) && (x + y) % 3 == 0;
            if (trigger) {
                b.blockType = Game::BVB::BlockType::Trigger;
                b.triggerType = (x + y) % 2 == 0 ? Game::BVB::TriggerType::TriggerHorizontal
                                                 : Game::BVB::TriggerType::TriggerVertical;
            } else {
                b.maxHp = 1'000'000;
            }
            level.level.push_back(b);
        }
    Game::BVB::GameLevel::InitializeGameLevel(level);
    return level;
}

/// The game with its controller on the default page canvas, playing the full grid.
class PlayWorld {
public:
    PlayWorld() {
        Engine::Debug::SetStderrEnabled(std::getenv("BVB_BENCH_LOG") != nullptr);
        data_ = std::filesystem::temp_directory_path() / "bvb-bench-play";
        std::filesystem::remove_all(data_);
        std::filesystem::create_directories(data_);
        Engine::Application::SetPersistentDataPath(data_);
        auto settings = std::make_shared<OFramework::DataSettings>();
        settings->isAesCrypted = false;
        OFramework::DataBase::SetSettings(settings);
        Engine::PlayerPrefs::DeleteAll();
        Engine::Screen::SetSize(720, 1280);
        Engine::Random::Seed(3);
        runtime_ = std::make_unique<Engine::Runtime>(std::make_shared<Engine::ManualClock>());
        OFramework::Cfg::RegisterConfigManagers();
        Marrowby::Server::RegisterServerManager();
        Marrowby::UI::RegisterProgressionUIComponents();
        Game::BVB::RegisterPlayComponents();
        OFramework::Orrin::Initialize();
        Game::BVB::Sim::StartGameSystems();
        Game::BVB::Sim::UseLayoutAsNextLevel(
            FullGrid(Game::Cfg::GlobalCfg::LevelColumn(), Game::Cfg::GlobalCfg::LevelRow()));
        auto canvas = OFramework::Orrin::GetCanvas(OFramework::Page::E_PageLayer::Default);
        auto prefab = Engine::Assets::Load<Engine::Prefab>(
            std::string(BlockGameController::ContentPrefabPath));
        if (prefab) content_ = prefab->Instantiate(&canvas->transform());
        controller_ = BlockGameController::Instance();
        for (int i = 0; i < 600 && controller_ &&
                        !(controller_->HasCurrentLevel() && controller_->IsLoadInitialized());
             ++i)
            runtime_->Step(1.0 / 60);
    }
    bool ok() const {
        return controller_ && controller_->HasCurrentLevel() && controller_->IsLoadInitialized();
    }
    BlockGameController& controller() { return *controller_; }

    /// Keeps kBalls balls in play: the missing ones leave the gun upwards, fanned over the cone.
    void TopUp() {
        const Engine::Vector3 from = controller_->GameBottom();
        while (controller_->BallsInPlay() < kBalls) {
            auto ball = controller_->CreateBall();
            if (!ball) return;
            const float a = static_cast<float>((next_++ * 37) % 140 - 70) * Engine::Mathf::Deg2Rad;
            ball->transform().SetPosition({from.x, from.y + 40, 0});
            ball->SetVelocity(Engine::Vector2{-std::sin(a), std::cos(a)} *
                              Game::Cfg::GlobalCfg::BallSpeed());
        }
    }

    void Frame() { runtime_->Step(kFrame); }

    /// Every collider body of the scene (blocks, walls, balls), copied into `world` with its
    /// pose, shape and velocity.
    void CopyBodiesInto(b2World& world) const {
        const float m = 1.0f / Engine::Physics2D::unitsPerMeter;
        for (const auto& go : content_->GetComponentsInChildren<Engine::Collider2D>(false)) {
            const auto& object = go->gameObject();
            const Engine::Vector3 p = object.transform().position();
            b2BodyDef def;
            def.position = {p.x * m, p.y * m};
            def.fixedRotation = true;
            auto rb = object.GetComponent<Engine::Rigidbody2D>();
            const bool ball = object.GetComponent<Game::BVB::Attackers::Ball>() != nullptr;
            if (ball && rb) {
                def.type = b2_dynamicBody;
                def.bullet = rb->isBullet();
                def.gravityScale = 0;
                const Engine::Vector2 v = rb->velocity();
                def.linearVelocity = {v.x * m, v.y * m};
            }
            b2Body* body = world.CreateBody(&def);
            b2FixtureDef fd;
            fd.friction = 0;
            fd.restitution = 1;
            fd.restitutionThreshold = 0;
            fd.density = 1;
            fd.isSensor = go->isTrigger();
            if (ball) {  // balls pass through each other, as on the ball layer
                fd.filter.categoryBits = 2;
                fd.filter.maskBits = 0xFFFF & ~2;
            }
            b2CircleShape circle;
            b2PolygonShape box;
            if (auto c = std::dynamic_pointer_cast<Engine::CircleCollider2D>(go)) {
                circle.m_radius = c->radius() * m;
                fd.shape = &circle;
            } else if (auto b = std::dynamic_pointer_cast<Engine::BoxCollider2D>(go)) {
                box.SetAsBox(b->size().x / 2 * m, b->size().y / 2 * m);
                fd.shape = &box;
            } else {
                box.SetAsBox(48 * m, 48 * m);  // triangles and other shapes: a cell-sized box
                fd.shape = &box;
            }
            body->CreateFixture(&fd);
        }
    }

private:
    std::filesystem::path data_;
    std::unique_ptr<Engine::Runtime> runtime_;
    std::shared_ptr<Engine::GameObject> content_;
    BlockGameController* controller_ = nullptr;
    int next_ = 0;
};

/// One game for every run of the benchmarks: the framework starts once per process.
PlayWorld& SharedWorld() {
    static PlayWorld* world = new PlayWorld();  // lives until the process ends
    return *world;
}

void BM_PlayFrameWorstCase(benchmark::State& state) {
    PlayWorld& play = SharedWorld();
    if (!play.ok()) {
        state.SkipWithError("the game content did not start");
        return;
    }
    for (int i = 0; i < 50; ++i) {  // spread the balls over the field
        play.TopUp();
        play.Frame();
    }
    play.TopUp();
    b2World bare({0, 0});
    bare.SetAllowSleeping(false);
    play.CopyBodiesInto(bare);
    for (int i = 0; i < 10; ++i) bare.Step(static_cast<float>(kFrame), 8, 3);

    double gameSeconds = 0, bareSeconds = 0, gameBox2dMs = 0;
    long long balls = 0, recycled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        play.TopUp();  // balls that left at the bottom come back; not part of the frame
        balls += play.controller().BallsInPlay();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        play.Frame();
        const auto t1 = std::chrono::steady_clock::now();
        bare.Step(static_cast<float>(kFrame), 8, 3);
        const auto t2 = std::chrono::steady_clock::now();
        recycled += kBalls - play.controller().BallsInPlay();
        gameSeconds += std::chrono::duration<double>(t1 - t0).count();
        bareSeconds += std::chrono::duration<double>(t2 - t1).count();
        // Box2D's own timing of the game's step: what the game adds outside the physics.
        if (auto* world = Engine::detail::PhysicsWorld::Existing())
            gameBox2dMs += world->world().GetProfile().step;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["frame_us"] = gameSeconds / n * 1e6;
    state.counters["box2d_us"] = bareSeconds / n * 1e6;
    state.counters["ratio"] = bareSeconds > 0 ? gameSeconds / bareSeconds : 0;
    state.counters["balls"] = static_cast<double>(balls) / n;
    // Balls that came back to the gun during the frame (the bare twin keeps all of its own).
    state.counters["recycled"] = static_cast<double>(recycled) / n;
    state.counters["game_box2d_us"] = gameBox2dMs / n * 1e3;
}
BENCHMARK(BM_PlayFrameWorstCase)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_PlayFrameAllocations(benchmark::State& state) {
    PlayWorld& play = SharedWorld();
    if (!play.ok()) {
        state.SkipWithError("the game content did not start");
        return;
    }
    for (int i = 0; i < 50; ++i) {
        play.TopUp();
        play.Frame();
    }
    std::vector<long long> perFrame;
    perFrame.reserve(1 << 16);
    for (auto _ : state) {
        state.PauseTiming();
        play.TopUp();  // taking balls from the pool is not the flight path
        const long long before = BenchSupport::AllocationCount();
        state.ResumeTiming();
        play.Frame();
        state.PauseTiming();
        const long long made = BenchSupport::AllocationCount() - before;
        if (perFrame.size() < perFrame.capacity()) perFrame.push_back(made);
        state.ResumeTiming();
    }
    if (perFrame.empty()) return;
    long long total = 0;
    for (long long n : perFrame) total += n;
    // The level is saved every 0.2 s (every tenth frame here); the median frame is the one of
    // pure flight, contacts and damage, the mean carries the saves.
    std::sort(perFrame.begin(), perFrame.end());
    state.counters["allocs/frame"] =
        static_cast<double>(total) / static_cast<double>(perFrame.size());
    state.counters["allocs/frame_median"] = static_cast<double>(perFrame[perFrame.size() / 2]);
    state.counters["allocs/frame_min"] = static_cast<double>(perFrame.front());
}
BENCHMARK(BM_PlayFrameAllocations)->Unit(benchmark::kMicrosecond);

}  // namespace
