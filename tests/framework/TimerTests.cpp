/*
 * Checks timers at three levels: TimerInfo fed with hand-picked time steps, channels driven by
 * engine frames, and the manager with the host object that carries its channels. Scheduling
 * through TimerManager puts a TimerInfo into a named channel, whose routine passes each frame's
 * real time to it until no timer is left. A ManualClock drives the runtime, so time moves by the
 * amounts given to rt.Step and results can be compared exactly. The rule behind most expected
 * numbers is that accumulated time must exceed a delay or interval, not merely reach it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/Timers/Timer.h"
#include "framework/Timers/TimerInfo.h"
#include "framework/Timers/TimerManager.h"
#include "platform/Debug.h"
#include "platform/GameObject.h"
#include "platform/Runtime.h"
#include "platform/SceneManager.h"
#include "platform/Task.h"
#include "platform/Time.h"

using namespace OFramework::Timers;
using namespace std::chrono_literals;

namespace {

// Frames of 1/64 s keep every sum of frame times exact in float.
constexpr double kFrame = 1.0 / 64.0;

// Real time, not scaled game time. It advances with rt.Step because the runtimes here are built on
// a ManualClock.
double Now() {
    return Engine::Time::realtimeSinceStartup();
}

// ---------------------------------------------------------------- TimerInfo arithmetic

struct InfoCase {
    const char* name;
    // A negative interval selects a per-frame timer, which reports seconds instead of a number of
    // periods.
    float interval;
    // A negative delay means there is no delay phase at all. Zero still means one, and the first
    // tick with any time in it ends that phase.
    float delay;
    // -1 runs without limit, while 0 is finished from the start.
    int count;
    std::vector<float> dts;
    std::vector<double> calls;  // callback arguments, in order
    // Time left in the timer after the last step. It goes negative when the number of periods was
    // rounded up.
    float remainder;
    bool finished;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const InfoCase& c, std::ostream* os) {
    *os << c.name;
}

class TimerInfoArithmetic : public ::testing::TestWithParam<InfoCase> {};

// Feeds the steps of one case to a bare TimerInfo, with no channel or engine involved. Both
// callback kinds write into one list of doubles, so count and per-frame timers share the same
// checks.
TEST_P(TimerInfoArithmetic, FiresAndKeepsRemainder) {
    const InfoCase& c = GetParam();
    std::vector<double> calls;
    // As the channel builds them: per-frame timers have no count callback.
    const bool perFrame = c.interval < 0;
    std::function<void(int)> onCount = [&](int n) { calls.push_back(n); };
    std::function<void(float)> onFrame = [&](float s) { calls.push_back(s); };
    TimerInfo info(c.interval, c.delay, c.count, perFrame ? nullptr : onCount,
                   perFrame ? onFrame : nullptr);
    for (float dt : c.dts) info.Invoke(dt);
    // Stops here on a size mismatch, because the loop below indexes both lists together.
    ASSERT_EQ(calls.size(), c.calls.size());
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_NEAR(calls[i], c.calls[i], 1e-5) << i;
    EXPECT_NEAR(info.DeltaTime(), c.remainder, 1e-4);
    EXPECT_EQ(info.IsDisposed(), c.finished);
}

// Periods are accumulated time divided by interval, rounded half to even: 2.5 gives 2 and keeps
// 0.5, 3.5 gives 4 and keeps -0.5. The result is capped by the remaining count (5.0 with count 3
// gives 3, leaving 2.0) and by INT_MAX, where 1 - 2147483647e-10 leaves 0.78525. The end of a
// delay fires exactly once, whatever the excess: 2.0 past a delay of 0.5 reports 1 and keeps 1.5.
// For per-frame timers that tick uses up one count silently and its excess joins the next report,
// so 0.1 then 0.2 reports 0.3.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimerInfoArithmetic,
    ::testing::Values(
        InfoCase{"HitchKeepsPositiveRemainder", 1, -1, -1, {2.4f}, {2}, 0.4f, false},
        InfoCase{"HitchRoundsUpToNegativeRemainder", 1, -1, -1, {1.6f}, {2}, -0.4f, false},
        InfoCase{"NegativeRemainderDelaysNextFiring",
                 1,
                 -1,
                 -1,
                 {1.6f, 1.3f, 0.2f},
                 {2, 1},
                 0.1f,
                 false},
        InfoCase{"ExactlyOnePeriodWaits", 1, -1, -1, {1.0f}, {}, 1.0f, false},
        InfoCase{"HalfRoundsDownToEven", 1, -1, -1, {2.5f}, {2}, 0.5f, false},
        InfoCase{"HalfRoundsUpToEven", 1, -1, -1, {3.5f}, {4}, -0.5f, false},
        InfoCase{"BelowHalfRoundsDown", 2, -1, -1, {2.8f}, {1}, 0.8f, false},
        InfoCase{"CountCapsFirings", 1, -1, 3, {5.0f}, {3}, 2.0f, true},
        InfoCase{"DelayThenPeriods", 1, 0.5f, 3, {0.5f, 0.25f, 1.0f, 1.0f}, {1, 1, 1}, 0.25f, true},
        InfoCase{"DelayCarriesExcessIntoFirstPeriod", 1, 0.5f, -1, {2.0f}, {1}, 1.5f, false},
        InfoCase{"ZeroDelayFiresOnFirstTime", 1, 0, -1, {0.25f}, {1}, 0.25f, false},
        InfoCase{"ZeroCountNeverFires", 1, 0, 0, {5.0f}, {}, 0.0f, true},
        InfoCase{"ZeroIntervalFiresOncePerTick", 0, -1, -1, {0.3f, 0.3f}, {1, 1}, 0.0f, false},
        InfoCase{"ZeroIntervalWaitsForTime", 0, -1, -1, {0.0f}, {}, 0.0f, false},
        InfoCase{
            "TinyIntervalStaysInRange", 1e-10f, -1, -1, {1.0f}, {double(INT_MAX)}, 0.78525f, false},
        InfoCase{"FrameTimerDelayTickCallsNothing",
                 -1,
                 0,
                 3,
                 {0.1f, 0.2f, 0.05f, 0.5f},
                 {0.3f, 0.05f},
                 0.0f,
                 true},
        InfoCase{"FrameTimerAfterDelay", -1, 0.5f, -1, {0.25f, 0.5f, 0.1f}, {0.35f}, 0.0f, false},
        InfoCase{"FrameTimerCountOneEndsWithDelay", -1, 0, 1, {0.1f, 0.1f}, {}, 0.1f, true}),
    [](const ::testing::TestParamInfo<InfoCase>& i) { return std::string(i.param.name); });

// All 4 remaining firings arrive as one call with n = 4. That call also finishes the timer, so the
// second DisposeInvoke and the later Invoke find nothing left to report.
TEST(TimerInfo, DisposeInvokeFiresRemainingCountOnce) {
    std::vector<int> calls;
    TimerInfo info(1, -1, 4, [&](int n) { calls.push_back(n); });
    info.DisposeInvoke();
    info.DisposeInvoke();
    info.Invoke(5);
    EXPECT_EQ(calls, std::vector<int>{4});
    EXPECT_TRUE(info.IsDisposed());
}

// After a plain Dispose even DisposeInvoke stays silent. The interval and delay remain readable on
// a finished timer.
TEST(TimerInfo, DisposeStopsFiringAndKeepsTimes) {
    int calls = 0;
    TimerInfo info(2, 0.5f, -1, [&](int) { ++calls; });
    info.Dispose();
    info.Invoke(10);
    info.DisposeInvoke();
    EXPECT_EQ(calls, 0);
    EXPECT_FLOAT_EQ(info.Interval(), 2.0f);
    EXPECT_FLOAT_EQ(info.Delay(), 0.5f);
}

// The count is reduced before the callback runs, so an exception cannot make the same firing
// happen again. 1.5 periods round to 2, which uses up the whole count of 2 in the call that
// throws.
TEST(TimerInfo, ThrowingCallbackHasConsumedItsFiring) {
    TimerInfo interval(1, -1, 2, [](int) { throw std::runtime_error("boom"); });
    EXPECT_THROW(interval.Invoke(1.5f), std::runtime_error);
    EXPECT_EQ(interval.Count(), 0);
    EXPECT_TRUE(interval.IsDisposed());

    // With a delay of -1 there is no silent delay tick, so the very first Invoke reaches the
    // callback.
    TimerInfo frame(-1, -1, 1, nullptr, [](float) { throw std::runtime_error("boom"); });
    EXPECT_THROW(frame.Invoke(0.1f), std::runtime_error);
    EXPECT_TRUE(frame.IsDisposed());
}

// ---------------------------------------------------------------- channels

class TimerTest : public ::testing::Test {
protected:
    // Keeps expected error logs, such as those from throwing callbacks, out of the test output.
    void SetUp() override { Engine::Debug::SetStderrEnabled(false); }
    void TearDown() override { Engine::Debug::SetStderrEnabled(true); }

    /// Runs frames of `frame` seconds until `seconds` more have passed.
    void StepFor(double seconds, double frame = kFrame) {
        // The 1e-9 slack keeps rounding in the sum from adding an extra frame. Whole frames are
        // run, so the last one may pass the requested time: 3.1 s takes 199 frames of 1/64 s.
        const double end = Now() + seconds - 1e-9;
        while (Now() < end) rt.Step(frame);
    }

    // Must be declared before the timers, since members are destroyed in reverse order.
    Engine::Runtime rt{std::make_shared<Engine::ManualClock>()};
    TimerManager timers;  // after rt: goes first, while the engine still runs
};

// Without a delay argument the delay is 0, so frame 1 fires and its 1/64 s is kept. The next
// firing needs more than 1 s: 64 further frames make 65/64, which fires at frame 65 and again
// leaves 1/64. The spacing therefore stays at 64 frames without drift.
TEST_F(TimerTest, IntervalFiresAtFirstFrameThenEverySecond) {
    std::vector<double> at;
    timers.Interval(1, [&](int n) {
        EXPECT_EQ(n, 1);
        at.push_back(Now());
    });
    StepFor(3.1);
    EXPECT_EQ(at, (std::vector<double>{1 * kFrame, 65 * kFrame, 129 * kFrame, 193 * kFrame}));
}

TEST_F(TimerTest, HitchReportsElapsedPeriodsInOneCall) {
    struct Case {
        double hitch;
        int n;
        float remainder;
    };
    // The 0.5 s kept from the first firing joins the hitch. 0.5 + 1.9 = 2.4 rounds to 2 and leaves
    // 0.4, while 0.5 + 1.1 = 1.6 also rounds to 2 but leaves -0.4.
    for (const Case c : {Case{1.9, 2, 0.4f}, Case{1.1, 2, -0.4f}}) {
        SCOPED_TRACE(c.hitch);
        std::vector<int> calls;
        auto info = timers.Interval(1, [&](int n) { calls.push_back(n); });
        rt.Step(0.5);  // first firing; 0.5 s stays
        rt.Step(c.hitch);
        EXPECT_EQ(calls, (std::vector<int>{1, c.n}));
        EXPECT_NEAR(info->DeltaTime(), c.remainder, 1e-5);
        info->Dispose();
        // Gives the channel a tick to drop the disposed timer before the next case adds its own.
        rt.Step(0.1);
    }
}

TEST_F(TimerTest, NegativeRemainderPostponesNextFiring) {
    std::vector<int> calls;
    timers.Interval(1, [&](int n) { calls.push_back(n); });
    rt.Step(0.5);
    rt.Step(1.1);  // 1.6 s: two periods, -0.4 s left
    // -0.4 + 1.3 = 0.9 is still short of a period. The 0.2 s step below brings it to 1.1, which
    // fires.
    rt.Step(1.3);
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    rt.Step(0.2);
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 1}));
}

// The delay passes at frame 33 (0.515625 s), the first frame beyond 0.5 s, and the other two
// firings follow 64 frames apart. Once the third has used up the count, the channel drops the
// timer and, being empty, stops its routine.
TEST_F(TimerTest, IntervalWithDelayFiresCountTimesThenIsRemoved) {
    std::vector<double> at;
    auto info = timers.Interval(
        1, 0.5f,
        [&](int n) {
            EXPECT_EQ(n, 1);
            at.push_back(Now());
        },
        3);
    StepFor(4);
    ASSERT_EQ(at.size(), 3u);
    EXPECT_NEAR(at[0], 0.5, 2 * kFrame);
    EXPECT_NEAR(at[1], 1.5, 2 * kFrame);
    EXPECT_NEAR(at[2], 2.5, 2 * kFrame);
    EXPECT_TRUE(info->IsDisposed());
    auto channel = timers.GetTimer();
    EXPECT_EQ(channel->InfoCount(), 0);
    EXPECT_FALSE(channel->IsRunning());
}

TEST_F(TimerTest, DelayCallsOnceAfterMoreThanItsTime) {
    int calls = 0;
    double at = 0;
    timers.Delay(2, [&] {
        ++calls;
        at = Now();
    });
    // Exactly 128 frames, so the accumulated time equals 2 s without exceeding it. The call comes
    // on frame 129, hence 2 + kFrame.
    StepFor(2);
    EXPECT_EQ(calls, 0);
    StepFor(3);
    EXPECT_EQ(calls, 1);
    EXPECT_DOUBLE_EQ(at, 2 + kFrame);
}

// The first tick only ends the delay and takes one of the three counts, so two calls remain. The
// first of them reports 0.125 + 0.25 = 0.375. All steps are binary fractions, which allows exact
// comparison of the floats.
TEST_F(TimerTest, IntervalFrameSkipsDelayTickThenReportsBothTicks) {
    std::vector<float> calls;
    auto info = timers.IntervalFrame(
        0, [&](float s) { calls.push_back(s); }, 3);
    rt.Step(0.125);
    EXPECT_TRUE(calls.empty());
    rt.Step(0.25);
    rt.Step(0.0625);
    rt.Step(0.5);
    EXPECT_EQ(calls, (std::vector<float>{0.375f, 0.0625f}));
    EXPECT_TRUE(info->IsDisposed());
}

TEST_F(TimerTest, DisposedPendingTimerNeverFiresAndIsDropped) {
    int calls = 0;
    auto info = timers.Delay(1, [&] { ++calls; });
    // Disposing only marks the timer as finished. The channel removes it on its next tick.
    info->Dispose();
    rt.Step(0.1);
    EXPECT_EQ(timers.GetTimer()->InfoCount(), 0);
    StepFor(3);
    EXPECT_EQ(calls, 0);
}

TEST_F(TimerTest, DisposeInvokeReportsRemainingFiringsOnce) {
    std::vector<int> calls;
    auto info = timers.Interval(
        1, [&](int n) { calls.push_back(n); }, 5);
    rt.Step(0.25);  // first firing, 4 left
    // Calls back with the 4 remaining firings as a single report, and the frames that follow add
    // nothing.
    info->DisposeInvoke();
    StepFor(5);
    EXPECT_EQ(calls, (std::vector<int>{1, 4}));
}

// Time that passes while a channel is paused is lost to its timers, but what they had accumulated
// before the pause is kept.
TEST_F(TimerTest, PausedChannelDoesNotCatchUp) {
    std::vector<int> calls;
    auto channel = timers.GetTimer();
    timers.Interval(1, [&](int n) { calls.push_back(n); });
    rt.Step(0.25);  // fires; 0.25 s accumulated
    channel->SetIsActive(false);
    EXPECT_FALSE(channel->IsActive());
    EXPECT_FALSE(channel->IsRunning());
    StepFor(10, 0.25);
    EXPECT_EQ(calls, std::vector<int>{1});

    channel->SetIsActive(true);
    // Reaching exactly 1.0 s does not fire yet. The extra 0.25 s step afterwards does.
    StepFor(0.75, 0.25);  // 0.25 kept + 0.75 = one period, not more
    EXPECT_EQ(calls, std::vector<int>{1});
    rt.Step(0.25);
    EXPECT_EQ(calls, (std::vector<int>{1, 1}));
}

// Pausing and resuming from inside a callback happens while the channel's own routine is in the
// middle of a tick. Six frames must still give five calls: the first frame ends the delay, the
// second reports both ticks, and the other four report one each.
TEST_F(TimerTest, PauseAndResumeFromCallbackTicksOncePerFrame) {
    auto channel = timers.GetTimer();
    std::vector<float> calls;
    timers.IntervalFrame(0, [&](float s) {
        calls.push_back(s);
        if (calls.size() == 2) {
            channel->SetIsActive(false);
            channel->SetIsActive(true);
        }
    });
    for (int i = 0; i < 6; ++i) rt.Step(0.125);
    // A second routine would show up as extra calls.
    EXPECT_EQ(calls, (std::vector<float>{0.25f, 0.125f, 0.125f, 0.125f, 0.125f}));
}

TEST_F(TimerTest, TimeScaleSpeedsUpWholeChannel) {
    int slow = 0;
    int fast = 0;
    // GetTimer creates the channel here, so its scale is in place before the first timer is
    // scheduled on it.
    timers.GetTimer("fast")->timeScale = 2;
    timers.Interval(
        1, [&](int n) { slow += n; }, -1, "slow");
    timers.Interval(
        1, [&](int n) { fast += n; }, -1, "fast");
    std::vector<float> frames;
    timers.IntervalFrame(
        0, [&](float s) { frames.push_back(s); }, 3, "fast");
    // In 640 frames the slow timer fires at frames 1, 65 and so on up to 577, which is 10 times.
    // The fast channel gains 2/64 s per frame, so its period is 32 frames and the last of its 20
    // firings is at frame 609.
    StepFor(10);
    EXPECT_EQ(slow, 10);
    EXPECT_EQ(fast, 20);
    EXPECT_EQ(frames, (std::vector<float>{4 * kFrame, 2 * kFrame}));
}

TEST_F(TimerTest, GameTimeScaleDoesNotAffectTimers) {
    // Game time stands still, yet the delay runs out because channels count real time.
    Engine::Time::SetTimeScale(0);
    int calls = 0;
    timers.Delay(1, [&] { ++calls; });
    StepFor(1.5);
    EXPECT_EQ(calls, 1);
}

// The caller still gets a usable info object, already finished. The channel keeps no entry for it
// and has no routine running afterwards.
TEST_F(TimerTest, ZeroCountTimerIsFinishedAndNeverFires) {
    int calls = 0;
    auto info = timers.Interval(
        1, [&](int) { ++calls; }, 0);
    EXPECT_TRUE(info->IsDisposed());
    StepFor(3);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(timers.GetTimer()->InfoCount(), 0);
    EXPECT_FALSE(timers.GetTimer()->IsRunning());
}

TEST_F(TimerTest, ThrowingCallbackDoesNotStopOthers) {
    Engine::LogCapture log;
    int thrown = 0;
    int ok = 0;
    timers.Interval(1, [&](int) {
        ++thrown;
        throw std::runtime_error("boom");
    });
    timers.Interval(1, [&](int) { ++ok; });
    rt.Step(0.25);
    // The throwing timer stays scheduled: 0.25 + 1.0 = 1.25 s fires both timers a second time.
    // Each exception ends up as one error in the log.
    rt.Step(1.0);
    EXPECT_EQ(thrown, 2);
    EXPECT_EQ(ok, 2);
    EXPECT_EQ(log.Count(Engine::LogType::Error, "boom"), 2);
}

// A zero delay would pass on any tick with time in it. A timer added during a tick is nevertheless
// left out of that tick, so the inner callback runs in frame 2 rather than frame 1.
TEST_F(TimerTest, TimerScheduledByCallbackWaitsForNextTick) {
    std::vector<long long> frames;
    timers.Delay(0.1f,
                 [&] { timers.Delay(0, [&] { frames.push_back(Engine::Time::frameCount()); }); });
    rt.Step(0.25);
    EXPECT_TRUE(frames.empty());
    rt.Step(0.25);
    EXPECT_EQ(frames, std::vector<long long>{2});
}

TEST_F(TimerTest, DelayTaskCompletesAfterItsTime) {
    Engine::Task<void> task = timers.DelayTask(1);
    Engine::Task<void> span = timers.DelayTask(500ms, "other");
    // Brings real time to exactly 0.5 s, which does not yet exceed the 500 ms delay. The three
    // extra frames do, and the same pattern repeats around 1 s for the other task.
    StepFor(0.5);
    EXPECT_FALSE(span.IsCompleted());
    StepFor(3 * kFrame);
    EXPECT_EQ(span.Status(), Engine::TaskStatus::Succeeded);
    StepFor(0.5 - 3 * kFrame);
    EXPECT_FALSE(task.IsCompleted());
    StepFor(3 * kFrame);
    EXPECT_EQ(task.Status(), Engine::TaskStatus::Succeeded);
}

TEST_F(TimerTest, RoutineEndsWhenEmptyAndRestartsOnNextSchedule) {
    auto channel = timers.GetTimer();
    EXPECT_FALSE(channel->IsRunning());
    int calls = 0;
    // The second round proves that a routine which ended can be started again. Scheduling starts
    // it at once, before any frame runs, and an empty channel leaves no wait behind in the loop.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        timers.Delay(0.1f, [&] { ++calls; });
        EXPECT_TRUE(channel->IsRunning());
        rt.Step(0.25);
        EXPECT_EQ(calls, round);
        EXPECT_FALSE(channel->IsRunning());
        EXPECT_EQ(rt.loop().PendingWaits(), 0);
    }
}

// Durations convert to fractional seconds, so 500ms becomes 0.5 rather than being cut to 0. The
// checks also show how the kinds are encoded: a plain interval has delay 0, a per-frame timer has
// interval -1, and a one-shot delay has interval 0.
TEST_F(TimerTest, TimeSpanOverloadsUseTotalSeconds) {
    auto a = timers.Interval(500ms, [](int) {});
    auto b = timers.Interval(1s, 250ms, [](int) {});
    auto c = timers.IntervalFrame(100ms, [](float) {});
    auto d = timers.Delay(2s, [] {});
    auto e = timers.GetTimer()->Interval(std::chrono::minutes(1), [](int) {});
    EXPECT_FLOAT_EQ(a->Interval(), 0.5f);
    EXPECT_FLOAT_EQ(a->Delay(), 0.0f);
    EXPECT_FLOAT_EQ(b->Interval(), 1.0f);
    EXPECT_FLOAT_EQ(b->Delay(), 0.25f);
    EXPECT_FLOAT_EQ(c->Interval(), -1.0f);
    EXPECT_FLOAT_EQ(c->Delay(), 0.1f);
    EXPECT_FLOAT_EQ(d->Interval(), 0.0f);
    EXPECT_FLOAT_EQ(d->Delay(), 2.0f);
    EXPECT_FLOAT_EQ(e->Interval(), 60.0f);
}

// ---------------------------------------------------------------- the manager and its host

TEST_F(TimerTest, ChannelsLiveOnOneHostThatSurvivesSceneLoads) {
    EXPECT_EQ(TimerManager::Instance(), &timers);
    timers.Initialize();
    auto host = timers.Host();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->name(), "Orrin.TimerManager");
    EXPECT_EQ(host->scene(), &rt.scenes().dontDestroyOnLoadScene());

    auto def = timers.GetTimer();
    EXPECT_EQ(def->timerName, "default");
    EXPECT_EQ(timers.GetOrCreateTimer("default"), def);
    auto other = timers.GetTimer("ui");
    EXPECT_NE(other, def);
    EXPECT_EQ(&other->gameObject(), host.get());

    int calls = 0;
    timers.Delay(
        0.5f, [&] { ++calls; }, "ui");
    // A single-mode load unloads the other scenes. The host lives in the scene exempt from that,
    // so the pending delay on the "ui" channel still fires.
    rt.scenes().LoadScene("Next", Engine::LoadSceneMode::Single);
    StepFor(1);
    EXPECT_EQ(calls, 1);
    // Initializing again keeps the existing host and its channels.
    timers.Initialize();
    EXPECT_EQ(timers.Host(), host);
    EXPECT_EQ(timers.GetTimer("ui"), other);
}

TEST_F(TimerTest, HostIsMadeOnFirstUseWithoutInitialize) {
    EXPECT_EQ(timers.Host(), nullptr);
    int calls = 0;
    timers.Delay(0.1f, [&] { ++calls; });
    ASSERT_NE(timers.Host(), nullptr);
    rt.Step(0.25);
    EXPECT_EQ(calls, 1);
}

// Losing the host ends its timers, cancels its pending delay tasks and leaves no waits in the
// loop. The manager then reports no host until the next scheduling call builds a new one.
TEST_F(TimerTest, DestroyedHostStopsItsTimersAndIsRemadeOnNextUse) {
    timers.Initialize();
    int calls = 0;
    timers.Interval(0.25f, [&](int) { ++calls; });
    timers.IntervalFrame(
        0, [&](float) { ++calls; }, -1, "frames");
    Engine::Task<void> task = timers.DelayTask(1, "tasks");
    auto oldHost = timers.Host();
    rt.Step(0.5);
    Engine::Destroy(oldHost);
    rt.Step(0.5);  // ticks once more, then the host goes at the end of the frame
    // Taken only after the frame in which the host goes, because its channels still tick during
    // that frame.
    const int before = calls;
    StepFor(2);
    EXPECT_EQ(calls, before);
    EXPECT_TRUE(task.IsCanceled());
    EXPECT_EQ(rt.loop().PendingWaits(), 0);
    EXPECT_EQ(timers.Host(), nullptr);

    int later = 0;
    timers.Delay(0.1f, [&] { ++later; });
    EXPECT_NE(timers.Host(), nullptr);
    EXPECT_NE(timers.Host(), oldHost);
    rt.Step(0.25);
    EXPECT_EQ(later, 1);
}

// The manager does not hand out a destroyed channel again. Asking for the same name yields a new
// one, and the old channel's timers are not carried over.
TEST_F(TimerTest, DestroyedChannelIsReplaced) {
    auto first = timers.GetTimer("x");
    int calls = 0;
    timers.Interval(
        0.1f, [&](int) { ++calls; }, -1, "x");
    Engine::Destroy(first);
    rt.Step(0.25);
    rt.Step(0.25);
    EXPECT_EQ(calls, 1);  // only the tick of the frame it was destroyed in
    auto second = timers.GetTimer("x");
    EXPECT_NE(second, first);
    EXPECT_EQ(second->InfoCount(), 0);
}

// The manager is declared outside the runtime's scope and so outlives it, the reverse of the
// fixture's order. The delay task is left incomplete by the shutdown, and the manager no longer
// reports a host.
TEST(TimerLifetime, EngineShutdownWithPendingTimersFreesEverything) {
    Engine::Debug::SetStderrEnabled(false);
    TimerManager timers;
    Engine::Task<void> task;
    {
        Engine::Runtime rt(std::make_shared<Engine::ManualClock>());
        timers.Interval(1, [](int) {});
        timers.IntervalFrame(
            0, [](float) {}, -1, "frames");
        task = timers.DelayTask(5);
        rt.Step(0.5);
    }
    EXPECT_FALSE(task.IsCompleted());
    EXPECT_EQ(timers.Host(), nullptr);
    Engine::Debug::SetStderrEnabled(true);
}

// The manager is destroyed while the runtime goes on. The first frame ends the delay and the
// second calls back once. The later frames must add nothing, and no wait may remain in the loop.
TEST(TimerLifetime, ManagerGoingFirstStopsItsChannels) {
    Engine::Debug::SetStderrEnabled(false);
    Engine::Runtime rt(std::make_shared<Engine::ManualClock>());
    int calls = 0;
    {
        TimerManager timers;
        timers.IntervalFrame(0, [&](float) { ++calls; });
        rt.Step(0.1);
        rt.Step(0.1);
    }
    EXPECT_EQ(calls, 1);
    rt.Step(0.1);
    rt.Step(0.1);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(rt.loop().PendingWaits(), 0);
    Engine::Debug::SetStderrEnabled(true);
}

// A manager can be constructed without a running engine. Only the calls that need a host throw.
TEST(TimerLifetime, NoEngineFailsClearly) {
    TimerManager timers;
    EXPECT_THROW(timers.Initialize(), std::logic_error);
    EXPECT_THROW(timers.Delay(1, [] {}), std::logic_error);
}

}  // namespace
