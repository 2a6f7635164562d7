#pragma once
/// Timer: one timer channel, a component on the timer manager's host object. Its timers measure
/// real time, so they keep running while game time is paused or slowed; the channel's own
/// `timeScale` speeds them all up, and IsActive pauses them all without catching up later.
///
/// While the channel is active and holds timers, a per-frame routine (a coroutine resumed at the
/// Update phase of every frame) advances each timer, in scheduling order, by the real time since
/// the previous frame. A callback that throws is logged and the next timer still runs. The
/// routine ends when the last timer is gone and starts again with the next one scheduled. It
/// stops when the channel is paused or destroyed and never resumes into a destroyed channel.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/Timers/TimerInfo.h"
#include "platform/Cancellation.h"
#include "platform/Component.h"
#include "platform/Task.h"

namespace OFramework::Timers {

/// A time span; any std::chrono duration converts to it and is used as float seconds.
using TimeSpan = std::chrono::duration<double>;

class Timer : public Engine::Component {
public:
    Timer() = default;

    /// The channel's name in the timer manager.
    std::string timerName;
    /// Factor applied to the elapsed real time of every timer of this channel.
    int timeScale = 1;

    /// Fires `onInterval(n)` at the channel's first tick, then whenever `seconds` have passed,
    /// `count` times in all (negative: until disposed). `n` is the number of periods elapsed
    /// since the previous call, normally 1.
    std::shared_ptr<TimerInfo> Interval(float seconds, std::function<void(int)> onInterval,
                                        int count = -1);
    /// As above, but the first firing comes once `delay` seconds have passed.
    std::shared_ptr<TimerInfo> Interval(float seconds, float delay,
                                        std::function<void(int)> onInterval, int count = -1);
    /// A per-frame timer: once `delay` seconds have passed, calls `onInterval(elapsed seconds)`
    /// every tick. The tick that ends the delay calls nothing but uses up one of `count`.
    std::shared_ptr<TimerInfo> IntervalFrame(float delay, std::function<void(float)> onInterval,
                                             int count = -1);
    /// Calls `onDelay()` once, after `seconds`.
    std::shared_ptr<TimerInfo> Delay(float seconds, std::function<void()> onDelay);
    /// Completes once `seconds` have passed (checked once per frame at the Update phase); ends
    /// cancelled if the channel is destroyed first.
    Engine::Task<void> DelayTask(float seconds);

    std::shared_ptr<TimerInfo> Interval(TimeSpan seconds, std::function<void(int)> onInterval,
                                        int count = -1);
    std::shared_ptr<TimerInfo> Interval(TimeSpan seconds, TimeSpan delay,
                                        std::function<void(int)> onInterval, int count = -1);
    std::shared_ptr<TimerInfo> IntervalFrame(TimeSpan delay, std::function<void(float)> onInterval,
                                             int count = -1);
    std::shared_ptr<TimerInfo> Delay(TimeSpan seconds, std::function<void()> onDelay);
    Engine::Task<void> DelayTask(TimeSpan seconds);

    bool IsActive() const { return _isActive; }
    /// Pausing keeps each timer's accumulated time; the paused span itself is never counted.
    void SetIsActive(bool value);

    /// Whether the per-frame routine is running.
    bool IsRunning() const { return _routine.has_value(); }
    /// The number of timers held, finished ones not yet dropped included.
    int InfoCount() const { return _infoCount; }

protected:
    void OnDestroy() override;

private:
    std::shared_ptr<TimerInfo> Add(std::shared_ptr<TimerInfo> info);
    void StartRoutine();
    void StopRoutine();
    void Tick(float dt);
    static Engine::Task<void> Run(std::shared_ptr<Timer> self, Engine::CancellationToken run,
                                  Engine::CancellationToken destroyed);

    std::vector<std::shared_ptr<TimerInfo>> _timerInfos;
    int _infoCount = 0;
    bool _isNeedRemoved = false;
    /// Kept in double: a float loses whole milliseconds after a few hours of run time.
    double _lastRealtime = 0;
    bool _isActive = true;
    std::optional<Engine::Task<void>> _routine;
    std::optional<Engine::CancellationTokenSource> _routineCts;
};

}  // namespace OFramework::Timers
