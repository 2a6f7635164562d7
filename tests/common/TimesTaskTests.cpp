/*
 * Drives a job scheduler with a static queue on a clock that moves only when a test steps it. A
 * test adds jobs with a delay, an interval and a run limit, then mixes ticks with clock steps and
 * compares what the jobs recorded with worked-out times. A tick runs the due jobs in turn and
 * waits for each, so one suspended job holds up the rest. The queue and the container outlive a
 * test, so the fixture resets both before and after it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/IocContainer.h"
#include "common/Logging.h"
#include "common/TimesTaskManager.h"
#include "platform/PlayerLoop.h"
#include "platform/Runtime.h"
#include "platform/Task.h"
#include "platform/Time.h"
#include "support/TestSupport.h"

using namespace Tessik::Common;
using Engine::LogType;
using Engine::Task;

namespace {

constexpr double kTick = 0.02;

class TimesTaskTest : public TestSupport::QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        TimesTaskManager::Reset();
        IocContainer::SetContainer(std::make_shared<DiContainerAdapter>());
        IocContainer::Build();
        IocContainer::Register<ILogger, EngineLogger>(std::nullopt, LifeStyle::Transient);
    }
    void TearDown() override {
        TimesTaskManager::Reset();
        IocContainer::SetContainer(nullptr);
        QuietLogTest::TearDown();
    }

    double Now() const { return Engine::Time::realtimeSinceStartup(); }

    /// Ticks the service, then advances one frame of `dt`, until `seconds` have passed.
    void Run(double seconds, double dt = kTick) {
        // Rounds instead of truncating, because 0.02 has no exact binary form and a quotient just
        // under a whole number would lose a frame. Run(46) gives 2300 frames.
        const int frames = static_cast<int>(std::lround(seconds / dt));
        for (int i = 0; i < frames; ++i) {
            // Ticking before stepping lets a job due now run at the current time, so Run(kTick) is
            // one tick at the present moment. A job due exactly at the end of the span waits for
            // the next call.
            TimesTaskManager::Tick().Forget();
            rt.Step(dt);
        }
    }

    /// A job that records the real time of each run into `times`.
    static Task<void> Record(std::shared_ptr<std::vector<double>> times) {
        times->push_back(Engine::Time::realtimeSinceStartup());
        co_return;
    }

    Engine::Runtime rt{std::make_shared<Engine::ManualClock>()};
};

// The tolerance is one and a half frames, 0.03 s: a run can come one frame late, and the clock is
// a sum of rounded steps.
void ExpectTimes(const std::vector<double>& actual, const std::vector<double>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_NEAR(actual[i], expected[i], kTick * 1.5) << "run " << i;
}

TEST_F(TimesTaskTest, RepeatsWithoutEndFromTheFirstTick) {
    auto times = std::make_shared<std::vector<double>>();
    // Delay and interval are in milliseconds, and a run limit of 0 means no limit. In 46 s the job
    // runs at 0, 15, 30 and 45; the next would be at 60, so it stays queued.
    TimesTaskManager::AddTask(0, 15000, 0, Record, times);
    Run(46);
    ExpectTimes(*times, {0, 15, 30, 45});
    EXPECT_EQ(TimesTaskManager::TaskCount(), 1u);
}

TEST_F(TimesTaskTest, RunCountsAndLeavingTheQueue) {
    struct Case {
        const char* name;
        int delay, interval, maxTimes;
        std::vector<double> expected;
        size_t queuedAfter;
    };
    // An interval of 0 cuts a limit of 7 down to one run, at 0.5 s. Limit 3 with interval 1000
    // runs at 0, 1 and 2, after which the job leaves the queue.
    const std::vector<Case> cases = {
        {"once after the delay", 2000, 2000, 1, {2}, 0},
        {"interval 0 forces one run", 500, 0, 7, {0.5}, 0},
        {"three runs", 0, 1000, 3, {0, 1, 2}, 0},
    };
    for (const auto& c : cases) {
        TimesTaskManager::Reset();
        // The clock isn't rewound between cases: each one advances it by 6 s, so the second starts
        // at about 6 and its run is recorded near 6.5. Subtracting start makes that 0.5.
        const double start = Now();
        auto times = std::make_shared<std::vector<double>>();
        TimesTaskManager::AddTask(c.delay, c.interval, c.maxTimes, Record, times);
        Run(6);
        for (auto& t : *times) t -= start;
        SCOPED_TRACE(c.name);
        ExpectTimes(*times, c.expected);
        EXPECT_EQ(TimesTaskManager::TaskCount(), c.queuedAfter);
    }
}

TEST_F(TimesTaskTest, JobDefinition) {
    TimesTask<> once(500, 0, 7, [] { return Task<void>(); });
    EXPECT_EQ(once.MaxTimes(), 1);
    EXPECT_EQ(once.NextTime(), once.StartTime());
    EXPECT_EQ(once.StartTime() - TimesTaskAbstract::Now(), std::chrono::milliseconds(500));
    TimesTask<> a(0, 10, 0, [] { return Task<void>(); });
    TimesTask<> b(0, 10, 0, [] { return Task<void>(); });
    EXPECT_FALSE(a.Id() == b.Id());
    EXPECT_THROW(TimesTask<>(0, 0, 0, nullptr), std::invalid_argument);
}

TEST_F(TimesTaskTest, ArgumentsAreCapturedAtCreation) {
    auto sum = std::make_shared<std::string>();
    std::string word = "a";
    // The job holds its own copy of word, so the change made before the first tick doesn't reach
    // it. The copy of sum is a pointer to the same string, which is how the result gets out.
    TimesTaskManager::AddTask(
        0, 0, 1,
        [](std::shared_ptr<std::string> out, std::string w, int n, char c) -> Task<void> {
            *out = w + std::to_string(n) + c;
            co_return;
        },
        sum, word, 2, 'c');
    word = "changed";
    Run(kTick);
    EXPECT_EQ(*sum, "a2c");
}

TEST_F(TimesTaskTest, MissingFunctionIsLoggedAndRaised) {
    std::function<Task<void>()> none;
    try {
        TimesTaskManager::AddTask(0, 0, 1, none);
        FAIL() << "no error raised";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "The parameter func cannot be null.");
    }
    EXPECT_EQ(log.Messages(LogType::Error),
              (std::vector<std::string>{"[TimesTaskManager] The parameter func cannot be null."}));
    EXPECT_EQ(TimesTaskManager::TaskCount(), 0u);
}

TEST_F(TimesTaskTest, ALongJobHoldsBackTheJobsBehindIt) {
    auto times = std::make_shared<std::vector<double>>();
    auto slowDone = std::make_shared<double>(-1);
    TimesTaskManager::AddTask(
        0, 0, 1,
        [](std::shared_ptr<double> done) -> Task<void> {
            auto wait = Engine::Delay(3.0);
            co_await wait;
            *done = Engine::Time::realtimeSinceStartup();
        },
        slowDone);
    TimesTaskManager::AddTask(0, 0, 1, Record, times);

    auto first = TimesTaskManager::Tick();
    EXPECT_FALSE(first.IsCompleted());
    EXPECT_TRUE(times->empty());
    // Ticks asked for meanwhile do nothing.
    Run(2.5);
    EXPECT_TRUE(times->empty());
    // Passes 3.0 s. Once the delay ends, the waiting tick resumes and goes on to the second job.
    Run(1);
    EXPECT_TRUE(first.IsCompleted());
    ASSERT_EQ(times->size(), 1u);
    EXPECT_NEAR(*slowDone, 3.0, kTick * 1.5);
    EXPECT_DOUBLE_EQ((*times)[0], *slowDone);  // right after the slow job, in the same tick
    EXPECT_EQ(TimesTaskManager::TaskCount(), 0u);
}

TEST_F(TimesTaskTest, ATickDuringATickDoesNothing) {
    auto gate = std::make_shared<Engine::TaskCompletionSource<>>();
    auto runs = std::make_shared<int>(0);
    TimesTaskManager::AddTask(
        0, 1, 0,
        [](std::shared_ptr<Engine::TaskCompletionSource<>> g, std::shared_ptr<int> n) {
            ++*n;
            return g->GetTask();
        },
        gate, runs);
    auto first = TimesTaskManager::Tick();
    // Puts the clock far past the 1 ms interval, so it is the unfinished first tick that holds the
    // second one back, not the schedule.
    rt.Step(1.0);
    auto second = TimesTaskManager::Tick();
    EXPECT_TRUE(second.IsCompleted());
    EXPECT_EQ(*runs, 1);
    gate->TrySetResult();
    EXPECT_TRUE(first.IsCompleted());
    // The gate stays set, so this run completes at once. No time has passed since the first run
    // ended, so the interval isn't counted from that end.
    TimesTaskManager::Tick().Result();
    EXPECT_EQ(*runs, 2);
}

TEST_F(TimesTaskTest, RemoveBeforeTheFirstRunPreventsEveryRun) {
    auto times = std::make_shared<std::vector<double>>();
    auto kept = std::make_shared<std::vector<double>>();
    auto id = TimesTaskManager::AddTask(1000, 1000, 0, Record, times);
    TimesTaskManager::AddTask(1000, 1000, 0, Record, kept);
    // Only marks the job; a later tick drops it.
    TimesTaskManager::Remove(id);
    EXPECT_EQ(log.Messages(LogType::Log),
              (std::vector<std::string>{"[TimesTaskManager] Remove task, id:" + id.ToString()}));
    Run(5);
    EXPECT_TRUE(times->empty());
    // Runs at 1, 2, 3 and 4. The last tick is at about 4.98 s, so the run due at 5 does not
    // happen.
    EXPECT_EQ(kept->size(), 4u);
    EXPECT_EQ(TimesTaskManager::TaskCount(), 1u);
}

TEST_F(TimesTaskTest, RemoveDuringARunStopsTheNextOnes) {
    auto runs = std::make_shared<int>(0);
    // Arguments are copied when the job is created, before its id is known. Sharing a pointer lets
    // the job read the id that is filled in after AddTask returns.
    auto id = std::make_shared<Engine::Guid>();
    *id = TimesTaskManager::AddTask(
        0, 100, 0,
        [](std::shared_ptr<int> n, std::shared_ptr<Engine::Guid> self) -> Task<void> {
            // The run in progress finishes; the later ones are cancelled. Unremoved, the job would
            // run about 20 times in 2 s.
            if (++*n == 2) TimesTaskManager::Remove(*self);
            co_return;
        },
        runs, id);
    Run(2);
    EXPECT_EQ(*runs, 2);
    EXPECT_EQ(TimesTaskManager::TaskCount(), 0u);
}

TEST_F(TimesTaskTest, PauseAndResume) {
    auto times = std::make_shared<std::vector<double>>();
    auto job = std::make_shared<TimesTask<std::shared_ptr<std::vector<double>>>>(0, 1000, 0, Record,
                                                                                 times);
    TimesTaskManager::Enqueue(job);
    Run(1.5);  // runs at 0 and 1
    job->Pause();
    Run(2);         // to 3.5: nothing
    job->Resume();  // next run one interval later: 4.5
    Run(1.5);
    // The runs due at 2 and 3 are skipped, not made up after Resume.
    ExpectTimes(*times, {0, 1, 4.5});
    EXPECT_FALSE(job->IsPausing());
    EXPECT_EQ(job->CurrentTimes(), 3);
}

TEST_F(TimesTaskTest, AFailingJobKeepsItsScheduleAndOthersStillRun) {
    auto thrown = std::make_shared<int>(0);
    auto failed = std::make_shared<int>(0);
    auto times = std::make_shared<std::vector<double>>();
    // A plain function, not a coroutine: the exception leaves the call itself before any task
    // exists. The next job fails the other way, by returning a task that holds the exception.
    TimesTaskManager::AddTask(
        0, 1000, 0,
        [](std::shared_ptr<int> n) -> Task<void> {
            ++*n;
            throw std::runtime_error("boom");
        },
        thrown);
    TimesTaskManager::AddTask(
        0, 1000, 0,
        [](std::shared_ptr<int> n) -> Task<void> {
            ++*n;
            return Task<void>::FromException(std::make_exception_ptr(std::runtime_error("bad")));
        },
        failed);
    TimesTaskManager::AddTask(0, 1000, 0, Record, times);
    Run(2.5);
    EXPECT_EQ(*thrown, 3);
    EXPECT_EQ(*failed, 3);
    EXPECT_EQ(times->size(), 3u);
    // Two failing jobs, each run at 0, 1 and 2, give six messages; three of them carry the text of
    // the thrown exception.
    EXPECT_EQ(log.Count(LogType::Error, "[TimesTaskManager] Times task failed, id:"), 6);
    EXPECT_EQ(log.Count(LogType::Error, "boom"), 3);
    EXPECT_EQ(TimesTaskManager::TaskCount(), 3u);
}

TEST_F(TimesTaskTest, JobsAddedDuringATickRunInThatTick) {
    auto times = std::make_shared<std::vector<double>>();
    TimesTaskManager::AddTask(
        0, 0, 1,
        [](std::shared_ptr<std::vector<double>> t) -> Task<void> {
            TimesTaskManager::AddTask(0, 0, 1, Record, t);
            co_return;
        },
        times);
    // A single tick, so the recorded run can only come from the pass that was under way when the
    // job was added.
    TimesTaskManager::Tick().Result();
    EXPECT_EQ(times->size(), 1u);
}

TEST_F(TimesTaskTest, AddFromManyThreads) {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 200;
    auto runs = std::make_shared<std::atomic<int>>(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([runs] {
            for (int i = 0; i < kPerThread; ++i) {
                auto id = TimesTaskManager::AddTask(
                    0, 0, 1,
                    [](std::shared_ptr<std::atomic<int>> n) -> Task<void> {
                        ++*n;
                        co_return;
                    },
                    runs);
                // Takes out i = 0, 10, ... 190: 20 of each 200, or 160 of 1600, leaving 1440 runs.
                // The formula below holds while kPerThread is a multiple of 10.
                if (i % 10 == 0) TimesTaskManager::Remove(id);
            }
        });
    }
    for (auto& th : threads) th.join();
    // Removed jobs still count until a tick drops them.
    EXPECT_EQ(TimesTaskManager::TaskCount(), static_cast<size_t>(kThreads * kPerThread));
    TimesTaskManager::Tick().Result();
    EXPECT_EQ(runs->load(), kThreads * kPerThread * 9 / 10);
    EXPECT_EQ(TimesTaskManager::TaskCount(), 0u);
}

TEST_F(TimesTaskTest, TearingDownTheEngineMidTickLeavesTheServiceUsable) {
    auto runs = std::make_shared<int>(0);
    TimesTaskManager::AddTask(
        0, 1000, 0,
        [](std::shared_ptr<int> n) -> Task<void> {
            ++*n;
            auto wait = Engine::Delay(10.0);
            co_await wait;
        },
        runs);
    TimesTaskManager::Tick().Forget();
    EXPECT_EQ(*runs, 1);
    rt.loop().Clear();  // destroys the suspended job and the tick awaiting it
    EXPECT_EQ(TimesTaskManager::TaskCount(), 1u);
    rt.Step(1.0);
    // Runs the job only if destroying the first tick also ended its hold on the service; otherwise
    // this call would do nothing, like a tick during a tick.
    TimesTaskManager::Tick().Forget();
    EXPECT_EQ(*runs, 2);
}

}  // namespace

TEST_F(TimesTaskTest, HasDueWorkOnlyWhenATickWouldDoSomething) {
    EXPECT_FALSE(TimesTaskManager::HasDueWork()) << "no jobs";
    auto times = std::make_shared<std::vector<double>>();
    auto job = std::make_shared<TimesTask<std::shared_ptr<std::vector<double>>>>(500, 1000, 2,
                                                                                 Record, times);
    TimesTaskManager::Enqueue(job);
    EXPECT_FALSE(TimesTaskManager::HasDueWork()) << "its delay has not passed";
    rt.Step(0.5);
    EXPECT_TRUE(TimesTaskManager::HasDueWork());
    job->Pause();
    EXPECT_FALSE(TimesTaskManager::HasDueWork()) << "paused";
    job->Resume();  // due again one interval later
    EXPECT_FALSE(TimesTaskManager::HasDueWork());
    // Resumed at 0.5, the job is due at 1.5. The ticks reach about 1.58, short of the next run at
    // 2.5.
    Run(1.1);  // runs at 1.5
    EXPECT_EQ(times->size(), 1u);
    EXPECT_FALSE(TimesTaskManager::HasDueWork()) << "just ran";
    TimesTaskManager::Remove(job->Id());
    EXPECT_TRUE(TimesTaskManager::HasDueWork()) << "a marked job waits to be dropped";
    Run(kTick);
    EXPECT_FALSE(TimesTaskManager::HasDueWork());
    EXPECT_EQ(TimesTaskManager::TaskCount(), 0u);
}
