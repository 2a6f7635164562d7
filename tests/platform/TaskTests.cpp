/*
 * Checks coroutine tasks: when they start, suspend and resume, who receives a value or a failure,
 * and when an unobserved failure is logged. A TaskCompletionSource serves as a gate: the helper
 * coroutines wait on its task, and completing it runs them on inside that same call, so results
 * can be checked on the next line without stepping frames. The last two tests drop the source or
 * end the Runtime instead, and check that waiting coroutine frames are destroyed with their locals
 * and not resumed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/Debug.h"
#include "platform/Runtime.h"
#include "platform/Task.h"
#include "support/Probe.h"
#include "support/TestSupport.h"

using namespace Engine;

namespace {

using TaskTest = TestSupport::QuietLogTest;

/// Counts live instances, so a test can see a destroyed coroutine frame release its locals.
using TestSupport::Probe;

// Parameters are values and pointers, since the coroutine's frame outlives the call and a
// reference to a temporary would dangle. What the pointers lead to must outlive the wait.
Task<int> AwaitValue(Task<int> source, std::vector<std::pair<int, int>>* seen, int id) {
    int v = co_await source;
    seen->push_back({id, v});
    co_return v + id;
}

// Turns the outcome into a text entry. The failure is caught here, so this coroutine's own task
// succeeds even when its source fails.
Task<void> AwaitVoid(Task<void> source, std::vector<std::string>* seen, std::string name) {
    try {
        co_await source;
        seen->push_back(name + ":ok");
    } catch (const std::exception& e) {
        seen->push_back(name + ":" + e.what());
    }
}

Task<void> FailAfter(Task<void> gate, std::string message) {
    co_await gate;
    throw std::runtime_error(message);
}

// An escaping OperationCanceledException ends the task as cancelled and not as faulted, which is
// why forgetting it logs nothing.
Task<void> CancelAfter(Task<void> gate) {
    co_await gate;
    throw OperationCanceledException();
}

// The probe lives in the coroutine's frame, so the count falls when the frame is destroyed even if
// the coroutine is never resumed. The flag tells the two endings apart.
Task<void> HoldAndAwait(Task<void> source, int* live, bool* resumed) {
    Probe probe(*live);
    co_await source;
    *resumed = true;
}

Task<void> Chain(Task<void> inner, int* live, bool* resumed) {
    Probe probe(*live);
    co_await inner;
    *resumed = true;
}

// Braces have no type of their own, so this compiles only if the promise accepts the task's result
// type directly.
Task<std::pair<int, std::string>> Braced() {
    co_return {7, "seven"};
}

}  // namespace

TEST_F(TaskTest, StartsAtOnceAndRunsToFirstSuspension) {
    TaskCompletionSource<int> tcs;
    std::vector<int> steps;
    auto body = [](Task<int> t, std::vector<int>* s) -> Task<int> {
        s->push_back(1);
        int v = co_await t;
        s->push_back(v);
        co_return v * 2;
    };
    Task<int> task = body(tcs.GetTask(), &steps);
    EXPECT_EQ(steps, std::vector<int>{1});
    EXPECT_EQ(task.Status(), TaskStatus::Pending);
    // Asking a pending task for its result throws at once; it does not wait.
    EXPECT_THROW(task.Result(), std::logic_error);

    // The body is resumed inside this call, so the checks below see it finished.
    tcs.TrySetResult(21);
    EXPECT_EQ(steps, (std::vector<int>{1, 21}));
    EXPECT_EQ(task.Status(), TaskStatus::Succeeded);
    EXPECT_EQ(task.Result(), 42);
}

TEST_F(TaskTest, EveryAwaiterGetsTheValueInTheOrderItStartedWaiting) {
    TaskCompletionSource<int> tcs;
    std::vector<std::pair<int, int>> seen;
    std::vector<Task<int>> waiters;
    for (int id = 1; id <= 3; ++id) waiters.push_back(AwaitValue(tcs.GetTask(), &seen, id));
    // A late awaiter of a completed task does not suspend.
    tcs.TrySetResult(10);
    waiters.push_back(AwaitValue(tcs.GetTask(), &seen, 4));

    EXPECT_EQ(seen, (std::vector<std::pair<int, int>>{{1, 10}, {2, 10}, {3, 10}, {4, 10}}));
    // Each waiter returns the value plus its id: 10 + 1 = 11 for the first, up to 14 for the late
    // one.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(waiters[static_cast<size_t>(i)].Result(), 11 + i);
}

TEST_F(TaskTest, FailureReachesEveryAwaiterAndResult) {
    TaskCompletionSource<void> tcs;
    std::vector<std::string> seen;
    auto a = AwaitVoid(tcs.GetTask(), &seen, "a");
    auto b = AwaitVoid(tcs.GetTask(), &seen, "b");
    tcs.TrySetException(std::make_exception_ptr(std::runtime_error("boom")));

    EXPECT_EQ(seen, (std::vector<std::string>{"a:boom", "b:boom"}));
    Task<void> t = tcs.GetTask();
    EXPECT_TRUE(t.IsFaulted());
    EXPECT_THROW(t.Result(), std::runtime_error);
    // The waiters caught the failure, so their own tasks ended normally.
    EXPECT_TRUE(a.IsCompleted() && !a.IsFaulted());
    EXPECT_EQ(log.Count(LogType::Error), 0);  // observed by the awaiters
}

TEST_F(TaskTest, UnobservedFailureIsLoggedExactlyOnce) {
    enum class Use { ForgetFirst, ForgetAfter, DropHandle, Await, ReadResult, CancelForgotten };
    struct Case {
        const char* name;
        Use use;
        // Read while the test still holds the failed task; the second count is read after all
        // handles are gone. A dropped handle therefore shows 0 and then 1, since until then
        // somebody could still have looked at the failure.
        int loggedAtCompletion;
        int loggedAtEnd;
    };
    const Case cases[] = {
        {"forget before failing", Use::ForgetFirst, 1, 1},
        {"forget after failing", Use::ForgetAfter, 1, 1},
        {"handle dropped", Use::DropHandle, 0, 1},
        {"awaited", Use::Await, 0, 0},
        {"result read", Use::ReadResult, 0, 0},
        {"cancellation forgotten", Use::CancelForgotten, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        {
            TaskCompletionSource<void> gate;
            std::vector<std::string> seen;
            // Held in an optional so that the test can let go of the handle at a chosen moment.
            std::optional<Task<void>> failing = c.use == Use::CancelForgotten
                                                    ? CancelAfter(gate.GetTask())
                                                    : FailAfter(gate.GetTask(), "kaput");
            std::optional<Task<void>> awaiter;
            if (c.use == Use::Await) awaiter = AwaitVoid(*failing, &seen, "w");
            if (c.use == Use::ForgetFirst || c.use == Use::CancelForgotten) failing->Forget();
            // Opens the gate, and the coroutine throws within this call. If it was already
            // forgotten, the log entry is made here.
            gate.TrySetResult();
            if (c.use == Use::ForgetAfter) failing->Forget();
            if (c.use == Use::ReadResult) {
                EXPECT_THROW(failing->Result(), std::runtime_error);
            }
            EXPECT_EQ(log.Count(LogType::Error, "kaput"), c.loggedAtCompletion);
            // For the dropped handle this is the last one to the failed task, so the failure is
            // reported now. The other cases have been logged or observed before and must not add
            // an entry.
            failing.reset();
            awaiter.reset();
        }
        EXPECT_EQ(log.Count(LogType::Error, "kaput"), c.loggedAtEnd);
        EXPECT_EQ(log.Count(LogType::Error, "canceled"), 0);
    }
}

TEST_F(TaskTest, CompletionSourceCompletesOnlyOnce) {
    TaskCompletionSource<int> tcs;
    EXPECT_FALSE(tcs.IsCompleted());
    // The first completion wins. Later attempts return false and leave the stored 1 as it is.
    EXPECT_TRUE(tcs.TrySetResult(1));
    EXPECT_FALSE(tcs.TrySetResult(2));
    EXPECT_FALSE(tcs.TrySetException(std::make_exception_ptr(std::runtime_error("late"))));
    EXPECT_FALSE(tcs.TrySetCanceled());
    EXPECT_EQ(tcs.GetTask().Result(), 1);

    TaskCompletionSource<void> canceled;
    EXPECT_TRUE(canceled.TrySetCanceled());
    EXPECT_FALSE(canceled.TrySetResult());
    EXPECT_TRUE(canceled.GetTask().IsCanceled());
    EXPECT_THROW(canceled.GetTask().Result(), OperationCanceledException);
}

TEST_F(TaskTest, ReadyMadeTasks) {
    EXPECT_EQ(Task<int>::FromResult(5).Result(), 5);
    // A default-made task is already complete and holds the zero value of its type.
    EXPECT_EQ(Task<int>().Result(), 0);
    EXPECT_TRUE(Task<void>::CompletedTask().IsCompleted());
    auto canceled =
        Task<void>::FromException(std::make_exception_ptr(OperationCanceledException()));
    EXPECT_EQ(canceled.Status(), TaskStatus::Canceled);
    auto failed = Task<int>::FromException(std::make_exception_ptr(std::runtime_error("x")));
    EXPECT_EQ(failed.Status(), TaskStatus::Faulted);
    EXPECT_NE(failed.Exception(), nullptr);  // observed: nothing logged
    EXPECT_EQ(Braced().Result(), (std::pair<int, std::string>{7, "seven"}));
}

TEST_F(TaskTest, CallbacksRunAfterAwaitersAndFailuresAreContained) {
    TaskCompletionSource<void> tcs;
    std::vector<std::string> seen;
    Task<void> t = tcs.GetTask();
    t.OnCompleted([&] { seen.push_back("callback1"); });
    t.OnCompleted([] { throw std::runtime_error("callback failed"); });
    t.OnCompleted([&] { seen.push_back("callback3"); });
    // Registered after the callbacks and yet resumed before them: waiting coroutines have
    // precedence.
    auto awaiter = AwaitVoid(t, &seen, "awaiter");
    tcs.TrySetResult();
    t.OnCompleted([&] { seen.push_back("late"); });  // at once
    EXPECT_EQ(seen, (std::vector<std::string>{"awaiter:ok", "callback1", "callback3", "late"}));
    // The second callback's exception is logged and stops neither the third nor the caller of
    // TrySetResult.
    EXPECT_EQ(log.Count(LogType::Error, "callback failed"), 1);
}

TEST_F(TaskTest, WhenAllKeepsArgumentOrderAndReportsTheFirstFailureInThatOrder) {
    TaskCompletionSource<int> a, b, c;
    auto all = WhenAll(std::vector<Task<int>>{a.GetTask(), b.GetTask(), c.GetTask()});
    // Completed in the order c, a, b, while the results must come out as a, b, c.
    c.TrySetResult(3);
    a.TrySetResult(1);
    EXPECT_FALSE(all.IsCompleted());
    b.TrySetResult(2);
    EXPECT_EQ(all.Result(), (std::vector<int>{1, 2, 3}));

    TaskCompletionSource<void> ok, second, third;
    auto failing =
        WhenAll(std::vector<Task<void>>{ok.GetTask(), second.GetTask(), third.GetTask()});
    // Fails first in time, but the second task comes earlier in the list and is the one reported.
    third.TrySetException(std::make_exception_ptr(std::runtime_error("third")));
    second.TrySetException(std::make_exception_ptr(std::runtime_error("second")));
    EXPECT_FALSE(failing.IsCompleted());  // waits for every task
    ok.TrySetResult();
    ASSERT_TRUE(failing.IsFaulted());
    try {
        failing.Result();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "second");
    }
    EXPECT_TRUE(WhenAll(std::vector<Task<void>>{}).IsCompleted());
    // The failure of the third task is not passed on, yet it counts as observed and is not logged.
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(TaskTest, DroppedCompletionSourceDestroysItsAwaitersAndTheirAwaiters) {
    int live = 0;
    bool innerResumed = false, outerResumed = false;
    std::optional<TaskCompletionSource<void>> tcs(std::in_place);
    Task<void> inner = HoldAndAwait(tcs->GetTask(), &live, &innerResumed);
    // Waits on the first coroutine, which itself can no longer finish once the source is gone.
    // Both frames have to go, one through the other.
    Task<void> outer = Chain(inner, &live, &outerResumed);
    EXPECT_EQ(live, 2);
    tcs.reset();  // the last copy: nothing can complete the task any more
    EXPECT_EQ(live, 0);
    EXPECT_FALSE(innerResumed);
    EXPECT_FALSE(outerResumed);
    // The handles outlive the frames and stay usable. The tasks were never completed, so they read
    // as pending for good.
    EXPECT_EQ(inner.Status(), TaskStatus::Pending);
    EXPECT_EQ(outer.Status(), TaskStatus::Pending);
}

TEST_F(TaskTest, RuntimeEndDestroysCoroutinesWaitingOnTasksThatOutliveIt) {
    int live = 0;
    bool resumed = false;
    TaskCompletionSource<void> outside;  // outlives the Runtime
    {
        Runtime rt(std::make_shared<ManualClock>());
        // Forgotten at once, so the test holds no handle to it, while the source it waits on stays
        // alive beyond the Runtime.
        HoldAndAwait(outside.GetTask(), &live, &resumed).Forget();
        // A coroutine holding the only copy of the source it waits for: a cycle nobody else sees.
        auto selfOwned = [](int* l) -> Task<void> {
            Probe probe(*l);
            TaskCompletionSource<void> mine;
            co_await mine.GetTask();
        };
        // The frame owns the source, and the source's task keeps the waiting frame. Dropping
        // handles cannot break that loop, so the end of the Runtime has to.
        selfOwned(&live).Forget();
        EXPECT_EQ(live, 2);
    }
    EXPECT_EQ(live, 0);
    // Succeeds because the source itself was never completed. A pointer left over to the destroyed
    // frame would be resumed here.
    EXPECT_TRUE(outside.TrySetResult());  // no awaiter left to resume
    EXPECT_FALSE(resumed);
}
