#pragma once
/// The process-wide repeating-task service. It owns no clock: its owner calls Tick() regularly
/// (every 0.02 s of game time) and each tick runs, strictly one after another, every job whose
/// time has come, awaiting each before starting the next, so a job that waits holds back the
/// jobs behind it.
///
/// AddTask, Enqueue and Remove may be called from any thread (they only touch the queues under
/// the lock); Tick runs on the main thread, and so do the jobs.
///
/// Tick(): a tick asked for while another is still running returns at once. Every queued job is
/// taken in order: a job whose id is marked for removal is dropped (and its mark forgotten);
/// the others are executed. Jobs added during a tick run in the same tick. Afterwards every job
/// that is not finished goes back to the queue.
///
/// A job whose function throws or whose task fails is logged at error level ("Times task
/// failed, id:…") and stays on its schedule; the other jobs run as usual. Cancellation is not
/// logged.

#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "common/Logging.h"
#include "common/TimesTask.h"
#include "platform/Crypto.h"
#include "platform/Task.h"

namespace Tessik::Common {

class TimesTaskManager {
public:
    /// Queues a job running `func(args...)` `delay` ms from now, then every `interval` ms,
    /// `maxTimes` times (0: without end; interval 0: once), and returns its id. `func` returns
    /// Engine::Task<void>; the (at most four) arguments are copied now and passed to every run.
    /// An empty `func` is logged ("The parameter func cannot be null.") and raised as
    /// std::invalid_argument.
    template <class F, class... A>
    static Engine::Guid AddTask(int delay, int interval, int maxTimes, F&& func, A&&... args) {
        using Task = TimesTask<std::decay_t<A>...>;
        typename Task::Func f(std::forward<F>(func));
        if (!f) FailNullFunc();
        return Enqueue(std::make_shared<Task>(delay, interval, maxTimes, std::move(f),
                                              std::forward<A>(args)...));
    }

    /// Queues a built job; returns its id. A null job raises std::invalid_argument.
    static Engine::Guid Enqueue(std::shared_ptr<TimesTaskAbstract> task);

    /// Logs "Remove task, id:{0}" at debug level and marks the id: the job is dropped when the
    /// next tick reaches it.
    static void Remove(const Engine::Guid& taskId);

    /// Runs the due jobs; completes when the tick is done.
    static Engine::Task<void> Tick();

    /// A tick now would do something: a job is due (neither finished nor paused, its time
    /// come) or marked for removal. Lets a caller skip starting a tick that would do nothing.
    static bool HasDueWork();

    /// Jobs held in the queues (for diagnostics and tests).
    static size_t TaskCount();

    /// The container's logger (tag "TimesTaskManager") once there is one, else a silent one.
    static std::shared_ptr<ILogger> Logger();

    /// Forgets every job, mark and running tick, and the logger. For tests only: games never
    /// call it (the service lives for the whole run).
    static void Reset();

private:
    [[noreturn]] static void FailNullFunc();
};

}  // namespace Tessik::Common
