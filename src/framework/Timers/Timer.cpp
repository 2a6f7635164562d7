/*
 * Drives a channel of timers from one coroutine that wakes once per frame. The scheduling methods
 * build a TimerInfo and pass it to Add, which appends it and starts the routine when none is
 * running. Run measures the real time spent waiting, scales it and hands it to Tick, which invokes
 * the timers and then drops the disposed ones. The routine ends when the list is empty or the
 * channel is paused or destroyed; after the first two, Add or SetIsActive(true) can start a new
 * one.
 */
#include "framework/Timers/Timer.h"

#include <exception>
#include <utility>

#include "framework/PDebug.h"
#include "platform/PlayerLoop.h"
#include "platform/Time.h"

namespace OFramework::Timers {
namespace {

float Seconds(TimeSpan span) {
    return static_cast<float>(span.count());
}

Engine::Task<void> WaitDisposed(std::shared_ptr<TimerInfo> info,
                                Engine::CancellationToken destroyed) {
    // g++ 12 destroys a lambda temporary of a co_await expression twice, so the awaiters here
    // are named locals.
    auto disposed = Engine::WaitUntil([info] { return info->IsDisposed(); },
                                      Engine::PlayerLoopTiming::Update, std::move(destroyed));
    co_await disposed;
}

}  // namespace

std::shared_ptr<TimerInfo> Timer::Interval(float seconds, std::function<void(int)> onInterval,
                                           int count) {
    return Add(std::make_shared<TimerInfo>(seconds, 0.0f, count, std::move(onInterval)));
}

std::shared_ptr<TimerInfo> Timer::Interval(float seconds, float delay,
                                           std::function<void(int)> onInterval, int count) {
    return Add(std::make_shared<TimerInfo>(seconds, delay, count, std::move(onInterval)));
}

std::shared_ptr<TimerInfo> Timer::IntervalFrame(float delay, std::function<void(float)> onInterval,
                                                int count) {
    return Add(std::make_shared<TimerInfo>(-1.0f, delay, count, nullptr, std::move(onInterval)));
}

std::shared_ptr<TimerInfo> Timer::Delay(float seconds, std::function<void()> onDelay) {
    std::function<void(int)> callback;
    // An empty onDelay leaves the callback empty too; wrapping it would make a callable that
    // throws std::bad_function_call when invoked.
    if (onDelay) callback = [action = std::move(onDelay)](int) { action(); };
    return Add(std::make_shared<TimerInfo>(0.0f, seconds, 1, std::move(callback)));
}

Engine::Task<void> Timer::DelayTask(float seconds) {
    // With no callback, disposal of the timer is what completes the returned task: WaitDisposed
    // polls for it in Update, under the channel's destroy token.
    auto info = Add(std::make_shared<TimerInfo>(0.0f, seconds, 1, nullptr));
    return WaitDisposed(std::move(info), GetCancellationTokenOnDestroy());
}

std::shared_ptr<TimerInfo> Timer::Interval(TimeSpan seconds, std::function<void(int)> onInterval,
                                           int count) {
    return Interval(Seconds(seconds), std::move(onInterval), count);
}

std::shared_ptr<TimerInfo> Timer::Interval(TimeSpan seconds, TimeSpan delay,
                                           std::function<void(int)> onInterval, int count) {
    return Interval(Seconds(seconds), Seconds(delay), std::move(onInterval), count);
}

std::shared_ptr<TimerInfo> Timer::IntervalFrame(TimeSpan delay,
                                                std::function<void(float)> onInterval, int count) {
    return IntervalFrame(Seconds(delay), std::move(onInterval), count);
}

std::shared_ptr<TimerInfo> Timer::Delay(TimeSpan seconds, std::function<void()> onDelay) {
    return Delay(Seconds(seconds), std::move(onDelay));
}

Engine::Task<void> Timer::DelayTask(TimeSpan seconds) {
    return DelayTask(Seconds(seconds));
}

void Timer::SetIsActive(bool value) {
    if (_isActive == value) return;
    _isActive = value;
    if (value) {
        StartRoutine();
    } else {
        StopRoutine();
    }
}

void Timer::OnDestroy() {
    StopRoutine();
}

std::shared_ptr<TimerInfo> Timer::Add(std::shared_ptr<TimerInfo> info) {
    _timerInfos.push_back(info);
    ++_infoCount;
    StartRoutine();
    return info;
}

void Timer::StartRoutine() {
    // Only one routine may be current, or timers would be ticked twice per frame. A paused channel
    // also returns here, so timers added meanwhile stay in the list until SetIsActive(true).
    if (!_isActive || _routine || _infoCount <= 0) return;
    // A destroyed channel keeps its timers but never ticks again.
    if (IsDestroyed() || GetCancellationTokenOnDestroy().IsCancellationRequested()) return;
    // Each run gets a fresh source because a cancelled one stays cancelled. Run also takes shared
    // ownership of the channel, keeping it alive while the routine waits.
    _routineCts.emplace();
    _routine = Run(self<Timer>(), _routineCts->Token(), GetCancellationTokenOnDestroy());
    _routine->Forget();
}

void Timer::StopRoutine() {
    // The routine sees the cancellation at its next wake-up and leaves without touching us.
    if (_routineCts) _routineCts->Cancel();
    _routineCts.reset();
    _routine.reset();
}

void Timer::Tick(float dt) {
    // Timers scheduled by a callback wait for the next tick; the list only grows meanwhile.
    const int count = _infoCount;
    for (int i = 0; i < count; ++i) {
        // Refers to the TimerInfo itself, not to its slot in the vector, so it stays valid if a
        // callback adds a timer and the vector reallocates.
        TimerInfo& info = *_timerInfos[static_cast<size_t>(i)];
        try {
            info.Invoke(dt);
            if (info.IsDisposed()) _isNeedRemoved = true;
        } catch (...) {
            PDebug::LogError("Timer {0} callback error : {1}", timerName,
                             Engine::ExceptionText(std::current_exception()));
        }
    }
    // Removal waits until the loop is over, so the indices above stay valid. With five timers of
    // which two are disposed, _infoCount drops to 3; at 0 the loop in Run ends.
    if (_isNeedRemoved) {
        const auto removed = std::erase_if(
            _timerInfos, [](const std::shared_ptr<TimerInfo>& t) { return t->IsDisposed(); });
        _infoCount -= static_cast<int>(removed);
        _isNeedRemoved = false;
    }
}

Engine::Task<void> Timer::Run(std::shared_ptr<Timer> self, Engine::CancellationToken run,
                              Engine::CancellationToken destroyed) {
    while (self->_infoCount > 0) {
        // Sampled afresh before every wait, so time spent paused is never charged to the timers
        // when a new routine starts.
        self->_lastRealtime = Engine::Time::realtimeSinceStartup();
        try {
            auto nextFrame = Engine::NextFrame(Engine::PlayerLoopTiming::Update, run);
            co_await nextFrame;
        } catch (const Engine::OperationCanceledException&) {
            co_return;
        }
        if (run.IsCancellationRequested() || destroyed.IsCancellationRequested()) co_return;
        const double elapsed = Engine::Time::realtimeSinceStartup() - self->_lastRealtime;
        // A wait of 0.02 s at a timeScale of 0.5 advances the timers by 0.01 s.
        self->Tick(static_cast<float>(elapsed * self->timeScale));
        // A callback may have paused the channel (a newer routine may even be waiting already).
        if (run.IsCancellationRequested() || destroyed.IsCancellationRequested()) co_return;
    }
    // Reached only when the list ran empty. Clearing _routine lets the next Add start again; the
    // early exits skip this because the fields may by then belong to a newer routine.
    self->_routine.reset();
    self->_routineCts.reset();
}

}  // namespace OFramework::Timers
