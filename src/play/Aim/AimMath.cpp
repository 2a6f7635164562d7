/*
 * Turns aim directions into signed angles from up and back. ClampAim and InCone both build on
 * SignedAngle, so a nearly zero direction counts as straight up and inside the cone.
 */
#include "play/Aim/AimMath.h"

#include <algorithm>
#include <cmath>

namespace Game::BVB::Aim {

Engine::Vector2 Up() {
    return {0, 1};
}

float SignedAngle(Engine::Vector2 from, Engine::Vector2 to) {
    if (from.x * from.x + from.y * from.y < 1e-15f || to.x * to.x + to.y * to.y < 1e-15f) return 0;
    const float cross = from.x * to.y - from.y * to.x;
    const float dot = from.x * to.x + from.y * to.y;
    float a = std::atan2(cross, dot) / kDegToRad;
    // atan2 answers -180 for the exact opposite direction; the range is (-180, 180].
    if (a <= -180.0f) a = 180.0f;
    return a;
}

float UnsignedAngle(Engine::Vector2 a, Engine::Vector2 b) {
    const double la = std::sqrt(double(a.x) * a.x + double(a.y) * a.y);
    const double lb = std::sqrt(double(b.x) * b.x + double(b.y) * b.y);
    const double lengths = la * lb;
    if (lengths < 1e-15) return 0;
    // Rounding can push the cosine of parallel vectors just past 1, where acos would return NaN.
    const double c = std::clamp((double(a.x) * b.x + double(a.y) * b.y) / lengths, -1.0, 1.0);
    return static_cast<float>(std::acos(c) / double(kDegToRad));
}

Engine::Vector2 RotateDegrees(Engine::Vector2 v, float degrees) {
    const float r = degrees * kDegToRad;
    const float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// maxFireAngle must not be negative, or clamp's bounds cross. Aiming right, (1, 0), is -90
// degrees; with a limit of 60 it becomes -60 and about (0.87, 0.5).
ClampedAim ClampAim(Engine::Vector2 direction, float maxFireAngle) {
    const float a = std::clamp(SignedAngle(Up(), direction), -maxFireAngle, maxFireAngle);
    return {RotateDegrees(Up(), a), a};
}

bool InCone(Engine::Vector2 direction, float maxFireAngle) {
    const float b = SignedAngle(direction, Up());
    return b >= -maxFireAngle && b <= maxFireAngle;
}

}  // namespace Game::BVB::Aim
