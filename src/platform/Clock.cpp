/*
 * Supplies elapsed time and UTC from either the machine or a hand-driven counter. SystemClock
 * measures elapsed time on the steady clock, so changes to the wall clock do not disturb it.
 * ManualClock stores UTC as its value at real time zero and adds the elapsed seconds on each read.
 */
#include "platform/Clock.h"

#include <ctime>

namespace Engine {

std::int64_t IClock::LocalOffsetSeconds(UtcTime at) const {
    std::time_t t = std::chrono::system_clock::to_time_t(at);
    std::tm local{};
    // The offset is the one in force at `at`, daylight saving included; one hour ahead of UTC
    // gives 3600.
    localtime_r(&t, &local);
    return local.tm_gmtoff;
}

SystemClock::SystemClock() : start_(std::chrono::steady_clock::now()) {}

double SystemClock::RealtimeSinceStartup() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

UtcTime SystemClock::UtcNow() const {
    return std::chrono::system_clock::now();
}

ManualClock::ManualClock(UtcTime utcStart) : utcAtZero_(utcStart) {}

UtcTime ManualClock::DefaultStart() {
    using namespace std::chrono;
    return sys_days{year{2026} / January / 1};
}

void ManualClock::Advance(double seconds) {
    // Zero and negative steps are ignored, so real time never goes back.
    if (seconds > 0) realtime_ += seconds;
}

void ManualClock::SetUtcNow(UtcTime now) {
    // Moves the origin, not the elapsed time. UtcNow adds back the same rounded amount, so it
    // returns exactly `now` until the next Advance.
    utcAtZero_ = now - std::chrono::round<std::chrono::system_clock::duration>(
                           std::chrono::duration<double>(realtime_));
}

UtcTime ManualClock::UtcNow() const {
    // Rounded, not truncated: ten steps of 0.1 s read as exactly one second later.
    return utcAtZero_ + std::chrono::round<std::chrono::system_clock::duration>(
                            std::chrono::duration<double>(realtime_));
}

std::int64_t ManualClock::LocalOffsetSeconds(UtcTime at) const {
    return hasLocalOffset_ ? localOffset_ : IClock::LocalOffsetSeconds(at);
}

}  // namespace Engine
