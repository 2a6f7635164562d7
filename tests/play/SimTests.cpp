/*
 * Tests for the simulated player and for starting the game without its usual front end. Aim
 * policies are given hand-built fields and scripted tracers, so the value of a shot and the angle
 * chosen can be worked out by hand. The thread tests check that sharing the work out changes
 * neither results nor failures. The balance and line tests feed made-up runs through the summary,
 * the report files and the JSON printer. The last group writes small config tables to a scratch
 * folder, starts the real game systems and feeds them layout files; there the tables must be
 * written before the systems start.
 */
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "config/CfgTestSupport.h"
#include "framework/Data/DataBase.h"
#include "framework/Data/DataSettings.h"
#include "framework/GameSystem/GameManager.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Runtime.h"
#include "platform/Texture2D.h"
#include "play/BVB/BVBSystem.h"
#include "play/Sim/AimPolicy.h"
#include "play/Sim/Balance.h"
#include "play/Sim/GameStart.h"
#include "play/Sim/SimLines.h"
#include "play/Sim/WorkerPool.h"
#include "progression/Ads/ExtSystem.h"
#include "progression/GameSystem/GameSystem.h"
#include "progression/Puzzle/PuzzleSystem.h"

namespace {

using namespace Game::BVB;
using namespace Game::BVB::Sim;

// Cells are zero-based: x runs from 0 to 6 and y from 0 to 8 on the test field. Full hit points
// and current ones start equal, so a later drop in hp reads as damage.
BlockData Brick(int x, int y, int hp) {
    BlockData b;
    b.positions = {{x, y}};
    b.hp = b.maxHp = hp;
    return b;
}

// The trigger's own hit point is no target: policies judge a trigger by its type. Its direction is
// left at the default unless a test sets triggerType.
BlockData Trigger(int x, int y) {
    BlockData b;
    b.positions = {{x, y}};
    b.blockType = BlockType::Trigger;
    b.hp = b.maxHp = 1;
    return b;
}

/// A 7 x 9 grid of 100-unit cells with the gun 100 units below its bottom edge, centred.
AimView Field(std::vector<BlockData> blocks) {
    AimView v;
    v.blocks = std::move(blocks);
    // The grid is centred on the origin, so nine rows of 100 put its bottom edge at y = -450, and
    // the gun sits 100 below that.
    v.gun = {0, -550};
    return v;
}

// Up is 0 degrees and left is +90. A cone of 80 gives a limit of 79 on both sides, one degree
// inside it. Angles are cut off, not wrapped round: 500 becomes 79, not 140.
TEST(AimPolicyTest, AnglesAreCounterClockwiseFromUpAndKeptInsideTheCone) {
    const auto up = DirectionForAngle(0);
    EXPECT_NEAR(up.x, 0, 1e-6);
    EXPECT_NEAR(up.y, 1, 1e-6);
    const auto left = DirectionForAngle(90);
    EXPECT_NEAR(left.x, -1, 1e-6);
    EXPECT_NEAR(left.y, 0, 1e-6);
    struct Case {
        float in, out;
    } cases[] = {{0, 0}, {30, 30}, {-79, -79}, {80, 79}, {-200, -79}, {500, 79}};
    for (auto c : cases) EXPECT_FLOAT_EQ(ClampToCone(c.in, 80), c.out) << c.in;

    // The wish for 95 degrees is cut to 79 by the cone that a view has by default, since Field
    // sets none.
    FixedAimPolicy fixed(95);
    EXPECT_FLOAT_EQ(fixed.ChooseAngle(Field({})), 79);
}

// Policies a and b share a seed and must be asked equally often to stay in step; c has another
// seed.
TEST(AimPolicyTest, RandomAnglesRepeatWithTheSeedAndStayInTheCone) {
    RandomAimPolicy a(7), b(7), c(8);
    const AimView view = Field({Brick(3, 4, 1)});
    bool differs = false;
    for (int i = 0; i < 200; ++i) {
        const float x = a.ChooseAngle(view);
        EXPECT_FLOAT_EQ(x, b.ChooseAngle(view));
        EXPECT_LE(std::abs(x), 79.0f);
        // The short circuit stops drawing from c after the first difference. That is enough,
        // because c serves no other purpose, while a and b go on being compared for all 200 draws.
        differs = differs || x != c.ChooseAngle(view);
    }
    EXPECT_TRUE(differs);
}

// FirstBlockHit returns an index into view.blocks, or -1 when the straight line meets nothing, so
// the order in which each field lists its blocks matters to the expected numbers.
TEST(AimPolicyTest, GreedyMeetsTheBlockInItsLineAndPrefersTriggersThenWeakBricks) {
    // Straight up from the centre column meets the lowest block of that column first.
    AimView view = Field({Brick(3, 1, 5), Brick(3, 8, 2)});
    // Rows count downwards: y = 8 is the row nearest the gun, so the brick at index 1 is met
    // before the one at y = 1.
    EXPECT_EQ(GreedyAimPolicy::FirstBlockHit(view, 0), 1);
    // At 75 degrees the line has gone about 373 units left by the time it has risen the 100 to the
    // grid, which ends at -350.
    EXPECT_EQ(GreedyAimPolicy::FirstBlockHit(view, 75), -1);  // far left: nothing in the way

    GreedyAimPolicy greedy;
    // A lone brick: the angle found meets it.
    view = Field({Brick(0, 8, 3)});
    EXPECT_EQ(GreedyAimPolicy::FirstBlockHit(view, greedy.ChooseAngle(view)), 0);
    // A weak brick beats a strong one, a trigger beats both.
    view = Field({Brick(1, 8, 9), Brick(5, 8, 1)});
    // The brick with 1 hit point stands at index 1, the one with 9 at index 0.
    EXPECT_EQ(GreedyAimPolicy::FirstBlockHit(view, greedy.ChooseAngle(view)), 1);
    view = Field({Brick(1, 8, 1), Trigger(5, 8)});
    // Both have one hit point here, so the trigger wins by its kind and not by being weak.
    EXPECT_EQ(GreedyAimPolicy::FirstBlockHit(view, greedy.ChooseAngle(view)), 1);
    // An empty field: straight up.
    EXPECT_FLOAT_EQ(greedy.ChooseAngle(Field({})), 0);
}

/// Answers a fixed way per angle (whole tenths of a degree); any other angle goes up, off the top
/// wall and back to the bottom without touching anything.
class TableTracer final : public IShotTracer {
public:
    // Keyed by tenths of a degree, so 10 degrees is 100 and -20 degrees is -200. Whole numbers
    // avoid looking up a float for equality.
    std::map<int, std::vector<ShotContact>> ways;
    void Trace(const AimView&, float degrees, int, ShotTrace& out) override {
        out.Clear();
        // Rounding, not truncating, keeps a product such as 122.9999 from landing on key 122
        // instead of 123.
        const auto it = ways.find(static_cast<int>(std::lround(degrees * 10)));
        if (it != ways.end()) {
            out.contacts = it->second;
        } else {
            // This way is worth 0 to the tracing policy, so angles without an entry lose to an
            // entry that hits something.
            out.contacts = {Wall(), Bottom(2000)};
        }
    }
    // The fields are the kind, the block index, the point of contact and the distance. Contacts
    // with a wall or the bottom carry -1 as their block.
    static ShotContact Hit(int block, float y = -300) {
        return {ShotContact::Kind::Brick, block, {0, y}, 500};
    }
    static ShotContact Pass(int block) { return {ShotContact::Kind::Trigger, block, {0, 0}, 400}; }
    static ShotContact Wall(float y = 0) { return {ShotContact::Kind::Wall, -1, {0, y}, 300}; }
    // The distance tells how long the ball is away, which decides whether more balls of the volley
    // leave before it is back.
    static ShotContact Bottom(float distance) {
        return {ShotContact::Kind::Bottom, -1, {0, -500}, distance};
    }
};

// Value is called directly on made-up contacts, so no tracer runs and each rule of the scoring can
// be seen alone. A volley has 20 balls, and the result is the expected damage divided by that 20.
TEST(AimPolicyTest, TheTracedValueIsTheDamageOfAVolleyPerBall) {
    using T = TableTracer;
    BlockData beam = Trigger(5, 2);
    beam.triggerType = TriggerType::TriggerHorizontal;
    // Brick 0 is strong, brick 1 has as many hit points as a volley has balls, 2 and 3 share
    // the beam trigger's row.
    AimView view =
        Field({Brick(3, 5, 100), Brick(2, 5, 20), Brick(0, 2, 100), Brick(6, 2, 100), beam});
    // That is 1 + 0.95 + 0.9025 = 2.8525 for three touches by one ball.
    const double three = 1 + 0.95 + 0.95 * 0.95;  // later touches count less
    struct Case {
        const char* what;
        std::vector<ShotContact> way;
        double value;
    };
    // Worked through: brick 1 could take 3 touches from each of 20 balls, but has 20 hit points,
    // so 20 / 20 = 1. A ball back after 100 units makes a volley of one, 2.8525 / 20. The beam
    // reaches bricks 2 and 3, one each, giving 2. A way without a bottom contact is multiplied by
    // 1.3. A wall touched at 450, above the top brick's edge at 250, adds 0.5, and that touch also
    // lowers the following hit to 0.95.
    const Case cases[] = {
        {"three touches of a strong brick",
         {T::Hit(0), T::Hit(0), T::Hit(0), T::Bottom(2000)},
         three},
        {"a brick gives at most its hit points",
         {T::Hit(1), T::Hit(1), T::Hit(1), T::Bottom(2000)},
         1},
        {"back before the next ball leaves: a volley of one",
         {T::Hit(0), T::Hit(0), T::Hit(0), T::Bottom(100)},
         three / 20},
        {"a beam trigger passed hits its whole row", {T::Pass(4), T::Bottom(2000)}, 2},
        {"a ball still in play is worth more", {T::Hit(0), T::Wall()}, (1 + 0.3) * 1},
        {"above every brick", {T::Wall(450), T::Hit(0), T::Bottom(2000)}, 0.95 + 0.5},
        {"nothing touched", {T::Wall(), T::Bottom(2000)}, 0},
    };
    for (const Case& c : cases) {
        ShotTrace trace;
        trace.contacts = c.way;
        EXPECT_NEAR(TraceAimPolicy::Value(view, trace), c.value, 1e-9) << c.what;
    }
}

// The policy remembers its last aim and judges it when asked again with a higher roundCount: if
// the field lost nothing, the angle joins Fruitless, in tenths of a degree. The steps below depend
// on this memory, so their order matters.
TEST(AimPolicyTest, TheTracingPolicyFiresTheBestWayAndNeverAFruitlessOneAgain) {
    using T = TableTracer;
    TableTracer tracer;
    // Three touches are worth 2.8525 against 1 for the single touch at -20 degrees, so this way is
    // chosen first.
    tracer.ways[100] = {T::Hit(0), T::Hit(0), T::Hit(0), T::Bottom(2000)};  // 10 degrees
    tracer.ways[-200] = {T::Hit(1), T::Bottom(2000)};                       // -20 degrees
    AimView view = Field({Brick(3, 5, 100), Brick(0, 5, 100)});
    view.tracer = &tracer;
    TraceAimPolicy policy;
    EXPECT_FLOAT_EQ(policy.ChooseAngle(view), 10);
    // Asked again before a round was played (a release that started none): the same aim.
    EXPECT_FLOAT_EQ(policy.ChooseAngle(view), 10);
    // An unchanged field is no proof of a bad shot while roundCount stands still.
    EXPECT_TRUE(policy.Fruitless().empty());
    // The volley took nothing (the trace was wrong): that way is given up for the level ...
    ++view.roundCount;
    // The round count went from 0 to 1 with both bricks still at 100, so key 100 is dropped and
    // the second-best way remains.
    EXPECT_FLOAT_EQ(policy.ChooseAngle(view), -20);
    EXPECT_EQ(policy.Fruitless(), std::set<int>{100});
    // ... even once another shot has changed the field.
    for (int i = 0; i < 2; ++i) {
        ++view.roundCount;
        // Brick 1 goes from 100 to 80 and then 60. The shot at -20 degrees is seen to work and
        // stays allowed.
        view.blocks[1].hp -= 20;
        EXPECT_FLOAT_EQ(policy.ChooseAngle(view), -20);
    }
    EXPECT_EQ(policy.Fruitless(), std::set<int>{100});
    // A new level starts afresh.
    policy.NewLevel();
    view.roundCount = 0;
    EXPECT_FLOAT_EQ(policy.ChooseAngle(view), 10);
    // NewLevel has to forget the last aim as well as the set; otherwise the untouched level could
    // be charged to the old shot.
    EXPECT_TRUE(policy.Fruitless().empty());

    // Without a tracer it looks along the straight line only.
    TraceAimPolicy blind;
    // The view's tracer is left unset, so the choice must still meet the lone brick by the greedy
    // policy's own measure.
    AimView lone = Field({Brick(0, 8, 3)});
    EXPECT_EQ(GreedyAimPolicy::FirstBlockHit(lone, blind.ChooseAngle(lone)), 0);
}

/// The table tracer, copied for each thread that traces.
class SharedTableTracer final : public IShotTracer {
public:
    explicit SharedTableTracer(const TableTracer& table) : _table(table) {}
    void Trace(const AimView& view, float degrees, int bounces, ShotTrace& out) override {
        // Copying costs little here and keeps concurrent traces from sharing any object that Trace
        // might write to.
        TableTracer copy = _table;  // the table is only read; each trace gets its own scratch
        copy.Trace(view, degrees, bounces, out);
    }
    // The clone carries its own copy of the table, so it does not depend on the tracer it was made
    // from staying alive.
    std::unique_ptr<IShotTracer> Clone() const override {
        ++clones;
        return std::make_unique<SharedTableTracer>(*this);
    }
    // One counter serves all instances, clones of clones included. It is atomic because cloning
    // may happen on several threads.
    inline static std::atomic<int> clones{0};

private:
    TableTracer _table;
};

// Two policies, one with a plain tracer and one with a tracer that can be cloned, play the same
// four rounds and must agree on each angle.
TEST(AimPolicyTest, TracesSharedOutAmongThreadsChooseAsOneTracerDoes) {
    using T = TableTracer;
    // Every whole and quarter degree its own value, so that a value filed under the wrong
    // angle changes the choice.
    TableTracer table;
    // The keys run from -790 in steps of 25 tenths, or 2.5 degrees, up to 785. Angles between them
    // take the tracer's default way.
    for (int tenth = -790; tenth <= 790; tenth += 25) {
        // A fixed scramble gives 1 to 13 hits without a random source. For -790 the product is
        // 6256010, which leaves 7 when divided by 13, so 8 hits.
        const int hits = 1 + (std::abs(tenth * 7919) % 13);
        std::vector<ShotContact> way;
        // Even keys hit brick 0 and odd ones brick 1, so the two hit point limits, 100 and 60,
        // both play a part.
        for (int i = 0; i < hits; ++i) way.push_back(T::Hit(tenth % 2 == 0 ? 0 : 1));
        way.push_back(T::Bottom(2000));
        table.ways[tenth] = way;
    }
    SharedTableTracer shared(table);
    AimView view = Field({Brick(3, 5, 100), Brick(0, 5, 60)});
    TraceAimPolicy alone, together;
    // The counter is static and keeps its value between tests run in one process, so it is reset
    // before counting.
    SharedTableTracer::clones = 0;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        // Both copies are taken from the same state and differ in nothing but the tracer.
        AimView one = view, many = view;
        one.tracer = &table;
        many.tracer = &shared;
        EXPECT_FLOAT_EQ(together.ChooseAngle(many), alone.ChooseAngle(one));
        ++view.roundCount;
        // Some hit points go in each round, so the next choice is made on a changed field: brick 0
        // falls to 93, then brick 1 to 53.
        view.blocks[round % 2].hp -= 7;
    }
    // On a single core there is nothing to share out. The library may also report 0 when it does
    // not know the number, and the check is then skipped.
    if (std::thread::hardware_concurrency() > 1) {
        EXPECT_GT(SharedTableTracer::clones.load(), 0);
    }
}

// An exception that leaves a thread's function ends the whole program, so it has to be caught
// there and thrown again in ChooseAngle.
TEST(AimPolicyTest, ATraceThatFailsOnAnotherThreadReachesTheCaller) {
    class FailingTracer final : public IShotTracer {
    public:
        void Trace(const AimView&, float degrees, int, ShotTrace& out) override {
            out.Clear();
            // 33 is exact as a float, so the comparison holds as long as the policy tries whole
            // degrees. All other angles return an empty trace.
            if (degrees == 33) throw std::runtime_error("the field went away");
        }
        std::unique_ptr<IShotTracer> Clone() const override {
            return std::make_unique<FailingTracer>();
        }
    };
    FailingTracer tracer;
    AimView view = Field({Brick(3, 5, 100)});
    view.tracer = &tracer;
    TraceAimPolicy policy;
    EXPECT_THROW(policy.ChooseAngle(view), std::runtime_error);
}

// Run must not return before the parts are done, because the vectors below are read straight
// afterwards without a lock.
TEST(WorkerPoolTest, RunsEveryPartOnceOnThreadsKeptBetweenRuns) {
    WorkerPool pool;
    const auto caller = std::this_thread::get_id();
    // Growing, shrinking and single runs: each part exactly once, part 0 on the caller and the
    // others off it, threads started only as a run needs more.
    for (size_t parts : {3u, 5u, 2u, 1u, 5u, 4u}) {
        SCOPED_TRACE(parts);
        // Each part writes its own element, so the threads need no lock between them.
        std::vector<int> runs(parts, 0);
        std::vector<std::thread::id> where(parts);
        pool.Run(parts, [&](size_t part) {
            ++runs[part];
            where[part] = std::this_thread::get_id();
        });
        EXPECT_EQ(runs, std::vector<int>(parts, 1));
        EXPECT_EQ(where[0], caller);
        for (size_t part = 1; part < parts; ++part) EXPECT_NE(where[part], caller);
    }
    // The largest run has five parts and the caller takes one, so four threads are enough. The
    // second run of five reuses them.
    EXPECT_EQ(pool.Threads(), 4u);
}

// Which exception comes out depends on the part's number, not on which thread failed first, so the
// result is the same on each run.
TEST(WorkerPoolTest, TheLowestFailingPartReachesTheCallerAfterAllFinished) {
    WorkerPool pool;
    std::atomic<int> finished{0};
    const auto job = [&](size_t part) {
        // Parts 2 and 3 throw while 0 and 1 count themselves, hence the 2 expected in finished.
        if (part == 2 || part == 3) throw std::runtime_error("part " + std::to_string(part));
        ++finished;
    };
    try {
        pool.Run(4, job);
        ADD_FAILURE() << "no failure reached the caller";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "part 2");
    }
    EXPECT_EQ(finished.load(), 2);
    // The caller's own part fails too: it is the lowest.
    try {
        // All three parts throw. Catching out_of_range also shows that the exception keeps its own
        // type on the way.
        pool.Run(3, [](size_t part) { throw std::out_of_range(std::to_string(part)); });
        ADD_FAILURE() << "no failure reached the caller";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(), "0");
    }
    // And the pool still serves.
    std::atomic<int> parts{0};
    // Threads whose last job threw must still be there to take new parts.
    pool.Run(4, [&](size_t) { ++parts; });
    EXPECT_EQ(parts.load(), 4);
}

// The position in the sorted list is the fraction times (n - 1). For 10, 10, 10, 40 the 90th
// percentile lies at 2.7, so 10 + 0.7 * 30 = 31. An empty list gives zeros.
TEST(BalanceTest, PercentilesInterpolateBetweenTheSortedValues) {
    struct Case {
        std::vector<double> values;
        double p10, median, p90;
    };
    const Case cases[] = {
        {{}, 0, 0, 0},
        {{7}, 7, 7, 7},
        {{4, 2}, 2.2, 3, 3.8},
        {{5, 1, 3, 2, 4}, 1.4, 3, 4.6},
        {{10, 10, 10, 40}, 10, 10, 31},
    };
    for (const Case& c : cases) {
        const Percentiles p = PercentilesOf(c.values);
        EXPECT_NEAR(p.p10, c.p10, 1e-9) << c.values.size();
        EXPECT_NEAR(p.median, c.median, 1e-9) << c.values.size();
        EXPECT_NEAR(p.p90, c.p90, 1e-9) << c.values.size();
    }
}

TEST(BalanceTest, LevelsAreSummedUpInOrderWithoutTheirFailedRuns) {
    // Score and seconds follow from the rounds, so expected figures can be worked out from one
    // number. A failed run gets them too, which would show if it slipped into the figures.
    const auto run = [](int level, int seed, int rounds, bool finished = true) {
        BalanceRun r;
        r.level = level;
        r.seed = seed;
        r.finished = finished;
        r.rounds = rounds;
        r.score = rounds * 10;
        r.stars = 3;
        r.seconds = rounds * 2.5;
        if (!finished) r.error = "level did not finish";
        return r;
    };
    const std::vector<BalanceRun> runs{run(9, 1, 4),          run(2, 1, 6), run(9, 2, 8),
                                       run(2, 2, 500, false), run(2, 3, 2), run(5, 1, 9, false)};
    // The runs come in mixed order and the levels must come out sorted. Level 2 has finished runs
    // of 6 and 2 rounds: the median is 4, the maximum 6 and not 500, and the median time (15 + 5)
    // / 2 = 10. The failed run still counts in runs.
    const auto levels = SummariseBalance(runs);
    ASSERT_EQ(levels.size(), 3u);
    EXPECT_EQ(levels[0].level, 2);
    EXPECT_EQ(levels[0].runs, 3);
    EXPECT_EQ(levels[0].failed, 1);
    EXPECT_DOUBLE_EQ(levels[0].rounds.median, 4);
    EXPECT_EQ(levels[0].maxRounds, 6);
    EXPECT_DOUBLE_EQ(levels[0].seconds.median, 10);
    EXPECT_TRUE(levels[0].HasFigures());
    EXPECT_EQ(levels[1].level, 5);  // no run finished it
    EXPECT_FALSE(levels[1].HasFigures());
    EXPECT_EQ(levels[2].level, 9);
    EXPECT_EQ(levels[2].failed, 0);
    EXPECT_DOUBLE_EQ(levels[2].score.median, 60);

    // The report: the failed run keeps its reason, the chart is a picture.
    const auto dir =
        std::filesystem::temp_directory_path() / ("bvb-balance-test-" + std::to_string(::getpid()));
    std::string error;
    ASSERT_TRUE(WriteBalanceReport(dir, runs, "Levels 2–9", error)) << error;
    std::ifstream csv(dir / "runs.csv");
    std::string text((std::istreambuf_iterator<char>(csv)), std::istreambuf_iterator<char>());
    // In order: level, seed, finished flag, rounds, score, stars, seconds with two decimals, and
    // the error text.
    EXPECT_NE(text.find("2,2,0,500,5000,3,1250.00,level did not finish\n"), std::string::npos)
        << text;
    // A level without a finished run has no figures, rather than zeros.
    std::ifstream perLevel(dir / "levels.csv");
    const std::string levelsCsv((std::istreambuf_iterator<char>(perLevel)),
                                std::istreambuf_iterator<char>());
    // The leading line break ties the match to the start of a row, so a level ending in 5 could
    // not match by accident.
    EXPECT_NE(levelsCsv.find("\n5,1,1,,,,,,,,,,,,,\n"), std::string::npos) << levelsCsv;
    auto chart = Engine::Texture2D::LoadPng(dir / "rounds.png", error);
    ASSERT_TRUE(chart) << error;
    EXPECT_EQ(chart->width(), 1200);
    EXPECT_EQ(chart->GetPixel(5, 5), Engine::Color::white());
    std::filesystem::remove_all(dir);
}

// Each listed name must build a policy that reports the same name, which keeps the list and the
// factory in step. An unknown name yields null, not a default policy.
TEST(AimPolicyTest, PoliciesByName) {
    EXPECT_EQ(AimPolicyNames().front(), "trace");
    for (const auto& name : AimPolicyNames()) {
        auto p = MakeAimPolicy(name, 1);
        ASSERT_NE(p, nullptr) << name;
        EXPECT_EQ(p->Name(), name);
    }
    EXPECT_EQ(MakeAimPolicy("best", 1), nullptr);
}

TEST(SimLinesTest, EveryLineIsOneJsonObjectWithItsEvent) {
    std::vector<std::string> lines;
    // The text is copied at once, since a string_view need not stay valid after the callback
    // returns.
    SimLinePrinter printer([&](std::string_view l) { lines.emplace_back(l); });
    printer.LevelCreated(1, 101, false, 12, 3, 4);
    printer.RoundStart(1, 1, 12.34f);
    printer.BlockDead(1, 1);
    printer.RoundEnd(1, 1, 3);
    printer.LevelFinished(1, 60, 2, 1, false);
    printer.Error("stuck");
    printer.Summary(1, 1, 12.3456789, 0.5);
    ASSERT_EQ(lines.size(), 7u);
    for (const auto& l : lines) EXPECT_EQ(l.find('\n'), std::string::npos);

    auto j = [&](size_t i) { return nlohmann::json::parse(lines[i]); };
    // Compared as text because parsing would lose the order of the keys, which is part of what is
    // promised here.
    EXPECT_EQ(
        lines[0],
        R"({"event":"level_created","level":1,"cfg_id":101,"special":false,"bricks":12,"star_bar":3,"star_bar_full":4})");
    EXPECT_EQ(j(1)["event"], "round_start");
    // Angles are rounded to one decimal, so 12.34 is written as 12.3; the seconds below get three,
    // so 12.3456789 becomes 12.346.
    EXPECT_DOUBLE_EQ(j(1)["angle"].get<double>(), 12.3);
    EXPECT_EQ(j(2)["event"], "block_dead");
    EXPECT_EQ(j(3)["broken"], 3);
    EXPECT_EQ(lines[4], R"({"event":"level_finished","level":1,"score":60,"stars":2,"rounds":1,)"
                        R"("special":false})");
    EXPECT_EQ(j(5)["message"], "stuck");
    EXPECT_EQ(j(6)["event"], "summary");
    EXPECT_DOUBLE_EQ(j(6)["sim_seconds"].get<double>(), 12.346);
    EXPECT_EQ(printer.RoundsSeen(), 1);
    EXPECT_EQ(printer.LevelsFinished(), 1);
}

class GameStartTest : public CfgTests::CfgTest {
protected:
    // The tables must exist before Start, and data_ comes from UsePlainSaves, so the order of
    // these calls matters. The rows and columns set here, 9 and 7, are the bounds the layout tests
    // rely on.
    void SetUp() override {
        CfgTest::SetUp();
        UseGameSystemManagers();
        WriteTable("ItemCfg", R"({"_id": 3001, "_initCount": 0}, {"_id": 3002, "_initCount": 0})");
        WriteTable("BallSkinCfg", R"({"_id": 11, "_prefab": "a"})");
        WriteTable("GlobalCfg", R"({"_id": "level_row", "_intValue": 9},
                                   {"_id": "level_column", "_intValue": 7},
                                   {"_id": "max_treasure_level", "_intValue": 3})");
        WriteTable("TreasureCfg", R"({"_id": 1, "_day": 1, "_hP": [5, 6, 7]})");
        data_ = UsePlainSaves();
        Start();
    }
    // Takes things down in reverse: the systems end while the runtime still exists, then the
    // runtime goes, then the base cleans up. The null check covers a manager that is not there.
    void TearDown() override {
        if (auto* gm = Marrowby::GameManager::Instance()) gm->UnInitializeSystems();
        runtime_.reset();
        CfgTest::TearDown();
    }
    std::filesystem::path WriteLayout(const std::string& text) {
        auto file = data_ / "layout.json";
        std::filesystem::create_directories(data_);
        // The temporary stream is closed at the end of this statement, so the text is on disk
        // before the path is handed back.
        std::ofstream(file) << text;
        return file;
    }

    std::unique_ptr<Engine::Runtime> runtime_ =
        std::make_unique<Engine::Runtime>(std::make_shared<Engine::ManualClock>());
    std::filesystem::path data_;
};

TEST_F(GameStartTest, TheGameSystemsStartInTheirOrderOnce) {
    ASSERT_TRUE(StartGameSystems());
    auto* gm = Marrowby::GameManager::Instance();
    EXPECT_TRUE(gm->IsSystemsInitialized());
    const auto systems = gm->Systems();
    ASSERT_EQ(systems.size(), 4u);
    // The cast picks the IGameSystem part of the object, whose address can differ from that of the
    // object itself.
    EXPECT_EQ(systems[0].get(), static_cast<Marrowby::IGameSystem*>(Game::GameSystem::Instance()));
    EXPECT_EQ(systems[1].get(), static_cast<Marrowby::IGameSystem*>(BVBSystem::Instance()));
    EXPECT_EQ(systems[2].get(),
              static_cast<Marrowby::IGameSystem*>(Game::Puzzle::PuzzleSystem::Instance()));
    EXPECT_EQ(systems[3].get(), static_cast<Marrowby::IGameSystem*>(Game::ExtSystem::Instance()));
    for (const auto& s : systems) EXPECT_TRUE(s->IsInitialized());

    SetStartLevel(12);
    EXPECT_EQ(Game::GameSystem::Instance()->Level(), 12);
    // Levels start at 1, so a lower wish is raised to it.
    SetStartLevel(-3);
    EXPECT_EQ(Game::GameSystem::Instance()->Level(), 1);
}

TEST_F(GameStartTest, ALayoutFileBecomesTheSavedLevelInPlay) {
    ASSERT_TRUE(StartGameSystems());
    const auto file = WriteLayout(
        R"({"level":[{"positions":[{"x":1,"y":1}],"maxHp":3},
                     {"positions":[{"x":7,"y":9}],"blockType":1,"triggerType":2}]})");
    // Positions in the file count from 1 and in the game from 0, so (1, 1) becomes (0, 0). The
    // brick is the one target; the trigger does not count towards totalTargetCount.
    const GameLevel level = ReadLayoutFile(file);
    EXPECT_FALSE(level.isSpecial);
    ASSERT_EQ(level.blocks.size(), 2u);
    EXPECT_EQ(level.blocks[0].positions[0], (Vector2Int{0, 0}));
    EXPECT_EQ(level.blocks[0].hp, 3);
    EXPECT_EQ(level.totalTargetCount, 1);

    UseLayoutAsNextLevel(level);
    ASSERT_NE(BVBSystem::Instance()->CurrentLevel(), nullptr);
    EXPECT_EQ(*BVBSystem::Instance()->CurrentLevel(), level);
}

// Each text breaks one rule, and reading must throw before a level comes out of it. The game
// systems are not started, as the tables from SetUp are enough for the bounds.
TEST_F(GameStartTest, UnusableLayoutFilesAreRefused) {
    EXPECT_THROW(ReadLayoutFile(data_ / "missing.json"), std::runtime_error);
    const char* bad[] = {
        "not json",
        R"({"level":[]})",                                             // no bricks
        R"({"level":[{"positions":[{"x":1,"y":1}],"blockType":1}]})",  // triggers only
        R"({"level":[{"positions":[{"x":8,"y":1}],"maxHp":1}]})",      // column 8 of 7
        R"({"level":[{"positions":[{"x":1,"y":0}],"maxHp":1}]})",      // row 0
        R"({"level":[{"positions":[],"maxHp":1}]})",                   // no cell
        R"({"level":[{"positions":[{"x":"a","y":1}],"maxHp":1}]})",    // wrong kind
    };
    for (const char* text : bad) EXPECT_ANY_THROW(ReadLayoutFile(WriteLayout(text))) << text;
}

}  // namespace
