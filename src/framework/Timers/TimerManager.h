#pragma once
/// TimerManager: named timer channels for the whole game. Every channel is a `Timer` component
/// on one host object, "Orrin.TimerManager", that survives scene loads. Every operation takes the
/// channel's name ("default" unless given) and creates the channel on first use.
///
/// The host is made by Initialize(), or on first use if Initialize() has not run or the host has
/// been destroyed since (its channels and their pending timers go with it). Either way a running
/// Engine::Runtime is required; without one the call throws std::logic_error.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "framework/ManagerBase.h"
#include "framework/Timers/Timer.h"
#include "framework/Timers/TimerInfo.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/Task.h"

namespace OFramework::Timers {

class TimerManager : public OFramework::ManagerBase<TimerManager> {
public:
    static constexpr std::string_view TypeName = "OFramework.Timers.TimerManager";
    static constexpr std::string_view DefaultTimerName = "default";
    /// The name of the host scene object.
    static constexpr std::string_view HostName = "Orrin.TimerManager";

    TimerManager() = default;
    /// Stops every channel and destroys the host, so no timer fires for a manager that is gone.
    ~TimerManager() override;
    TimerManager(const TimerManager&) = delete;
    TimerManager& operator=(const TimerManager&) = delete;

    /// Creates the host object (kept across scene loads).
    void Initialize() override;

    /// The channel `timerName`, created if missing.
    std::shared_ptr<Timer> GetTimer(std::string_view timerName = DefaultTimerName);
    std::shared_ptr<Timer> GetOrCreateTimer(std::string_view timerName);

    /// See Timer for what each operation does.
    std::shared_ptr<TimerInfo> Interval(float seconds, std::function<void(int)> onInterval,
                                        int count = -1,
                                        std::string_view timerName = DefaultTimerName);
    std::shared_ptr<TimerInfo> Interval(float seconds, float delay,
                                        std::function<void(int)> onInterval, int count = -1,
                                        std::string_view timerName = DefaultTimerName);
    std::shared_ptr<TimerInfo> IntervalFrame(float delay, std::function<void(float)> onInterval,
                                             int count = -1,
                                             std::string_view timerName = DefaultTimerName);
    std::shared_ptr<TimerInfo> Delay(float seconds, std::function<void()> onDelay,
                                     std::string_view timerName = DefaultTimerName);
    Engine::Task<void> DelayTask(float seconds, std::string_view timerName = DefaultTimerName);

    std::shared_ptr<TimerInfo> Interval(TimeSpan seconds, std::function<void(int)> onInterval,
                                        int count = -1,
                                        std::string_view timerName = DefaultTimerName);
    std::shared_ptr<TimerInfo> Interval(TimeSpan seconds, TimeSpan delay,
                                        std::function<void(int)> onInterval, int count = -1,
                                        std::string_view timerName = DefaultTimerName);
    std::shared_ptr<TimerInfo> IntervalFrame(TimeSpan delay, std::function<void(float)> onInterval,
                                             int count = -1,
                                             std::string_view timerName = DefaultTimerName);
    std::shared_ptr<TimerInfo> Delay(TimeSpan seconds, std::function<void()> onDelay,
                                     std::string_view timerName = DefaultTimerName);
    Engine::Task<void> DelayTask(TimeSpan seconds, std::string_view timerName = DefaultTimerName);

    /// The host object, or null before it is made or once destroyed.
    std::shared_ptr<Engine::GameObject> Host() const { return _host.Get(); }

private:
    Engine::GameObject& EnsureHost();

    std::map<std::string, Engine::Ref<Timer>, std::less<>> _timers;
    Engine::Ref<Engine::GameObject> _host;
};

}  // namespace OFramework::Timers
