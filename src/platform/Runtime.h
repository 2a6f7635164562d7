#pragma once
/// The running engine: clock, frame time, Game Loop, scenes. One Runtime exists at a time; the
/// static facades (Time, SceneManager::Instance, frame waits) reach it through Current().
/// Destroying the Runtime destroys every scene object and every suspended coroutine.

#include <memory>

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

    /// Runs one frame at the clock's current time.
    void RunFrame();
    /// With a manual clock: advances it by `seconds`, then runs a frame.
    void Step(double seconds);
    /// `frames` steps of `seconds` each.
    void StepFrames(int frames, double seconds = 1.0 / 60.0);

    IClock& clock() { return *clock_; }
    /// The manual clock, or null when running on the system clock.
    ManualClock* manualClock() { return manual_; }
    TimeState& time() { return time_; }
    PlayerLoop& loop() { return loop_; }
    SceneManager& scenes() { return *scenes_; }
    PlayerLoopTiming currentTiming() const { return timing_; }

private:
    void RunPhase(PlayerLoopTiming timing);

    std::shared_ptr<IClock> clock_;
    ManualClock* manual_ = nullptr;
    TimeState time_;
    PlayerLoop loop_;
    std::unique_ptr<SceneManager> scenes_;
    PlayerLoopTiming timing_ = PlayerLoopTiming::PreUpdate;
    Runtime* previous_ = nullptr;
};

}  // namespace Engine
