#pragma once
/// CalculateExtensions: small vector helpers.

#include <cmath>

#include "platform/Math.h"

namespace OFramework {

class CalculateExtensions {
public:
    CalculateExtensions() = delete;

    /// `v` turned counter-clockwise by `angle` radians.
    static Engine::Vector2 Rotate(Engine::Vector2 v, float angle) {
        const float c = std::cos(angle);
        const float s = std::sin(angle);
        return Engine::Vector2(v.x * c - v.y * s, v.x * s + v.y * c);
    }
};

}  // namespace OFramework
