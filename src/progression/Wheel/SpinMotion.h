#pragma once
/// The motion the wheel and the reel share: speeding up to a loop speed, and a constant
/// deceleration that reaches zero exactly when the distance left is used up.

#include <algorithm>
#include <cmath>
#include <functional>

namespace Engine {
class GameObject;
}

namespace Marrowby::Play {

/// The callbacks a spinning component reports through (each run with TryInvoke).
struct SpinCallbacks {
    /// An item object and the item index it shows.
    using ItemCallback = std::function<void(Engine::GameObject&, int)>;
    using Callback = std::function<void()>;

    ItemCallback onItemRefresh;
    Callback onSpin;
    Callback onEnterLoop;
    Callback onExitLoop;
    ItemCallback onStop;
};

}  // namespace Marrowby::Play

namespace Marrowby::Play::SpinMotion {

/// How close to the loop speed counts as reaching it.
inline constexpr float kSpeedEpsilon = 0.000001f;

/// Moves `speed` toward `loopSpeed` by `upSpeed` × `dt`; true once it is within the epsilon.
inline bool SpeedUp(float& speed, float loopSpeed, float upSpeed, float dt) {
    if (speed < loopSpeed)
        speed = std::min(loopSpeed, speed + upSpeed * dt);
    else
        speed = std::max(loopSpeed, speed - upSpeed * dt);
    return std::fabs(speed - loopSpeed) < kSpeedEpsilon;
}

/// One frame of stopping: slows `speed` so that it would reach zero exactly as `left` is used
/// up, takes this frame's step off `left` and returns it. At rest (speed 0) nothing moves.
inline float DecelerateStep(float& speed, float& left, float dt) {
    if (speed > 0) speed = speed - dt * speed / (dt + left / (0.5f * speed));
    const float step = std::min(left, dt * speed);
    left -= step;
    return step;
}

}  // namespace Marrowby::Play::SpinMotion
