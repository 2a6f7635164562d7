#pragma once
/// Frame time of the running engine (the current Runtime). Game time follows the time scale;
/// real time and "now" do not.

#include <cstdint>

#include "platform/Clock.h"

namespace Engine {

struct TimeState {
    long long frameCount = 0;
    double time = 0;       // scaled game time at the start of this frame
    double deltaTime = 0;  // scaled, capped by maximumDeltaTime
    double unscaledTime = 0;
    double unscaledDeltaTime = 0;
    double timeScale = 1;
    double fixedDeltaTime = 0.02;
    double fixedTime = 0;
    double maximumDeltaTime = 1.0 / 3.0;
    double lastRealtime = 0;
    bool inFixedTimeStep = false;
};

class Time {
public:
    static long long frameCount();
    /// Game time; inside the fixed step, the fixed time.
    static double time();
    /// Frame delta; inside the fixed step, fixedDeltaTime.
    static double deltaTime();
    static double unscaledTime();
    static double unscaledDeltaTime();
    static double fixedDeltaTime();
    static double fixedTime();
    static double timeScale();
    static void SetTimeScale(double scale);
    static double realtimeSinceStartup();
    static UtcTime UtcNow();
    /// The local wall-clock reading as a time point (UTC now shifted by the local offset).
    static UtcTime LocalNow();
    static std::int64_t LocalOffsetSeconds();
};

}  // namespace Engine
