#pragma once
/// The running engine: clock, frame time, Game Loop, scenes. One Runtime exists at a time; the
/// static facades (Time, SceneManager::Instance, frame waits) reach it through Current().
/// Destroying the Runtime destroys every scene object and every suspended coroutine.
/// Frame order: see PlayerLoop.h.
///
/// What belongs to one run (asset caches, the framework's managers, the self-creating
/// singletons' state) lives in the Runtime's `RunServices`: a new Runtime starts without it and
/// destroying the Runtime ends it, after its objects and coroutines are gone.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/PlayerLoop.h"
#include "platform/SceneManager.h"
#include "platform/Time.h"

namespace Engine {

/// The state of one run, by type: created on first use, ended with the run in the reverse
/// order of creation (end callbacks first, also in reverse order). Thread-safe.
class RunServices {
public:
    RunServices() = default;
    RunServices(const RunServices&) = delete;
    RunServices& operator=(const RunServices&) = delete;
    ~RunServices() { End(); }

    /// The running engine's services; between runs (no Runtime), one process-wide set.
    static RunServices& Current();

    /// This run's T (default-constructed on first use).
    template <class T>
    T& Get() {
        std::lock_guard lock(mutex_);
        for (auto& [type, item] : items_)
            if (type == typeid(T)) return *static_cast<T*>(item.get());
        auto item = std::make_shared<T>();
        T& ref = *item;
        items_.emplace_back(typeid(T), std::move(item));
        return ref;
    }
    /// This run's T, or null when none was created.
    template <class T>
    T* Find() {
        std::lock_guard lock(mutex_);
        for (auto& [type, item] : items_)
            if (type == typeid(T)) return static_cast<T*>(item.get());
        return nullptr;
    }
    /// `work` runs when the run ends, before the services are destroyed.
    void OnEnd(std::function<void()> work);
    /// Runs the end callbacks and destroys the services; what they create meanwhile ends too.
    void End();

private:
    std::recursive_mutex mutex_;
    std::vector<std::pair<std::type_index, std::shared_ptr<void>>> items_;
    std::vector<std::function<void()>> onEnd_;
};

class Runtime {
public:
    /// Without a clock the system clock is used.
    explicit Runtime(std::shared_ptr<IClock> clock = nullptr);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime& Current();
    static Runtime* TryCurrent();

    /// Thread-safe: queues `work` for the start of the next frame of the running engine; false
    /// (and `work` dropped) when none is running.
    static bool PostToMainThread(std::function<void()> work);
    /// True on the thread that created the running engine.
    static bool IsMainThread();

    /// Runs one frame at the clock's current time. Not re-entrant.
    void RunFrame();
    /// With a manual clock: advances it by `seconds`, then runs a frame. Game time moves by at
    /// most TimeState::maximumDeltaTime (1/3 s) per frame, scaled; real time by `seconds`.
    void Step(double seconds);
    /// `frames` steps of `seconds` each.
    void StepFrames(int frames, double seconds = 1.0 / 60.0);

    IClock& clock() { return *clock_; }
    /// The manual clock, or null when running on the system clock.
    ManualClock* manualClock() { return manual_; }
    TimeState& time() { return time_; }
    PlayerLoop& loop() { return loop_; }
    SceneManager& scenes();
    RunServices& services() { return services_; }
    PlayerLoopTiming currentTiming() const { return timing_; }
    /// Distinct for every Runtime of the process (services keyed to one Runtime check it).
    std::uint64_t id() const { return id_; }

private:
    void RunPhase(PlayerLoopTiming timing);

    std::shared_ptr<IClock> clock_;
    ManualClock* manual_ = nullptr;
    TimeState time_;
    PlayerLoop loop_;
    std::unique_ptr<SceneManager> scenes_;
    RunServices services_;
    PlayerLoopTiming timing_ = PlayerLoopTiming::PreUpdate;
    std::thread::id mainThread_;
    bool inFrame_ = false;
    std::uint64_t id_;
};

}  // namespace Engine
