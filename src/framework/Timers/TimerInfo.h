#pragma once
/// TimerInfo: one scheduled timer and the handle its caller keeps. A channel (`Timer`) feeds it
/// the elapsed real time once per frame through Invoke(); the timer itself decides whether and
/// how many times to fire. All use is on the main thread.

#include <functional>

namespace OFramework::Timers {

class TimerInfo {
public:
    /// `interval` -1 makes a per-frame timer (it calls `frameCallback`); any other interval calls
    /// `callback` with the number of periods that elapsed. `delay` -1 skips the delay phase.
    /// A `count` of 0 makes a timer that is finished from the start; a negative count never runs
    /// out.
    TimerInfo(float interval, float delay, int count, std::function<void(int)> callback,
              std::function<void(float)> frameCallback = {});

    /// Adds `dt` seconds and fires when due; several elapsed periods fire as one call with their
    /// number. A finished timer ignores it. Exceptions from the callbacks propagate; the time and
    /// count of the firing are already consumed by then.
    void Invoke(float dt);

    /// Marks the timer finished; its channel drops it at the next tick.
    void Dispose() { _isDisposed = true; }
    /// Fires once with the remaining count, then marks the timer finished. Does nothing on a
    /// timer that has already finished, so a callback never runs past its end.
    void DisposeInvoke();

    bool IsDisposed() const { return _isDisposed; }
    float Interval() const { return _interval; }
    float Delay() const { return _delay; }
    /// Accumulated time not yet consumed; negative when a firing was rounded up.
    float DeltaTime() const { return _deltaTime; }
    /// Remaining firings; negative means unlimited.
    int Count() const { return _count; }

private:
    float _deltaTime = 0;
    int _count;
    std::function<void(int)> _callback;
    std::function<void(float)> _frameCallback;
    float _interval;
    float _delay;
    bool _isDisposed;
};

}  // namespace OFramework::Timers
