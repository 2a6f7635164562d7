// The play's frame cost, in the real block game controller.
//
// BM_PlayFrameWorstCase: 300 balls in flight over a full grid of bricks, with trigger blocks
// firing light beams. One game frame (a Runtime step of one fixed physics step) is measured
// against a bare Box2D twin holding the same bodies that recycles and tops up its balls the way
// the game does: a ball touching the recycle frame leaves the world after the step and the
// missing balls leave the gun again, fanned over the cone. Their ratio is what the game adds to
// the physics. The game's own Box2D step is reported too: the rest of the frame is the game's
// work outside the physics.
//
// BM_PlayFrameAllocations: heap allocations per frame of the same play.
//
// BM_PlayFrameReachable: what a player can reach: the fullest shipped layout with breakable
// bricks and every kind of trigger, played by the headless driver's greedy player at the volley
// cadence of the tables (60 frames a second). Median and 99th-percentile frame and allocations
// per frame, over the frames with balls in flight.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <box2d/box2d.h>

#include "config/CfgManager.h"
#include "config/Tables/GameLevelCfg.h"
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
#include "platform/Render/OffscreenRenderer.h"
#include "platform/Render/PresentedFrame.h"
#include "platform/Runtime.h"
#include "platform/Template.h"
#include "platform/Transform.h"
#include "platform/UI/Canvas.h"
#include "platform/UI/Screen.h"
#include "play/Attackers/Ball.h"
#include "play/Attackers/RecycleFrame.h"
#include "play/BVB/BVBSystem.h"
#include "play/BVB/BlockGameController.h"
#include "play/Level/GameLevel.h"
#include "play/PlayComponents.h"
#include "play/Sim/AimPolicy.h"
#include "play/Sim/GameStart.h"
#include "play/Sim/SimLines.h"
#include "play/Sim/SimSession.h"
#include "play/UI/SettingsWindow.h"
#include "progression/UI/ProgressionUIComponents.h"
#include "support/AllocationCounter.h"
#include "support/Goals.h"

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
    ~PlayWorld() {
        controller_ = nullptr;
        content_.reset();
        OFramework::DataBase::WaitForPendingWrites(std::chrono::seconds(10));
        runtime_.reset();
        OFramework::Orrin::Reset();
        OFramework::DataBase::SetSettings(nullptr);
        Engine::Application::SetPersistentDataPath({});
        std::error_code ec;
        std::filesystem::remove_all(data_, ec);
        Engine::Debug::SetStderrEnabled(true);
    }
    PlayWorld(const PlayWorld&) = delete;
    PlayWorld& operator=(const PlayWorld&) = delete;

    BlockGameController& controller() { return *controller_; }
    Engine::Runtime& runtime() { return *runtime_; }

    /// The direction of the n-th ball the benchmark fires: fanned over the cone.
    static Engine::Vector2 FanDirection(int n) {
        const float a = static_cast<float>((n * 37) % 140 - 70) * Engine::Mathf::Deg2Rad;
        return {-std::sin(a), std::cos(a)};
    }
    /// Where the benchmark's balls leave the gun.
    Engine::Vector3 LaunchPoint() const {
        const Engine::Vector3 from = controller_->GameBottom();
        return {from.x, from.y + 40, 0};
    }

    /// Keeps kBalls balls in play: the missing ones leave the gun upwards, fanned over the cone.
    void TopUp() {
        const Engine::Vector3 from = LaunchPoint();
        while (controller_->BallsInPlay() < kBalls) {
            auto ball = controller_->CreateBall();
            if (!ball) return;
            ball->transform().SetPosition(from);
            ball->SetVelocity(FanDirection(next_++) * Game::Cfg::GlobalCfg::BallSpeed());
        }
    }

    void Frame() { runtime_->Step(kFrame); }

    /// What the bare twin needs to recycle balls as the game does.
    struct CopiedBodies {
        std::vector<b2Fixture*> recycleFrame;
        std::vector<b2Body*> balls;
        const b2Fixture* ballFixture = nullptr;  // in the game's world: the shape to launch
        bool ballIsBullet = false;
    };

    /// Every body of the game's Box2D world (blocks, walls, the recycle frame, beams, balls),
    /// copied into `world` with its pose, velocity and fixtures (shape, material, filter).
    CopiedBodies CopyBodiesInto(b2World& world) const {
        CopiedBodies copied;
        auto* game = Engine::detail::PhysicsWorld::Existing();
        if (!game) return copied;
        for (const b2Body* body = game->world().GetBodyList(); body; body = body->GetNext()) {
            b2BodyDef def;
            def.type = body->GetType();
            def.position = body->GetPosition();
            def.angle = body->GetAngle();
            def.linearVelocity = body->GetLinearVelocity();
            def.angularVelocity = body->GetAngularVelocity();
            def.fixedRotation = body->IsFixedRotation();
            def.bullet = body->IsBullet();
            def.gravityScale = body->GetGravityScale();
            def.enabled = body->IsEnabled();
            b2Body* twin = world.CreateBody(&def);
            bool ball = false;
            for (b2Fixture* f = const_cast<b2Body*>(body)->GetFixtureList(); f; f = f->GetNext()) {
                b2FixtureDef fd;
                fd.shape = f->GetShape();
                fd.friction = f->GetFriction();
                fd.restitution = f->GetRestitution();
                fd.restitutionThreshold = f->GetRestitutionThreshold();
                fd.density = f->GetDensity();
                fd.isSensor = f->IsSensor();
                fd.filter = f->GetFilterData();
                b2Fixture* fixture = twin->CreateFixture(&fd);
                auto* collider = reinterpret_cast<Engine::Collider2D*>(f->GetUserData().pointer);
                if (!collider) continue;
                const auto& object = collider->gameObject();
                if (object.GetComponent<Game::BVB::Attackers::RecycleFrame>())
                    copied.recycleFrame.push_back(fixture);
                if (object.GetComponent<Game::BVB::Attackers::Ball>()) {
                    ball = true;
                    copied.ballFixture = f;
                    copied.ballIsBullet = body->IsBullet();
                }
            }
            if (ball) copied.balls.push_back(twin);
        }
        return copied;
    }

private:
    std::filesystem::path data_;
    std::unique_ptr<Engine::Runtime> runtime_;
    std::shared_ptr<Engine::GameObject> content_;
    BlockGameController* controller_ = nullptr;
    int next_ = 0;
};

/// One game for every run of the play benchmarks: the framework starts once per process. The
/// last of them (BM_IdleScreens) ends it, so that the benchmarks after it can run a Runtime of
/// their own.
PlayWorld*& SharedWorldSlot() {
    static PlayWorld* world = nullptr;
    return world;
}

PlayWorld& SharedWorld() {
    if (!SharedWorldSlot()) SharedWorldSlot() = new PlayWorld();
    return *SharedWorldSlot();
}

void EndSharedWorld() {
    delete SharedWorldSlot();
    SharedWorldSlot() = nullptr;
}

/// The bare Box2D twin of the game's worst case. Its balls leave the world when they touch the
/// recycle frame, and before each step the missing ones leave the gun again over the same fan:
/// the same body churn as the game's, with none of the game's work.
class FairTwin final : public b2ContactListener {
public:
    explicit FairTwin(const PlayWorld& play) : world_({0, 0}) {
        world_.SetAllowSleeping(false);
        world_.SetContactListener(this);
        auto copied = play.CopyBodiesInto(world_);
        recycleFrame_ = std::move(copied.recycleFrame);
        balls_ = std::move(copied.balls);
        bullet_ = copied.ballIsBullet;
        if (copied.ballFixture) {
            ballShape_ = *static_cast<const b2CircleShape*>(copied.ballFixture->GetShape());
            ballFilter_ = copied.ballFixture->GetFilterData();
            ballFriction_ = copied.ballFixture->GetFriction();
            ballRestitution_ = copied.ballFixture->GetRestitution();
            ballDensity_ = copied.ballFixture->GetDensity();
            hasBall_ = copied.ballFixture->GetShape()->GetType() == b2Shape::e_circle;
        }
        const float m = 1.0f / Engine::Physics2D::unitsPerMeter;
        const Engine::Vector3 from = play.LaunchPoint();
        launch_ = {from.x * m, from.y * m};
        speed_ = Game::Cfg::GlobalCfg::BallSpeed() * m;
        leaving_.reserve(kBalls);
    }
    bool ok() const { return !recycleFrame_.empty() && hasBall_; }

    /// Tops up, steps, and takes out the balls that reached the recycle frame.
    void Step() {
        while (static_cast<int>(balls_.size()) < kBalls) Launch();
        world_.Step(static_cast<float>(kFrame), 8, 3);
        for (b2Body* ball : leaving_) {
            std::erase(balls_, ball);
            world_.DestroyBody(ball);
        }
        recycled_ += static_cast<long long>(leaving_.size());
        leaving_.clear();
    }
    long long recycled() const { return recycled_; }
    int touching() const {
        int n = 0;
        for (const b2Contact* c = world_.GetContactList(); c; c = c->GetNext())
            if (c->IsTouching()) ++n;
        return n;
    }

    void BeginContact(b2Contact* contact) override {
        b2Fixture* a = contact->GetFixtureA();
        b2Fixture* b = contact->GetFixtureB();
        if (IsRecycleFrame(b)) std::swap(a, b);
        if (!IsRecycleFrame(a) || b->GetBody()->GetType() != b2_dynamicBody) return;
        b2Body* ball = b->GetBody();
        if (std::find(leaving_.begin(), leaving_.end(), ball) == leaving_.end())
            leaving_.push_back(ball);
    }

private:
    bool IsRecycleFrame(const b2Fixture* f) const {
        return std::find(recycleFrame_.begin(), recycleFrame_.end(), f) != recycleFrame_.end();
    }

    void Launch() {
        b2BodyDef def;
        def.type = b2_dynamicBody;
        def.bullet = bullet_;
        def.gravityScale = 0;
        def.fixedRotation = true;
        def.position = launch_;
        const Engine::Vector2 d = PlayWorld::FanDirection(next_++);
        def.linearVelocity = {d.x * speed_, d.y * speed_};
        b2Body* body = world_.CreateBody(&def);
        b2FixtureDef fd;
        fd.shape = &ballShape_;
        fd.friction = ballFriction_;
        fd.restitution = ballRestitution_;
        fd.restitutionThreshold = 0;
        fd.density = ballDensity_;
        fd.filter = ballFilter_;
        body->CreateFixture(&fd);
        balls_.push_back(body);
    }

    b2World world_;
    std::vector<b2Fixture*> recycleFrame_;
    std::vector<b2Body*> balls_;
    std::vector<b2Body*> leaving_;
    b2Vec2 launch_{0, 0};
    float speed_ = 0;
    b2CircleShape ballShape_;
    b2Filter ballFilter_;
    float ballFriction_ = 0;
    float ballRestitution_ = 1;
    float ballDensity_ = 1;
    bool hasBall_ = false;
    bool bullet_ = false;
    int next_ = 0;
    long long recycled_ = 0;
};

int TouchingContacts() {
    int n = 0;
    if (auto* world = Engine::detail::PhysicsWorld::Existing())
        for (const b2Contact* c = world->world().GetContactList(); c; c = c->GetNext())
            if (c->IsTouching()) ++n;
    return n;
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
    FairTwin twin(play);
    if (!twin.ok()) {
        state.SkipWithError("the content has no recycle frame or no ball to copy");
        return;
    }
    for (int i = 0; i < 50; ++i) twin.Step();  // let the twin reach its own steady churn

    double gameSeconds = 0, bareSeconds = 0, gameBox2dMs = 0;
    long long balls = 0, recycled = 0, gameTouching = 0, twinTouching = 0;
    const long long twinRecycledBefore = twin.recycled();
    for (auto _ : state) {
        state.PauseTiming();
        play.TopUp();  // taking balls from the pool is the game's top-up, not its frame
        balls += play.controller().BallsInPlay();
        state.ResumeTiming();
        const auto t0 = std::chrono::steady_clock::now();
        play.Frame();
        const auto t1 = std::chrono::steady_clock::now();
        twin.Step();
        const auto t2 = std::chrono::steady_clock::now();
        state.PauseTiming();
        recycled += kBalls - play.controller().BallsInPlay();
        gameTouching += TouchingContacts();
        twinTouching += twin.touching();
        state.ResumeTiming();
        gameSeconds += std::chrono::duration<double>(t1 - t0).count();
        bareSeconds += std::chrono::duration<double>(t2 - t1).count();
        // Box2D's own timing of the game's step: what the game adds outside the physics.
        if (auto* world = Engine::detail::PhysicsWorld::Existing())
            gameBox2dMs += world->world().GetProfile().step;
    }
    const double n = static_cast<double>(state.iterations());
    const double ratio = bareSeconds > 0 ? gameSeconds / bareSeconds : 0;
    state.counters["frame_us"] = gameSeconds / n * 1e6;
    state.counters["box2d_us"] = bareSeconds / n * 1e6;
    state.counters["ratio"] = ratio;
    state.counters["balls"] = static_cast<double>(balls) / n;
    // Balls that came back to the gun during the frame, in the game and in the twin.
    state.counters["recycled"] = static_cast<double>(recycled) / n;
    state.counters["twin_recycled"] = static_cast<double>(twin.recycled() - twinRecycledBefore) / n;
    state.counters["touching"] = static_cast<double>(gameTouching) / n;
    state.counters["twin_touching"] = static_cast<double>(twinTouching) / n;
    state.counters["game_box2d_us"] = gameBox2dMs / n * 1e3;
    BenchSupport::ReportGoal("worst-case frame / fair bare Box2D twin (ratio)", ratio, "x",
                             "<= 1.1", ratio <= 1.1);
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
    BenchSupport::ReportGoal("worst case: heap allocations per frame (median)",
                             static_cast<double>(perFrame[perFrame.size() / 2]), "", "0",
                             perFrame[perFrame.size() / 2] == 0);
}
BENCHMARK(BM_PlayFrameAllocations)->Unit(benchmark::kMicrosecond);

/// The fullest normal level shipped in the level table: the most blocks, with every trigger kind.
constexpr int kFullestShippedLevel = 29;

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

void BM_PlayFrameReachable(benchmark::State& state) {
    PlayWorld& play = SharedWorld();
    if (!play.ok()) {
        state.SkipWithError("the game content did not start");
        return;
    }
    auto table = OFramework::Orrin::GetCfg<Game::Cfg::GameLevelCfg>();
    auto row = table ? table->GetEntryByKey(kFullestShippedLevel) : nullptr;
    if (!row) {
        state.SkipWithError("the level table has no row 29");
        return;
    }
    Engine::Runtime& runtime = play.runtime();
    BlockGameController& controller = play.controller();
    // The worst case's balls leave first; then the shipped layout is built as a next level.
    controller.RemoveAllBalls();
    for (int i = 0; i < 600 && controller.BallsInPlay() > 0; ++i) runtime.Step(1.0 / 60);
    Game::BVB::Sim::SimLinePrinter printer([](std::string_view) {});
    Game::BVB::Sim::SimSettings settings;
    settings.levels = 1'000'000;
    Game::BVB::Sim::SimSession player(
        runtime, printer, std::make_unique<Game::BVB::Sim::GreedyAimPolicy>(), settings);
    controller.CreateLevel(Game::BVB::GameLevel::LoadFromCfgEntry(*row));
    for (int i = 0; i < 5; ++i) {
        runtime.Step(1.0 / 60);
        player.AfterFrame();
    }

    std::vector<double> frameUs;
    std::vector<double> allocs;
    frameUs.reserve(1 << 16);
    allocs.reserve(1 << 16);
    long long frames = 0;
    for (auto _ : state) {
        const bool inFlight = controller.BallsInPlay() > 0;
        const long long before = BenchSupport::AllocationCount();
        const auto t0 = std::chrono::steady_clock::now();
        runtime.Step(1.0 / 60);
        const auto t1 = std::chrono::steady_clock::now();
        const long long made = BenchSupport::AllocationCount() - before;
        state.PauseTiming();
        player.AfterFrame();  // the player's decisions are the driver's, not the game's
        if (inFlight && frameUs.size() < frameUs.capacity()) {
            frameUs.push_back(std::chrono::duration<double>(t1 - t0).count() * 1e6);
            allocs.push_back(static_cast<double>(made));
        }
        ++frames;
        state.ResumeTiming();
    }
    if (frameUs.empty()) return;
    double allocTotal = 0;
    for (double a : allocs) allocTotal += a;
    const double median = Percentile(frameUs, 0.5);
    const double p99 = Percentile(frameUs, 0.99);
    const double allocMean = allocTotal / static_cast<double>(allocs.size());
    state.counters["flight_frames"] = static_cast<double>(frameUs.size());
    state.counters["frame_us_median"] = median;
    state.counters["frame_us_p99"] = p99;
    state.counters["allocs/frame"] = allocMean;
    state.counters["allocs/frame_median"] = Percentile(allocs, 0.5);
    state.counters["allocs/frame_p99"] = Percentile(allocs, 0.99);
    state.counters["levels"] = player.LevelsFinished();
    BenchSupport::ReportGoal("reachable play: median frame (level 29, greedy player)", median, "us",
                             "report", true);
    BenchSupport::ReportGoal("reachable play: p99 frame", p99, "us", "report (saves off it)", true);
    BenchSupport::ReportGoal("reachable play: heap allocations per frame (mean)", allocMean, "",
                             "<= 10", allocMean <= 10);
}
BENCHMARK(BM_PlayFrameReachable)->Unit(benchmark::kMicrosecond)->Iterations(6000);

/// One idle screen drawn by software, frame after frame: the frame, its draw list and the
/// offscreen drawing. "redrawn" is the share of frames a window would still draw (the list
/// differs from the one presented last), "changed_textures" the textures whose pixels changed
/// per frame (texts rasterized again).
struct ScreenCost {
    double frameUs = 0;
    /// Of it, the comparison and the drawing.
    double drawUs = 0;
    double redrawn = 0;
    /// The share of the screen's pixels redrawn per frame.
    double redrawnPixels = 0;
    double commands = 0;
    double changedTextures = 0;
};

/// `frames` frames of the current screen as the window draws them: a frame whose list draws
/// what was drawn last is skipped; with `changesOnly`, a frame that changed in places redraws
/// those places only, otherwise it redraws whole (the window before it kept its picture).
ScreenCost MeasureScreen(Engine::Runtime& runtime, int frames, bool changesOnly) {
    const int w = Engine::Screen::width(), h = Engine::Screen::height();
    Engine::Render::OffscreenRenderer target(w, h);
    target.SetDrawChangesOnly(true);
    Engine::Render::PresentedFrame presented;
    Engine::UI::DrawList list;
    // The first frame draws whole either way; it is not a frame of the idle screen.
    Engine::UI::BuildDrawList(list);
    target.Render(list);
    presented.Remember(list);
    target.SetDrawChangesOnly(changesOnly);
    if (changesOnly) target.Render(list);

    std::map<const Engine::Texture2D*, std::uint64_t> versions;
    ScreenCost cost;
    long long redrawn = 0, commands = 0, changed = 0;
    double seconds = 0, drawing = 0, pixels = 0;
    for (int i = 0; i < frames; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        runtime.Step(1.0 / 60);
        list.Clear();
        Engine::UI::BuildDrawList(list);
        bool drawn = false;
        const auto d0 = std::chrono::steady_clock::now();
        if (changesOnly) {
            target.Render(list);
            drawn = !target.lastDamage().none();
        } else if (!presented.Same(list)) {
            presented.Remember(list);
            target.Render(list);
            drawn = true;
        }
        const auto t1 = std::chrono::steady_clock::now();
        seconds += std::chrono::duration<double>(t1 - t0).count();
        drawing += std::chrono::duration<double>(t1 - d0).count();
        redrawn += drawn ? 1 : 0;
        if (drawn) {
            const auto& damage = target.lastDamage();
            double area = 0;
            for (const auto& r : damage.rects) area += static_cast<double>(r.area());
            pixels += damage.full ? 1.0 : area / (static_cast<double>(w) * h);
        }
        commands += static_cast<long long>(list.commands.size());
        for (const auto& cmd : list.commands) {
            if (!cmd.texture) continue;
            auto [it, added] = versions.try_emplace(cmd.texture.get(), cmd.texture->version());
            if (!added && it->second != cmd.texture->version()) ++changed;
            it->second = cmd.texture->version();
        }
    }
    cost.frameUs = seconds / frames * 1e6;
    cost.drawUs = drawing / frames * 1e6;
    cost.redrawn = static_cast<double>(redrawn) / frames;
    cost.redrawnPixels = pixels / frames;
    cost.commands = static_cast<double>(commands) / frames;
    cost.changedTextures = static_cast<double>(changed) / frames;
    return cost;
}

struct IdleCosts {
    ScreenCost playWhole, play, popupWhole, popup;
    double ratio() const { return play.frameUs > 0 ? popup.frameUs / play.frameUs : 0; }
    double wholeRatio() const {
        return playWhole.frameUs > 0 ? popupWhole.frameUs / playWhole.frameUs : 0;
    }
};

/// The play screen of `play` at rest (no ball in flight) and the same with the settings popup
/// open, drawn as the window draws them: redrawing every changed frame whole, and redrawing only
/// what changed.
IdleCosts MeasureIdle(PlayWorld& play) {
    Engine::Runtime& runtime = play.runtime();
    play.controller().RemoveAllBalls();
    for (int i = 0; i < 600 && play.controller().BallsInPlay() > 0; ++i) runtime.Step(1.0 / 60);
    for (int i = 0; i < 120; ++i) runtime.Step(1.0 / 60);
    IdleCosts c;
    c.playWhole = MeasureScreen(runtime, 120, false);
    c.play = MeasureScreen(runtime, 120, true);
    OFramework::Orrin::OpenPageAsyncForget(std::string(Game::BVB::SettingsWindow::PagePath));
    for (int i = 0; i < 120; ++i) runtime.Step(1.0 / 60);  // opened and its animation done
    c.popupWhole = MeasureScreen(runtime, 120, false);
    c.popup = MeasureScreen(runtime, 120, true);
    return c;
}

/// Idle as a new player first sees it (level 1: the tutorial hand drags the aiming line), the
/// goal's case; and as the play benchmarks leave it (level 29: only the aiming line's dots
/// move, under the popup's translucent overlay rather than its panel).
void BM_IdleScreens(benchmark::State& state) {
    IdleCosts later, first;
    for (auto _ : state) {
        PlayWorld& played = SharedWorld();
        if (!played.ok()) {
            state.SkipWithError("the game content did not start");
            return;
        }
        later = MeasureIdle(played);
        EndSharedWorld();
        PlayWorld& fresh = SharedWorld();
        if (!fresh.ok()) {
            state.SkipWithError("the game content did not start again");
            return;
        }
        first = MeasureIdle(fresh);
    }
    state.counters["play_whole_us"] = first.playWhole.frameUs;
    state.counters["play_us"] = first.play.frameUs;
    state.counters["play_draw_us"] = first.play.drawUs;
    state.counters["play_redrawn"] = first.play.redrawn;
    state.counters["play_redrawn_pixels"] = first.play.redrawnPixels;
    state.counters["play_commands"] = first.play.commands;
    state.counters["play_changed_textures"] = first.play.changedTextures;
    state.counters["popup_whole_us"] = first.popupWhole.frameUs;
    state.counters["popup_us"] = first.popup.frameUs;
    state.counters["popup_draw_us"] = first.popup.drawUs;
    state.counters["popup_redrawn"] = first.popup.redrawn;
    state.counters["popup_redrawn_pixels"] = first.popup.redrawnPixels;
    state.counters["popup_commands"] = first.popup.commands;
    state.counters["popup_changed_textures"] = first.popup.changedTextures;
    state.counters["popup/play"] = first.ratio();
    state.counters["popup/play_whole"] = first.wholeRatio();
    state.counters["l29_play_us"] = later.play.frameUs;
    state.counters["l29_popup_us"] = later.popup.frameUs;
    state.counters["l29_popup/play"] = later.ratio();
    BenchSupport::ReportGoal("idle: settings popup frame / play screen frame", first.ratio(), "x",
                             "<= 1", first.ratio() <= 1.0);
    BenchSupport::ReportGoal("idle: the same, every changed frame redrawn whole (before)",
                             first.wholeRatio(), "x", "report", true);
    BenchSupport::ReportGoal(
        "idle: play screen frame, changes only / whole",
        first.playWhole.frameUs > 0 ? first.play.frameUs / first.playWhole.frameUs : 0, "x",
        "report", true);
    BenchSupport::ReportGoal("idle: share of play-screen pixels redrawn per frame",
                             first.play.redrawnPixels, "", "report", true);
    BenchSupport::ReportGoal("idle at level 29 (aiming dots only): popup / play frame",
                             later.ratio(), "x", "report", true);
    EndSharedWorld();
}
BENCHMARK(BM_IdleScreens)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
