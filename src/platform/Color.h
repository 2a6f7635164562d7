/*
 * Holds a colour value and the ways to build, blend, multiply and compare one. Byte and hex input
 * both pass through FromBytes, which scales 255 to 1. The float constructors and operators do not
 * clamp, so results stay in range only if their inputs do.
 */
#pragma once
/// Colours as four floats in [0, 1] (red, green, blue, alpha), as scene data is authored.

#include <cmath>
#include <optional>
#include <string_view>

#include "platform/Math.h"

namespace Engine {

struct Color {
    float r = 0, g = 0, b = 0, a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    // These are the byte values 235 and 4 divided by 255.
    static constexpr Color yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }

    /// From 8-bit channels.
    static constexpr Color FromBytes(int r, int g, int b, int a = 255) {
        return {static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                static_cast<float>(b) / 255.0f, static_cast<float>(a) / 255.0f};
    }

    /// "#RRGGBB" or "#RRGGBBAA" (hex digits of either case); nothing for anything else.
    static std::optional<Color> FromHtml(std::string_view text) {
        // Only these two lengths pass, which keeps the pair indexing below within the text.
        if (text.size() != 7 && text.size() != 9) return std::nullopt;
        if (text[0] != '#') return std::nullopt;
        auto digit = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        // Alpha starts at 255, so six digits give an opaque colour: "#FF8000" becomes 255, 128, 0,
        // 255.
        int v[4] = {0, 0, 0, 255};
        // Runs three times for seven characters and four times for nine, reading two digits after
        // the '#' each time.
        for (size_t i = 0; i * 2 + 1 < text.size(); ++i) {
            int hi = digit(text[1 + i * 2]), lo = digit(text[2 + i * 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            v[i] = hi * 16 + lo;
        }
        return FromBytes(v[0], v[1], v[2], v[3]);
    }

    static Color Lerp(Color x, Color y, float t) {
        // Clamping t keeps the result between the two colours: -1 gives x and 2 gives y.
        t = Mathf::Clamp01(t);
        return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t,
                x.a + (y.a - x.a) * t};
    }

    // Compares exactly, with no tolerance, so a computed colour may differ from a written one by
    // rounding.
    friend constexpr bool operator==(Color x, Color y) {
        return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
    }
    // Multiplies channel by channel, alpha included: white leaves the other colour unchanged, and
    // two alphas of 0.5 give 0.25.
    friend constexpr Color operator*(Color x, Color y) {
        return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a};
    }
};

}  // namespace Engine
