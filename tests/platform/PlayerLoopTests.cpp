/*
 * Drives the engine's frame loop by hand with a manual clock and checks when component callbacks,
 * hooks, awaited waits and posted work run. The tests start small coroutines that suspend in the
 * loop, step frames of a chosen length, then compare what the coroutines wrote through raw
 * pointers with the expected frame numbers. Those pointers must stay valid for as long as a
 * started coroutine may still resume. Two tests do without the fixture because they look at the
 * state with no runtime or after one has ended.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/Debug.h"
#include "platform/GameObject.h"
#include "platform/PlayerLoop.h"
#include "platform/Runtime.h"
#include "platform/Task.h"
#include "platform/Time.h"
#include "support/Probe.h"
#include "support/TestSupport.h"

using namespace Engine;

namespace {

class PlayerLoopTest : public TestSupport::QuietLogTest {
protected:
    // Declared before the runtime because members are initialised in declaration order and the
    // runtime's initialiser reads the clock.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    Runtime rt{clock};
};

const char* PhaseName(PlayerLoopTiming t) {
    switch (t) {
        case PlayerLoopTiming::PreUpdate:
            return "PreUpdate";
        case PlayerLoopTiming::FixedUpdate:
            return "FixedUpdate";
        case PlayerLoopTiming::Update:
            return "Update";
        case PlayerLoopTiming::LateUpdate:
            return "LateUpdate";
        case PlayerLoopTiming::PostLateUpdate:
            return "PostLateUpdate";
    }
    return "?";
}

// Components are created by type, with no constructor arguments here, so they reach the test's
// trace through this global. It must be set before a callback runs, as the callbacks dereference
// it unchecked.
std::vector<std::string>* g_trace = nullptr;

struct TraceComponent : Component {
    void Start() override { g_trace->push_back("Start"); }
    void FixedUpdate() override { g_trace->push_back("component FixedUpdate"); }
    void Update() override { g_trace->push_back("component Update"); }
    void LateUpdate() override { g_trace->push_back("component LateUpdate"); }
    void OnDestroy() override { g_trace->push_back("OnDestroy"); }
};

Task<void> YieldAt(PlayerLoopTiming t, std::vector<std::string>* trace) {
    co_await Yield(t);
    trace->push_back(std::string("wait ") + PhaseName(t));
}

/// Records the frame (and phase) at which each await resumes.
Task<void> FrameOf(detail::NextFrameAwaiter wait, long long* frame) {
    // The awaiter is a by-value parameter, so it lives in the coroutine frame and outlasts the
    // full expression in the caller that made it.
    co_await wait;
    *frame = Time::frameCount();
}

Task<void> AfterYield(PlayerLoopTiming t, long long* frame) {
    co_await Yield(t);
    *frame = Time::frameCount();
}

Task<void> AfterDelayFrame(int frames, long long* frame) {
    co_await DelayFrame(frames);
    *frame = Time::frameCount();
}

Task<void> AfterDelay(double seconds, DelayType type, long long* frame) {
    co_await Delay(seconds, type);
    *frame = Time::frameCount();
}

Task<void> UntilFlag(const bool* flag, int* checks, bool* done) {
    // The awaiter is a named local, which keeps it and its predicate in the coroutine frame while
    // the wait is suspended. The predicate captures the pointers themselves, so it sees later
    // changes to the flag.
    auto wait = WaitUntil(
        [flag, checks] {
            ++*checks;
            return *flag;
        },
        PlayerLoopTiming::Update);
    co_await wait;
    *done = true;
}

/// Waits once on the awaitable `kind` names, with `token`; records how it ended.
Task<void> WaitCancellable(int kind, CancellationToken token, std::string* outcome) {
    // Catching the cancellation inside the body lets the task finish normally, so the caller can
    // read the outcome text and need not observe an exception.
    try {
        switch (kind) {
            case 0:
                co_await NextFrame(PlayerLoopTiming::Update, token);
                break;
            case 1:
                co_await Yield(PlayerLoopTiming::Update, token);
                break;
            case 2:
                // This wait and the two below cannot end by themselves in the few frames the test
                // runs: 100 frames, 100 seconds, or a predicate that stays false. An outcome can
                // therefore come only from the token.
                co_await DelayFrame(100, PlayerLoopTiming::Update, token);
                break;
            case 3:
                co_await Delay(100.0, DelayType::DeltaTime, PlayerLoopTiming::Update, token);
                break;
            case 4: {
                auto wait = WaitUntil([] { return false; }, PlayerLoopTiming::Update, token);
                co_await wait;
                break;
            }
        }
        *outcome = "completed";
    } catch (const OperationCanceledException&) {
        *outcome = "canceled at frame " + std::to_string(Time::frameCount());
    }
}

using TestSupport::Probe;

}  // namespace

// Pins the order inside a phase as component callback, then hook, then resumed wait. Posted work
// comes ahead of the first phase, and Start comes between PreUpdate and the first FixedUpdate.
TEST_F(PlayerLoopTest, OneFrameRunsItsPhasesInOrder) {
    std::vector<std::string> trace;
    g_trace = &trace;
    for (int i = 0; i < kPlayerLoopTimingCount; ++i) {
        auto t = static_cast<PlayerLoopTiming>(i);
        // The phase is captured by value because it is local to one pass of the loop, while the
        // hook runs later, during the step.
        rt.loop().AddHook(t, [&trace, t] { trace.push_back(std::string("hook ") + PhaseName(t)); });
        YieldAt(t, &trace).Forget();
    }
    auto go = GameObject::Create("traced");
    go->AddComponent<TraceComponent>();
    rt.loop().Post([&] { trace.push_back("posted"); });
    // Destruction is requested before the frame begins, yet the object still gets Start and its
    // update callbacks. OnDestroy is expected as the last entry, after the PostLateUpdate waits.
    Destroy(go);

    rt.Step(0.02);  // exactly one fixed step
    // Cleared only after the step, because OnDestroy still writes to the trace during that frame.
    g_trace = nullptr;
    const std::vector<std::string> expected = {
        "posted",
        "hook PreUpdate",
        "wait PreUpdate",
        "Start",
        "component FixedUpdate",
        "hook FixedUpdate",
        "wait FixedUpdate",
        "component Update",
        "hook Update",
        "wait Update",
        "component LateUpdate",
        "hook LateUpdate",
        "wait LateUpdate",
        "hook PostLateUpdate",
        "wait PostLateUpdate",
        "OnDestroy",
    };
    EXPECT_EQ(trace, expected);
}

TEST_F(PlayerLoopTest, YieldResumesAtTheNextOccurrenceNextFrameInALaterFrame) {
    rt.Step(0.1);  // frame 1
    long long yieldUpdate = 0, nextFrame = 0, delay0 = 0, delay3 = 0;
    long long again[2] = {0, 0};
    // The pointer is passed as a parameter, not captured: a coroutine copies its parameters into
    // its frame, whereas captures stay in the lambda object.
    auto yieldTwice = [](long long* at) -> Task<void> {
        co_await Yield(PlayerLoopTiming::Update);
        at[0] = Time::frameCount();
        co_await Yield(PlayerLoopTiming::Update);  // from inside Update: that run is over
        at[1] = Time::frameCount();
    };
    // Started from PreUpdate of frame 2: Update is still ahead in that frame.
    int hook = rt.loop().AddHook(PlayerLoopTiming::PreUpdate, [&] {
        AfterYield(PlayerLoopTiming::Update, &yieldUpdate).Forget();
        // Unlike the plain yield above, this skips the Update still to come in frame 2 and resumes
        // in frame 3.
        FrameOf(NextFrame(PlayerLoopTiming::Update), &nextFrame).Forget();
        // A delay of zero frames acts like a yield and resumes in frame 2, while the three-frame
        // delay below counts from the starting frame: 2 + 3 = 5.
        AfterDelayFrame(0, &delay0).Forget();
        AfterDelayFrame(3, &delay3).Forget();
        yieldTwice(again).Forget();
    });
    rt.Step(0.1);  // frame 2
    // If the hook stayed, it would start the same coroutines again in later frames and overwrite
    // the recorded frame numbers.
    rt.loop().RemoveHook(hook);
    rt.StepFrames(4, 0.1);  // frames 3..6

    EXPECT_EQ(yieldUpdate, 2);
    EXPECT_EQ(nextFrame, 3);
    EXPECT_EQ(delay0, 2);
    EXPECT_EQ(delay3, 5);
    EXPECT_EQ(again[0], 2);
    EXPECT_EQ(again[1], 3);
}

// Each case waits 0.5 s in frames of 0.1 s. At scale 2 a frame adds 0.2 s of game time, so the
// third frame passes the target (0.6); at scale 0.5 it adds 0.05 s and takes ten. Unscaled and
// real time ignore the scale and need five frames even at scale 0.
TEST_F(PlayerLoopTest, DelayMeasuresTheChosenTimeUnderTimeScale) {
    struct Case {
        double timeScale;
        DelayType type;
        long long frame;  // at 0.1 s per frame; 0 = not within 20 frames
    };
    const Case cases[] = {
        {1, DelayType::DeltaTime, 5},    {2, DelayType::DeltaTime, 3},
        {0, DelayType::DeltaTime, 0},    {0, DelayType::UnscaledDeltaTime, 5},
        {0, DelayType::Realtime, 5},     {2, DelayType::Realtime, 5},
        {0.5, DelayType::DeltaTime, 10},
    };
    // Outlives the loop: a delay that never finished still points into it.
    std::vector<long long> at(std::size(cases), -1);
    for (size_t k = 0; k < std::size(cases); ++k) {
        const auto& c = cases[k];
        SCOPED_TRACE(testing::Message()
                     << "scale " << c.timeScale << " type " << static_cast<int>(c.type));
        Time::SetTimeScale(c.timeScale);
        // The frame counter runs on from case to case, so results are compared as a distance from
        // this start.
        const long long start = Time::frameCount();
        AfterDelay(0.5, c.type, &at[k]).Forget();
        // The slot starts at -1, so a value of zero or more means the delay has finished. The
        // limit of 20 frames ends the case whose game time stands still.
        for (int i = 0; i < 20 && at[k] < 0; ++i) rt.Step(0.1);
        // A slot still at -1 is turned into 0, the table's mark for a delay that did not finish in
        // time.
        EXPECT_EQ(at[k] < 0 ? 0 : at[k] - start, c.frame);
    }
    Time::SetTimeScale(1);
    rt.Step(0.1);  // the scale-0 game-time delay is still waiting: leave it to tear-down
}

// The coroutine runs at once up to its first suspension, so the predicate is tested before a frame
// has passed. Three frames bring the count from 1 to 4, and the frame that sees the flag set makes
// it 5.
TEST_F(PlayerLoopTest, WaitUntilChecksOncePerFrameAndNotAtAllWhenAlreadyTrue) {
    bool flag = false, done = false;
    int checks = 0;
    UntilFlag(&flag, &checks, &done).Forget();
    EXPECT_EQ(checks, 1);  // tested at once
    rt.StepFrames(3, 0.02);
    EXPECT_EQ(checks, 4);
    EXPECT_FALSE(done);
    flag = true;
    rt.Step(0.02);
    EXPECT_TRUE(done);
    EXPECT_EQ(checks, 5);

    bool doneAtOnce = false;
    int checksAtOnce = 0;
    UntilFlag(&flag, &checksAtOnce, &doneAtOnce).Forget();
    EXPECT_TRUE(doneAtOnce);  // no suspension at all
    EXPECT_EQ(checksAtOnce, 1);
    // Neither the wait that finished in a frame nor the one that never suspended may leave an
    // entry in the loop.
    EXPECT_EQ(rt.loop().PendingWaits(), 0);
}

TEST_F(PlayerLoopTest, WaitWhileAndAThrowingPredicate) {
    int remaining = 2;
    bool done = false;
    auto whileBody = [](int* r, bool* d) -> Task<void> {
        // The predicate changes the counter, so the number of checks matters. The check at the
        // await sees 2, the first frame sees 1 and keeps waiting, and the second sees 0 and ends
        // the wait.
        auto wait = WaitWhile([r] { return (*r)-- > 0; });
        co_await wait;
        *d = true;
    };
    whileBody(&remaining, &done).Forget();
    rt.Step(0.02);
    EXPECT_FALSE(done);
    rt.Step(0.02);
    EXPECT_TRUE(done);

    auto throwing = [](std::string* what) -> Task<void> {
        int calls = 0;
        // The first call must return false so that the coroutine suspends. The second comes from
        // the loop during the step, and its exception has to surface at the await below, not in
        // the loop.
        auto wait = WaitUntil([&calls]() -> bool {
            if (++calls > 1) throw std::runtime_error("predicate failed");
            return false;
        });
        try {
            co_await wait;
        } catch (const std::exception& e) {
            *what = e.what();
        }
    };
    std::string what;
    throwing(&what).Forget();
    rt.Step(0.02);
    EXPECT_EQ(what, "predicate failed");
}

// The first two kinds would complete at the next Update, so they are cancelled before it. The
// longer ones first survive a frame, which puts their cancellation in the second frame after the
// start.
TEST_F(PlayerLoopTest, CancelledTokenResumesWithOperationCanceledAtTheWaitsPhase) {
    for (int kind = 0; kind <= 4; ++kind) {
        SCOPED_TRACE(kind);
        CancellationTokenSource cts;
        std::string outcome;
        const long long frame = Time::frameCount();
        // The task is kept, not forgotten, so that its completion can be checked after the
        // cancellation.
        Task<void> t = WaitCancellable(kind, cts.Token(), &outcome);
        if (kind <= 1) {
            // Cancelled before the wait is first checked: it resumes canceled even though the
            // frame it waited for has come.
            cts.Cancel();
            rt.Step(0.02);
            EXPECT_EQ(outcome, "canceled at frame " + std::to_string(frame + 1));
        } else {
            rt.Step(0.02);
            EXPECT_EQ(outcome, "");
            // Cancelled during PreUpdate of the next frame: seen at that frame's Update.
            int hook = rt.loop().AddHook(PlayerLoopTiming::PreUpdate, [&] { cts.Cancel(); });
            rt.Step(0.02);
            rt.loop().RemoveHook(hook);
            EXPECT_EQ(outcome, "canceled at frame " + std::to_string(frame + 2));
        }
        EXPECT_TRUE(t.IsCompleted());
    }

    // Already cancelled: no suspension; an unobserved cancellation is never logged.
    CancellationTokenSource cts;
    cts.Cancel();
    std::string outcome;
    WaitCancellable(0, cts.Token(), &outcome).Forget();
    // No step has run since the call, so the text must already be there and carry the current
    // frame number.
    EXPECT_EQ(outcome, "canceled at frame " + std::to_string(Time::frameCount()));
    // Nothing catches the cancellation here, so it leaves the coroutine body and ends a task that
    // was forgotten.
    auto uncaught = [](CancellationToken token) -> Task<void> {
        co_await NextFrame(PlayerLoopTiming::Update, token);
    };
    CancellationTokenSource later;
    uncaught(later.Token()).Forget();
    later.Cancel();
    rt.Step(0.02);
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(PlayerLoopTest, WorkPostedFromAnotherThreadRunsOnTheMainThreadNextFrame) {
    const auto mainId = std::this_thread::get_id();
    // Needs no lock: the worker only queues the actions that append to it, and they run on the
    // main thread during a step, after the worker has been joined.
    std::vector<std::thread::id> ranOn;
    std::thread worker([&] {
        EXPECT_FALSE(Runtime::IsMainThread());
        for (int i = 0; i < 100; ++i) {
            EXPECT_TRUE(
                Runtime::PostToMainThread([&] { ranOn.push_back(std::this_thread::get_id()); }));
            // Both ways of posting are used in each of the 100 passes, which gives the 200 entries
            // expected after the first step.
            rt.loop().Post([&] { ranOn.push_back(std::this_thread::get_id()); });
        }
    });
    worker.join();
    EXPECT_TRUE(ranOn.empty());
    EXPECT_TRUE(Runtime::IsMainThread());

    // Work posted during a frame waits for the next one.
    int hook = rt.loop().AddHook(PlayerLoopTiming::Update, [&] {
        rt.loop().Post([&] { ranOn.push_back(std::this_thread::get_id()); });
    });
    rt.Step(0.02);
    rt.loop().RemoveHook(hook);
    EXPECT_EQ(ranOn.size(), 200u);
    rt.Step(0.02);
    ASSERT_EQ(ranOn.size(), 201u);
    for (auto id : ranOn) EXPECT_EQ(id, mainId);
}

// Uses no fixture, so no runtime exists: posting reports false, and even the thread running the
// test does not count as the main thread.
TEST(PlayerLoopNoRuntime, PostWithoutARunningEngineIsRefused) {
    EXPECT_FALSE(Runtime::PostToMainThread([] {}));
    EXPECT_FALSE(Runtime::IsMainThread());
}

namespace {
// Stores the delta time seen inside each fixed step, which must be the fixed 0.02 s whatever the
// frame's length or scale.
struct FixedCounter : Component {
    int steps = 0;
    std::vector<double> deltas;
    void FixedUpdate() override {
        ++steps;
        deltas.push_back(Time::deltaTime());
    }
};
}  // namespace

TEST_F(PlayerLoopTest, FixedStepsCatchUpGameTimeAndCarryTheRemainder) {
    struct Case {
        double frame;
        double timeScale;
        int steps;
    };
    // The order of the rows matters, because the unspent remainder passes from one to the next.
    // The capped row runs 16 steps (0.32 s) of its 1/3 s and leaves about 0.013 s; the last row
    // adds 0.02 × 2 = 0.04 s, which makes 0.053 s and so two steps.
    const Case cases[] = {
        {0.05, 1, 2},                // 0.04 done, 0.01 carried
        {0.05, 1, 3},                // 0.06 with the carry
        {0.02, 0, 0},                // no game time
        {0.01, 1, 0},                // 0.01 carried
        {0.01, 1, 1}, {1.0, 1, 16},  // capped at 1/3 s of game time
        {0.02, 2, 2},
    };
    auto counter = GameObject::Create("fixed")->AddComponent<FixedCounter>();
    // A frame of zero length adds no game time, so the first row starts with no remainder.
    rt.Step(0);  // Start
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frame << " s at scale " << c.timeScale);
        Time::SetTimeScale(c.timeScale);
        counter->steps = 0;
        counter->deltas.clear();
        rt.Step(c.frame);
        EXPECT_EQ(counter->steps, c.steps);
        for (double d : counter->deltas) EXPECT_DOUBLE_EQ(d, 0.02);
    }
}

TEST_F(PlayerLoopTest, ClockGivesRealTimeGameTimeAndNowThatMovesWithSteps) {
    // Only local time is shifted: the start is still compared with the clock's default UTC value,
    // and the hour shows up later as the difference between local and UTC.
    clock->SetLocalOffsetSeconds(3600);
    const UtcTime start = Time::UtcNow();
    EXPECT_EQ(start, ManualClock::DefaultStart());
    // Ten frames of 0.1 s then give 1.0 s of real and unscaled time but 0.5 s of game time, with a
    // delta of 0.05 s.
    Time::SetTimeScale(0.5);
    rt.StepFrames(10, 0.1);
    EXPECT_NEAR(Time::realtimeSinceStartup(), 1.0, 1e-9);
    EXPECT_NEAR(Time::unscaledTime(), 1.0, 1e-9);
    EXPECT_NEAR(Time::time(), 0.5, 1e-9);
    EXPECT_NEAR(Time::deltaTime(), 0.05, 1e-9);
    EXPECT_EQ(Time::frameCount(), 10);
    auto seconds = [](auto d) { return std::chrono::duration<double>(d).count(); };
    EXPECT_NEAR(seconds(Time::UtcNow() - start), 1.0, 1e-6);
    EXPECT_EQ(Time::LocalNow() - Time::UtcNow(), std::chrono::hours(1));
    clock->SetUtcNow(start + std::chrono::hours(24));
    rt.Step(0.5);
    EXPECT_NEAR(seconds(Time::UtcNow() - start), 24 * 3600 + 0.5, 1e-6);
    EXPECT_NEAR(Time::realtimeSinceStartup(), 1.5, 1e-9);  // "now" moved, real time did not
    EXPECT_THROW(Time::SetTimeScale(-1), std::invalid_argument);
}

// A hook that throws and a hook that tries to step the loop again each leave one error in the log.
// Neither stops the third hook, and the refused inner step does not advance the frame counter.
TEST_F(PlayerLoopTest, FailingHooksAreLoggedAndFramesDoNotNest) {
    int later = 0;
    rt.loop().AddHook(PlayerLoopTiming::Update, [] { throw std::runtime_error("hook failed"); });
    rt.loop().AddHook(PlayerLoopTiming::Update, [&] { rt.Step(0.02); });
    rt.loop().AddHook(PlayerLoopTiming::Update, [&] { ++later; });
    rt.Step(0.02);
    EXPECT_EQ(later, 1);
    EXPECT_EQ(log.Count(LogType::Error, "hook failed"), 1);
    EXPECT_EQ(log.Count(LogType::Error, "inside a frame"), 1);
    EXPECT_EQ(Time::frameCount(), 1);
}

TEST(PlayerLoopTeardown, RuntimeEndDestroysEverySuspendedCoroutineWithoutLeaks) {
    int live = 0;
    // Declared outside the block so that it outlives the runtime and can still be completed once
    // its waiter is gone.
    TaskCompletionSource<void> outside;
    {
        Runtime rt(std::make_shared<ManualClock>());
        auto waitFrame = [](int* l) -> Task<void> {
            Probe p(*l);
            // One frame is enough to pass this wait, so when the runtime ends the coroutine is
            // suspended in the long delay instead.
            co_await NextFrame();
            co_await Delay(1000.0);
        };
        auto waitTask = [](Task<void> t, int* l) -> Task<void> {
            Probe p(*l);
            co_await t;
        };
        auto waitPredicate = [](int* l) -> Task<void> {
            // The probe is shared by the coroutine frame and the predicate, so the live count
            // drops only when both have been released.
            auto probe = std::make_shared<Probe>(*l);
            auto wait = WaitUntil([probe] { return false; });
            co_await wait;
        };
        Task<void> frameWaiter = waitFrame(&live);
        waitTask(frameWaiter, &live).Forget();  // abandoned when the frame waiter goes
        waitTask(outside.GetTask(), &live).Forget();
        waitPredicate(&live).Forget();
        rt.StepFrames(3);
        // One probe for each suspended coroutine: the frame waiter, the two task waiters and the
        // predicate waiter.
        EXPECT_EQ(live, 4);
        EXPECT_GT(rt.loop().PendingWaits(), 0);
    }
    EXPECT_EQ(live, 0);
    // Completing the source after its waiter was destroyed must still succeed and must not resume
    // the dead coroutine.
    EXPECT_TRUE(outside.TrySetResult());
}

namespace {

/// A coroutine type the engine does not own: the test holds its handle and may destroy it, and
/// a failure in its body escapes to whoever resumes it.
struct Fiber {
    struct promise_type {
        Fiber get_return_object() {
            return Fiber{std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        // The body starts running inside the call that creates it, so a fiber is already waiting
        // when its caller gets the handle.
        std::suspend_never initial_suspend() noexcept { return {}; }
        // The frame stays allocated after the body ends. That keeps the done check valid and
        // leaves it to the holder to destroy the handle.
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        // Rethrowing sends the failure out of the resume call and leaves the coroutine at its
        // final suspend point, where it may only be destroyed.
        void unhandled_exception() { throw; }
    };
    std::coroutine_handle<promise_type> handle;
};

Fiber WaitFrames(int* resumed, bool fail) {
    co_await NextFrame();
    if (fail) throw std::runtime_error("fiber failed");
    ++*resumed;
    co_await NextFrame();
    ++*resumed;
}

Fiber AwaitTask(Task<void> t, int* resumed) {
    co_await t;
    ++*resumed;
}

}  // namespace

TEST_F(PlayerLoopTest, ForeignCoroutinesMayDieWhileWaitingOrFailWhenResumed) {
    int resumed = 0;
    Fiber failing = WaitFrames(&resumed, true);
    Fiber dropped = WaitFrames(&resumed, false);
    Fiber kept = WaitFrames(&resumed, false);
    TaskCompletionSource<void> tcs;
    Fiber awaiting = AwaitTask(tcs.GetTask(), &resumed);
    dropped.handle.destroy();   // leaves the loop
    awaiting.handle.destroy();  // leaves the task's waiter list
    // Four fibers were started: one of the two destroyed was waiting in the loop and the other on
    // the task, so the failing and the kept one remain.
    EXPECT_EQ(rt.loop().PendingWaits(), 2);

    rt.Step(0.02);  // the failure escapes into the loop: logged, the next wait still runs
    EXPECT_EQ(log.Count(LogType::Error, "fiber failed"), 1);
    EXPECT_EQ(resumed, 1);
    // The fiber that awaited this task is gone. Had it stayed on the waiter list, it would be
    // resumed after destruction; the final count of 2 comes from the kept fiber alone.
    tcs.TrySetResult();
    rt.Step(0.02);
    EXPECT_EQ(resumed, 2);
    EXPECT_TRUE(kept.handle.done());
    kept.handle.destroy();
    failing.handle.destroy();
}
