/*
 * Hands out named timer channels and passes each scheduling call on to the channel it names. The
 * channels live as components on one host object, and the map from name to channel holds engine
 * references that read null once the component is gone. Every lookup first makes sure the host
 * exists, then reuses the live channel or adds a new one, so callers need no setup call beyond a
 * running runtime. Destruction pauses the channels and then destroys the host.
 */
#include "framework/Timers/TimerManager.h"

#include <utility>

#include "platform/Runtime.h"

namespace OFramework::Timers {

TimerManager::~TimerManager() {
    // The host may belong to a Runtime that is already gone; the Refs then read null.
    if (!Engine::Runtime::TryCurrent()) return;
    // Pausing stops a channel's routine, so no callback depends on how soon Destroy takes effect.
    // A channel already destroyed reads null and is passed over.
    for (auto& [name, ref] : _timers)
        if (auto timer = ref.Get()) timer->SetIsActive(false);
    if (auto host = _host.Get()) Engine::Destroy(std::static_pointer_cast<Engine::Object>(host));
}

void TimerManager::Initialize() {
    EnsureHost();
}

Engine::GameObject& TimerManager::EnsureHost() {
    if (auto host = _host.Get()) return *host;
    // Channels die with their host; a new host starts without any.
    _timers.clear();
    auto host = Engine::GameObject::Create(std::string(HostName));
    Engine::DontDestroyOnLoad(*host);
    _host = host;
    return *host;
}

// Creates the channel too when the name is new, so it cannot be used to test whether one exists.
std::shared_ptr<Timer> TimerManager::GetTimer(std::string_view timerName) {
    return GetOrCreateTimer(timerName);
}

std::shared_ptr<Timer> TimerManager::GetOrCreateTimer(std::string_view timerName) {
    // This must come before the lookup: a missing host makes EnsureHost clear the map, which would
    // invalidate an iterator taken earlier.
    Engine::GameObject& host = EnsureHost();
    auto it = _timers.find(timerName);
    if (it != _timers.end()) {
        if (auto timer = it->second.Get()) return timer;
        // The dead entry has to go, because emplace keeps an existing key as it is. Left in place,
        // it would hide the new channel and each later call would add one more component.
        _timers.erase(it);
    }
    auto timer = host.AddComponent<Timer>();
    timer->timerName = std::string(timerName);
    _timers.emplace(std::string(timerName), timer);
    return timer;
}

std::shared_ptr<TimerInfo> TimerManager::Interval(float seconds,
                                                  std::function<void(int)> onInterval, int count,
                                                  std::string_view timerName) {
    return GetOrCreateTimer(timerName)->Interval(seconds, std::move(onInterval), count);
}

std::shared_ptr<TimerInfo> TimerManager::Interval(float seconds, float delay,
                                                  std::function<void(int)> onInterval, int count,
                                                  std::string_view timerName) {
    return GetOrCreateTimer(timerName)->Interval(seconds, delay, std::move(onInterval), count);
}

std::shared_ptr<TimerInfo> TimerManager::IntervalFrame(float delay,
                                                       std::function<void(float)> onInterval,
                                                       int count, std::string_view timerName) {
    return GetOrCreateTimer(timerName)->IntervalFrame(delay, std::move(onInterval), count);
}

std::shared_ptr<TimerInfo> TimerManager::Delay(float seconds, std::function<void()> onDelay,
                                               std::string_view timerName) {
    return GetOrCreateTimer(timerName)->Delay(seconds, std::move(onDelay));
}

Engine::Task<void> TimerManager::DelayTask(float seconds, std::string_view timerName) {
    return GetOrCreateTimer(timerName)->DelayTask(seconds);
}

// The TimeSpan overloads take any chrono duration: 250ms arrives as 0.25 seconds. A plain number
// does not convert to a duration implicitly, so it picks the float overloads.
std::shared_ptr<TimerInfo> TimerManager::Interval(TimeSpan seconds,
                                                  std::function<void(int)> onInterval, int count,
                                                  std::string_view timerName) {
    return GetOrCreateTimer(timerName)->Interval(seconds, std::move(onInterval), count);
}

std::shared_ptr<TimerInfo> TimerManager::Interval(TimeSpan seconds, TimeSpan delay,
                                                  std::function<void(int)> onInterval, int count,
                                                  std::string_view timerName) {
    return GetOrCreateTimer(timerName)->Interval(seconds, delay, std::move(onInterval), count);
}

std::shared_ptr<TimerInfo> TimerManager::IntervalFrame(TimeSpan delay,
                                                       std::function<void(float)> onInterval,
                                                       int count, std::string_view timerName) {
    return GetOrCreateTimer(timerName)->IntervalFrame(delay, std::move(onInterval), count);
}

std::shared_ptr<TimerInfo> TimerManager::Delay(TimeSpan seconds, std::function<void()> onDelay,
                                               std::string_view timerName) {
    return GetOrCreateTimer(timerName)->Delay(seconds, std::move(onDelay));
}

Engine::Task<void> TimerManager::DelayTask(TimeSpan seconds, std::string_view timerName) {
    return GetOrCreateTimer(timerName)->DelayTask(seconds);
}

}  // namespace OFramework::Timers
