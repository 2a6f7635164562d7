#pragma once
/// Where the frame loop reads time. The system clock follows the machine; the manual clock
/// moves only when told, so tests and headless runs fast-forward without sleeping, and "now"
/// moves with the simulated time so timers, retries and daily resets stay coherent.

#include <chrono>
#include <cstdint>

namespace Engine {

using UtcTime = std::chrono::system_clock::time_point;

class IClock {
public:
    virtual ~IClock() = default;
    /// Seconds since start-up, never affected by the time scale.
    virtual double RealtimeSinceStartup() const = 0;
    virtual UtcTime UtcNow() const = 0;
    /// Offset of local time from UTC at `at`, in seconds.
    virtual std::int64_t LocalOffsetSeconds(UtcTime at) const;
};

class SystemClock final : public IClock {
public:
    SystemClock();
    double RealtimeSinceStartup() const override;
    UtcTime UtcNow() const override;

private:
    std::chrono::steady_clock::time_point start_;
};

class ManualClock final : public IClock {
public:
    /// Starts at `utcStart` (2026-01-01T00:00:00Z when not given) and real time 0.
    explicit ManualClock(UtcTime utcStart = DefaultStart());

    void Advance(double seconds);
    void SetUtcNow(UtcTime now);
    /// A fixed local offset instead of the machine's time zone.
    void SetLocalOffsetSeconds(std::int64_t seconds) {
        localOffset_ = seconds;
        hasLocalOffset_ = true;
    }

    double RealtimeSinceStartup() const override { return realtime_; }
    UtcTime UtcNow() const override;
    std::int64_t LocalOffsetSeconds(UtcTime at) const override;

    static UtcTime DefaultStart();

private:
    double realtime_ = 0;
    UtcTime utcAtZero_;
    std::int64_t localOffset_ = 0;
    bool hasLocalOffset_ = false;
};

}  // namespace Engine
