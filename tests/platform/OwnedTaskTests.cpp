// Owner-bound tasks (Task.h, Component.h) and self-ending subscriptions (Disposable.h,
// Signal.h, ReactiveProperty.h).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/ReactiveProperty.h"
#include "platform/Component.h"
#include "platform/Disposable.h"
#include "platform/GameObject.h"
#include "platform/PlayerLoop.h"
#include "platform/Runtime.h"
#include "platform/Signal.h"
#include "platform/Task.h"
#include "support/TestSupport.h"

using namespace Engine;

namespace {

class OwnedTaskTest : public TestSupport::QuietLogTest {
protected:
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // Declared after clock because members are initialised in that order and the runtime is built
    // from it. Tests move time on by calling Step with seconds.
    Runtime rt{clock};
};

/// Counts its own steps; each body line after a wait touches the component's memory.
struct Worker : Component {
    // Belongs to the test and must be set before a body writes to it. It outlives the worker, so
    // what ran can still be read once the worker is gone.
    std::vector<std::string>* trace = nullptr;
    int steps = 0;

    Task<void> Loop(int waits) {
        // Binds the coroutine to this component: when a wait ends after the owner was destroyed,
        // the task finishes as canceled instead of running the next line. It has to come before
        // the first wait, because the lines after that use members.
        co_await OwnedBy(*this);
        for (int i = 0; i < waits; ++i) {
            auto wait = Delay(0.1);
            co_await wait;
            ++steps;
            trace->push_back("step " + std::to_string(steps));
        }
        trace->push_back("done");
    }
    Task<void> AwaitTask(Task<void> other) {
        co_await OwnedBy(*this);
        // If the other task was canceled, this one ends canceled too, even though its own owner
        // lives, and the trace line below is not reached.
        co_await other;
        trace->push_back("after task");
    }
    // The handler would swallow an ordinary exception and carry on; the end of the owner must not
    // be catchable this way.
    Task<void> CatchesStdExceptions() {
        co_await OwnedBy(*this);
        try {
            auto wait = Delay(0.1);
            co_await wait;
        } catch (const std::exception&) {
            trace->push_back("caught");
        }
        trace->push_back("went on");
    }
};

TEST_F(OwnedTaskTest, RunsToTheEndWhileItsOwnerLives) {
    std::vector<std::string> trace;
    auto go = GameObject::Create("Owner");
    auto worker = go->AddComponent<Worker>();
    worker->trace = &trace;
    auto task = worker->Loop(3);
    // Three waits of 0.1 need about six steps of 0.05; the limit of 20 stops a task that never
    // ends from hanging the test.
    for (int i = 0; i < 20 && !task.IsCompleted(); ++i) rt.Step(0.05);
    EXPECT_EQ(task.Status(), TaskStatus::Succeeded);
    EXPECT_EQ(trace, (std::vector<std::string>{"step 1", "step 2", "step 3", "done"}));
}

TEST_F(OwnedTaskTest, EndsQuietlyAtTheFirstResumeAfterItsOwnerIsDestroyedAndFreed) {
    struct Case {
        const char* name;
        bool dropLastHandle;  // freed as well as destroyed
    };
    // In the first case the test's handle keeps the object's memory alive; in the second it is
    // freed, so a body that ran on would touch dead memory. Both must end alike.
    for (const Case c : {Case{"destroyed", false}, Case{"freed", true}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> trace;
        auto go = GameObject::Create("Owner");
        std::weak_ptr<Worker> weak;
        Task<void> task;
        {
            // This handle ends with the block, so only the game object, or wrongly the task, can
            // still keep the worker alive.
            auto worker = go->AddComponent<Worker>();
            worker->trace = &trace;
            weak = worker;
            task = worker->Loop(5);
        }
        // 0.12 is past the first wait of 0.1 and leaves the loop inside its second.
        rt.Step(0.12);  // one step
        ASSERT_EQ(trace.size(), 1u);
        Destroy(std::static_pointer_cast<Object>(go));
        if (c.dropLastHandle) go.reset();
        rt.Step(0.02);  // the destruction is carried out at the end of the frame
        if (c.dropLastHandle) {
            EXPECT_TRUE(weak.expired()) << "a waiting task holds its owner";
        }
        // Long enough for the four remaining waits, so an unchecked loop would add steps 2 to 5
        // and "done".
        for (int i = 0; i < 10; ++i) rt.Step(0.1);
        EXPECT_EQ(trace, (std::vector<std::string>{"step 1"}));
        EXPECT_EQ(task.Status(), TaskStatus::Canceled);
        EXPECT_EQ(log.Count(LogType::Error), 0);
    }
}

TEST_F(OwnedTaskTest, AwaitersOfAnotherOwnerSeeACancellationAndCatchBlocksAreNotEntered) {
    std::vector<std::string> trace;
    auto go = GameObject::Create("Owner");
    auto worker = go->AddComponent<Worker>();
    worker->trace = &trace;
    auto other = GameObject::Create("Other");
    auto watcher = other->AddComponent<Worker>();
    watcher->trace = &trace;
    auto loop = worker->Loop(5);
    // The awaited loop belongs to the object about to be destroyed, the awaiting task to one that
    // stays alive.
    auto awaited = watcher->AwaitTask(loop);
    auto catching = worker->CatchesStdExceptions();
    Destroy(std::static_pointer_cast<Object>(go));
    rt.Step(0.01);  // carried out at the end of this frame, before any wait is over
    for (int i = 0; i < 10; ++i) rt.Step(0.1);
    EXPECT_EQ(loop.Status(), TaskStatus::Canceled);
    EXPECT_EQ(catching.Status(), TaskStatus::Canceled);
    // The watcher lives on: it sees its awaited task canceled, like any cancellation.
    EXPECT_EQ(awaited.Status(), TaskStatus::Canceled);
    // Nothing at all was traced: no step, no "after task", and neither "caught" nor "went on".
    EXPECT_EQ(trace, std::vector<std::string>{});
}

TEST_F(OwnedTaskTest, AnUnboundCoroutineIsNotChecked) {
    int after = 0;
    auto go = GameObject::Create("Owner");
    auto worker = go->AddComponent<Worker>();
    // Never awaits OwnedBy and uses only the test's counter, so it runs to its end although the
    // object is destroyed in the meantime.
    auto body = [](int* count) -> Task<void> {
        auto wait = Delay(0.1);
        co_await wait;
        ++*count;
    };
    auto task = body(&after);
    Destroy(std::static_pointer_cast<Object>(go));
    for (int i = 0; i < 5; ++i) rt.Step(0.1);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(task.Status(), TaskStatus::Succeeded);
}

TEST_F(OwnedTaskTest, SubscriptionsEndWithTheirHolderAlsoAfterTheSourceIsGone) {
    // Signal::Connect
    int calls = 0;
    auto signal = std::make_unique<Signal<int>>();
    {
        Subscription s = signal->Connect([&](int v) { calls += v; });
        signal->Invoke(1);
        Signal<int> copy = *signal;  // a copy takes the handlers, not the connection
        copy.Invoke(10);
    }
    signal->Invoke(100);
    // 1 came from the signal and 10 from its copy; the 100 was sent after the subscription had
    // ended with its block.
    EXPECT_EQ(calls, 11);
    EXPECT_EQ(signal->size(), 0);
    Subscription late = signal->Connect([&](int) { ++calls; });
    signal.reset();
    late.Reset();  // the signal went first: nothing to remove, nothing touched

    // ReactiveProperty::Subscribe held in a Subscription; reassigning ends the first one.
    std::vector<int> seen;
    OFramework::Cfg::ReactiveProperty<int> property{1};
    Subscription held = property.Subscribe([&](const int& v) { seen.push_back(v); });
    property.SetValue(2);
    // The right side subscribes before the assignment ends the old subscription. Subscribing
    // reports the current value at once, which gives the -2; the following 3 reaches only the new
    // handler.
    held = property.Subscribe([&](const int& v) { seen.push_back(-v); });
    property.SetValue(3);
    held = {};
    property.SetValue(4);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, -2, -3}));
    EXPECT_EQ(property.ObserverCount(), 0);

    // A failing end is logged, not thrown out of a destructor.
    {
        // An exception leaving a destructor would end the program, so the subscription has to
        // catch it and log it.
        Subscription failing(MakeDisposable([] { throw std::runtime_error("end failed"); }));
    }
    EXPECT_EQ(log.Count(LogType::Error, "end failed"), 1);
}

}  // namespace
