#pragma once
/// Aiming geometry. Angles are degrees, counter-clockwise; "up" is (0, 1).

#include "platform/Math.h"

namespace Game::BVB::Aim {

inline constexpr float kDegToRad = 0.017453292f;

/// (0, 1).
Engine::Vector2 Up();
/// The signed angle from `from` to `to` in (-180, 180], positive when `to` is counter-clockwise
/// of `from`; 0 when either is (nearly) zero.
float SignedAngle(Engine::Vector2 from, Engine::Vector2 to);
/// The unsigned angle between `a` and `b` in [0, 180]; 0 when the product of their lengths is
/// below 1e-15 (the cosine is clamped before the arc cosine).
float UnsignedAngle(Engine::Vector2 a, Engine::Vector2 b);
/// `v` rotated counter-clockwise by `degrees`.
Engine::Vector2 RotateDegrees(Engine::Vector2 v, float degrees);

struct ClampedAim {
    /// Up rotated by `angle`.
    Engine::Vector2 direction;
    /// The signed angle from up, clamped to [-max, +max].
    float angle = 0;
};
/// The aim along `direction`, held inside the cone of +-`maxFireAngle` around up.
ClampedAim ClampAim(Engine::Vector2 direction, float maxFireAngle);
/// Whether the signed angle from `direction` to up lies in [-max, +max].
bool InCone(Engine::Vector2 direction, float maxFireAngle);

}  // namespace Game::BVB::Aim
