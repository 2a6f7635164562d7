#include "framework/Timers/TimerInfo.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace OFramework::Timers {
namespace {

// Ties go to the even neighbour, independent of the floating-point environment.
float RoundHalfToEven(float x) {
    const float r = std::round(x);
    if (std::fabs(x - std::trunc(x)) == 0.5f) return 2.0f * std::round(x * 0.5f);
    return r;
}

// The number of whole periods in `elapsed`, kept inside int so the cast stays defined.
int ElapsedPeriods(float elapsed, float interval) {
    constexpr float kMax = 2147483520.0f;  // the largest float below INT_MAX
    const float periods = RoundHalfToEven(elapsed / interval);
    if (!(periods < kMax)) return std::numeric_limits<int>::max();
    return static_cast<int>(periods);
}

}  // namespace

TimerInfo::TimerInfo(float interval, float delay, int count, std::function<void(int)> callback,
                     std::function<void(float)> frameCallback)
    : _count(count),
      _callback(std::move(callback)),
      _frameCallback(std::move(frameCallback)),
      _interval(interval),
      _delay(delay),
      _isDisposed(count == 0) {}

void TimerInfo::Invoke(float dt) {
    if (_isDisposed) return;
    _deltaTime += dt;

    if (_delay >= 0) {
        if (_deltaTime <= _delay) return;
        _deltaTime -= _delay;
        _delay = -1;
        _count -= 1;
        _isDisposed = _count == 0;
        if (_callback) _callback(1);
        return;
    }

    if (_deltaTime <= _interval) return;

    if (_interval >= 0) {
        int n;
        if (_interval == 0) {
            // A zero period has no finite number of elapsed periods: fire once per tick.
            n = 1;
            _deltaTime = 0;
        } else {
            n = ElapsedPeriods(_deltaTime, _interval);
        }
        if (_count >= 1) {
            n = std::min(n, _count);
            _count -= n;
            _isDisposed = _count == 0;
        }
        if (_interval > 0) _deltaTime -= _interval * static_cast<float>(n);
        if (_callback) _callback(n);
        return;
    }

    const float elapsed = _deltaTime;
    _deltaTime = 0;
    _count -= 1;
    _isDisposed = _count == 0;
    if (_frameCallback) _frameCallback(elapsed);
}

void TimerInfo::DisposeInvoke() {
    if (_isDisposed) return;
    _isDisposed = true;
    if (_callback) _callback(_count);
}

}  // namespace OFramework::Timers
