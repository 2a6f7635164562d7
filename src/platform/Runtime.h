#pragma once
/// The running engine: clock, frame time, Game Loop, scenes. One Runtime exists at a time; the
/// static facades (Time, SceneManager::Instance, frame waits) reach it through Current().
/// Destroying the Runtime destroys every scene object and every suspended coroutine.
/// Frame order: see PlayerLoop.h.

#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "platform/Clock.h"
#include "platform/PlayerLoop.h"
#include "platform/SceneManager.h"
#include "platform/Time.h"

namespace Engine {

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
    PlayerLoopTiming timing_ = PlayerLoopTiming::PreUpdate;
    std::thread::id mainThread_;
    bool inFrame_ = false;
    std::uint64_t id_;
};

}  // namespace Engine
