/*
 * Decides when a repeating job is due and keeps its run count and next due time. Nothing here
 * waits: a job runs only when Execute is called at or after that time.
 */
#include "common/TimesTask.h"

#include <exception>

#include "platform/Runtime.h"
#include "platform/Time.h"

namespace Tessik::Common {

TimesTaskAbstract::TimesTaskAbstract(int delay, int interval, int maxTimes)
    : id_(Engine::Guid::NewGuid()),
      startTime_(Now() + std::chrono::milliseconds(delay)),
      interval_(interval),
      maxTimes_(interval == 0 ? 1 : maxTimes),
      nextTime_(startTime_) {}

Engine::UtcTime TimesTaskAbstract::Now() {
    if (Engine::Runtime::TryCurrent()) return Engine::Time::LocalNow();
    Engine::SystemClock clock;
    auto now = clock.UtcNow();
    return now + std::chrono::seconds(clock.LocalOffsetSeconds(now));
}

Engine::Task<void> TimesTaskAbstract::Execute() {
    if (IsFinished() || isPausing_) return {};
    const auto now = Now();
    if (now < nextTime_) return {};
    Engine::Task<void> run;
    try {
        run = Invoke();
    } catch (...) {
        run = Engine::Task<void>::FromException(std::current_exception());
    }
    ++currentTimes_;
    // Counted from this run's start, so missed intervals are not made up: with interval 1000, a
    // run due at 5000 but started at 7300 is next due at 8300.
    nextTime_ = now + std::chrono::milliseconds(interval_);
    return run;
}

void TimesTaskAbstract::Resume() {
    nextTime_ = Now() + std::chrono::milliseconds(interval_);
    isPausing_ = false;
}

}  // namespace Tessik::Common
