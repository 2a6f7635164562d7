#pragma once
/// One job of the repeating-task service (TimesTaskManager): an asynchronous function run after
/// a delay, then again every `Interval` milliseconds, `MaxTimes` times (0: without end). An
/// interval of 0 means a single run. Times are local wall-clock readings (Engine::Time::
/// LocalNow(), so the manual clock drives them in tests); the interval counts from the start of
/// a run, not its end.
///
/// `TimesTask<>` holds a function without arguments; `TimesTask<T1>` … `TimesTask<T1, T2, T3,
/// T4>` hold a function of one to four arguments and the argument values, captured at creation
/// and passed on every run. State a coroutine needs belongs in those arguments: a coroutine
/// lambda's own captures die with the lambda.
///
/// Built on any thread; Execute, Pause and Resume on the main thread.

#include <chrono>
#include <functional>
#include <stdexcept>
#include <tuple>
#include <utility>

#include "platform/Clock.h"
#include "platform/Crypto.h"
#include "platform/Task.h"

namespace Tessik::Common {

/// The message of the error raised for a job without a function.
inline constexpr const char* kTimesTaskNullFuncMessage = "The parameter func cannot be null.";

class TimesTaskAbstract {
public:
    /// `delay` and `interval` in milliseconds; the first run is due at creation + delay.
    TimesTaskAbstract(int delay, int interval, int maxTimes);
    virtual ~TimesTaskAbstract() = default;
    TimesTaskAbstract(const TimesTaskAbstract&) = delete;
    TimesTaskAbstract& operator=(const TimesTaskAbstract&) = delete;

    const Engine::Guid& Id() const { return id_; }
    Engine::UtcTime StartTime() const { return startTime_; }
    int Interval() const { return interval_; }
    /// Number of runs; 0 is unlimited. Forced to 1 when the interval is 0.
    int MaxTimes() const { return maxTimes_; }
    int CurrentTimes() const { return currentTimes_; }
    /// The earliest time of the next run.
    Engine::UtcTime NextTime() const { return nextTime_; }
    bool IsPausing() const { return isPausing_; }
    bool IsFinished() const { return maxTimes_ != 0 && currentTimes_ >= maxTimes_; }

    /// Runs the function when the job is due, neither finished nor paused: counts the run, sets
    /// the next time to now + Interval and returns the function's task. Otherwise a completed
    /// task. A function that throws counts as a run whose task failed.
    Engine::Task<void> Execute();
    void Pause() { isPausing_ = true; }
    /// The next run comes one full interval after resuming.
    void Resume();

    /// The local time jobs are measured by: the running engine's, else the machine's.
    static Engine::UtcTime Now();

protected:
    /// Starts the job's function.
    virtual Engine::Task<void> Invoke() = 0;

private:
    Engine::Guid id_;
    Engine::UtcTime startTime_;
    int interval_;
    int maxTimes_;
    int currentTimes_ = 0;
    Engine::UtcTime nextTime_;
    bool isPausing_ = false;
};

template <class... A>
class TimesTask final : public TimesTaskAbstract {
    static_assert(sizeof...(A) <= 4, "a times task takes at most four arguments");

public:
    using Func = std::function<Engine::Task<void>(A...)>;

    /// Throws std::invalid_argument ("The parameter func cannot be null.") for an empty `func`.
    TimesTask(int delay, int interval, int maxTimes, Func func, A... args)
        : TimesTaskAbstract(delay, interval, maxTimes),
          func_(std::move(func)),
          args_(std::move(args)...) {
        if (!func_) throw std::invalid_argument(kTimesTaskNullFuncMessage);
    }

protected:
    Engine::Task<void> Invoke() override { return std::apply(func_, args_); }

private:
    Func func_;
    std::tuple<A...> args_;
};

}  // namespace Tessik::Common
