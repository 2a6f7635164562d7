/*
 * Supplies the small value types used to compute positions, rotations and rectangles, with float
 * components. Vector2 and Vector3 convert into each other without a cast, so a Vector3 silently
 * loses its z wherever a Vector2 is expected. Quaternion takes degrees in through Euler or
 * AngleAxis, chains rotations and turns vectors with its two multiplication operators, and gives
 * degrees back through eulerAngles. The equality operators compare exactly, so computed floats are
 * better compared with Mathf::Approximately.
 */
#pragma once
/// Vectors, rotations and matrices for the scene graph. Angles in the public API are degrees,
/// as the scene data is authored; Mathf::Deg2Rad converts.

#include <algorithm>
#include <cmath>

namespace Engine {

namespace Mathf {
inline constexpr float PI = 3.14159265358979f;
inline constexpr float Deg2Rad = PI / 180.0f;
inline constexpr float Rad2Deg = 180.0f / PI;
// Far below the rounding error of ordinary values: adding it to 1.0f still gives 1.0f.
// Approximately is the one to use for a tolerance.
inline constexpr float Epsilon = 1.17549435e-38f;
// NaN passes through, since both comparisons with it are false. When lo exceeds hi, the result is
// hi.
inline float Clamp(float v, float lo, float hi) {
    return std::min(std::max(v, lo), hi);
}
inline float Clamp01(float v) {
    return Clamp(v, 0.0f, 1.0f);
}
// Clamping t rules out extrapolation: Lerp(10, 20, 1.5f) gives 20, not 25.
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
inline bool Approximately(float a, float b) {
    // The tolerance stays at 1e-5 up to a magnitude of 10 and then grows with the larger value:
    // near 1000 it is 0.001. The fixed floor lets a tiny value match zero, which a purely relative
    // test would refuse.
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-5f);
}
}  // namespace Mathf

struct Vector2 {
    float x = 0, y = 0;
    constexpr Vector2() = default;
    constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}
    static constexpr Vector2 zero() { return {0, 0}; }
    static constexpr Vector2 one() { return {1, 1}; }
    static constexpr Vector2 up() { return {0, 1}; }
    static constexpr Vector2 down() { return {0, -1}; }
    static constexpr Vector2 right() { return {1, 0}; }
    static constexpr Vector2 left() { return {-1, 0}; }
    float magnitude() const { return std::sqrt(x * x + y * y); }
    float sqrMagnitude() const { return x * x + y * y; }
    Vector2 normalized() const {
        float m = magnitude();
        // A length of 1e-5 or less yields the zero vector instead of a division by almost nothing,
        // so callers can't assume length 1. (3, 4) has length 5 and gives (0.6, 0.8).
        return m > 1e-5f ? Vector2{x / m, y / m} : Vector2{};
    }
    static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vector2 a, Vector2 b) {
        return Vector2{a.x - b.x, a.y - b.y}.magnitude();
    }
    /// Unsigned angle in degrees.
    static float Angle(Vector2 a, Vector2 b) {
        // One root of the multiplied squares equals the product of both lengths. For (1, 0) and
        // (0, 2) it is sqrt(1 * 4) = 2; the dot product is 0, so the angle is 90.
        float d = std::sqrt(a.sqrMagnitude() * b.sqrMagnitude());
        if (d < 1e-15f) return 0;
        // Rounding can push the cosine of parallel vectors just past 1, where acos returns NaN.
        return std::acos(Mathf::Clamp(Dot(a, b) / d, -1, 1)) * Mathf::Rad2Deg;
    }
    static Vector2 Lerp(Vector2 a, Vector2 b, float t) {
        t = Mathf::Clamp01(t);
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
    }
    friend constexpr Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
    friend constexpr Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
    friend constexpr Vector2 operator-(Vector2 a) { return {-a.x, -a.y}; }
    friend constexpr Vector2 operator*(Vector2 a, float s) { return {a.x * s, a.y * s}; }
    friend constexpr Vector2 operator*(float s, Vector2 a) { return {a.x * s, a.y * s}; }
    friend constexpr Vector2 operator/(Vector2 a, float s) { return {a.x / s, a.y / s}; }
    friend constexpr bool operator==(Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; }
    Vector2& operator+=(Vector2 o) { return *this = *this + o; }
    Vector2& operator-=(Vector2 o) { return *this = *this - o; }
};

struct Vector3 {
    float x = 0, y = 0, z = 0;
    constexpr Vector3() = default;
    constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    constexpr Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}  // NOLINT: implicit as in scene code
    constexpr operator Vector2() const { return {x, y}; }   // NOLINT
    static constexpr Vector3 zero() { return {0, 0, 0}; }
    static constexpr Vector3 one() { return {1, 1, 1}; }
    static constexpr Vector3 up() { return {0, 1, 0}; }
    static constexpr Vector3 right() { return {1, 0, 0}; }
    static constexpr Vector3 forward() { return {0, 0, 1}; }
    float magnitude() const { return std::sqrt(x * x + y * y + z * z); }
    float sqrMagnitude() const { return x * x + y * y + z * z; }
    Vector3 normalized() const {
        float m = magnitude();
        return m > 1e-5f ? Vector3{x / m, y / m, z / m} : Vector3{};
    }
    static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    static Vector3 Cross(Vector3 a, Vector3 b) {
        // Operand order sets the sign: right cross up is forward, up cross right is its negative.
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    static float Distance(Vector3 a, Vector3 b) { return (a - b).magnitude(); }
    static Vector3 Lerp(Vector3 a, Vector3 b, float t) {
        t = Mathf::Clamp01(t);
        return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
    }
    static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    friend constexpr Vector3 operator+(Vector3 a, Vector3 b) {
        return {a.x + b.x, a.y + b.y, a.z + b.z};
    }
    friend constexpr Vector3 operator-(Vector3 a, Vector3 b) {
        return {a.x - b.x, a.y - b.y, a.z - b.z};
    }
    friend constexpr Vector3 operator-(Vector3 a) { return {-a.x, -a.y, -a.z}; }
    friend constexpr Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
    friend constexpr Vector3 operator*(float s, Vector3 a) { return {a.x * s, a.y * s, a.z * s}; }
    friend constexpr Vector3 operator/(Vector3 a, float s) { return {a.x / s, a.y / s, a.z / s}; }
    friend constexpr bool operator==(Vector3 a, Vector3 b) {
        return a.x == b.x && a.y == b.y && a.z == b.z;
    }
    Vector3& operator+=(Vector3 o) { return *this = *this + o; }
    Vector3& operator-=(Vector3 o) { return *this = *this - o; }
};

struct Quaternion {
    float x = 0, y = 0, z = 0, w = 1;
    static constexpr Quaternion identity() { return {0, 0, 0, 1}; }

    /// Rotation by Euler angles in degrees, applied z first, then x, then y.
    static Quaternion Euler(float ex, float ey, float ez) {
        // A quaternion stores half the angle, because rotating a vector applies it twice, once
        // from each side.
        float hx = ex * Mathf::Deg2Rad * 0.5f, hy = ey * Mathf::Deg2Rad * 0.5f,
              hz = ez * Mathf::Deg2Rad * 0.5f;
        Quaternion qx{std::sin(hx), 0, 0, std::cos(hx)};
        Quaternion qy{0, std::sin(hy), 0, std::cos(hy)};
        Quaternion qz{0, 0, std::sin(hz), std::cos(hz)};
        // The rightmost factor acts first. Euler(0, 0, 90) has z = w = 0.7071 and turns right()
        // into up().
        return qy * qx * qz;
    }
    static Quaternion Euler(Vector3 e) { return Euler(e.x, e.y, e.z); }
    static Quaternion AngleAxis(float degrees, Vector3 axis) {
        // A near-zero axis normalizes to zero, which leaves only w set; multiplying a vector by
        // that returns the vector unchanged.
        Vector3 n = axis.normalized();
        float h = degrees * Mathf::Deg2Rad * 0.5f;
        float s = std::sin(h);
        return {n.x * s, n.y * s, n.z * s, std::cos(h)};
    }
    /// Euler angles in degrees, each in [0, 360).
    Vector3 eulerAngles() const {
        // Inverse of Euler(): R = Ry * Rx * Rz.
        float sinx = 2 * (w * x - y * z);
        sinx = Mathf::Clamp(sinx, -1, 1);
        float ax, ay, az;
        // With x close to 90 or -90 degrees, y and z turn about the same line and can't be told
        // apart. The whole turn is given to y, z becomes 0, and x snaps to the exact right angle
        // from about 89.2 degrees on.
        if (std::fabs(sinx) > 0.9999f) {
            ax = std::copysign(Mathf::PI / 2, sinx);
            ay = std::atan2(2 * (x * z - w * y), 1 - 2 * (y * y + z * z)) * -1;
            az = 0;
        } else {
            ax = std::asin(sinx);
            ay = std::atan2(2 * (x * z + w * y), 1 - 2 * (x * x + y * y));
            az = std::atan2(2 * (x * y + w * z), 1 - 2 * (x * x + z * z));
        }
        auto wrap = [](float rad) {
            float d = rad * Mathf::Rad2Deg;
            // fmod keeps the sign, so -90 stays -90 here and the next step makes it 270.
            d = std::fmod(d, 360.0f);
            if (d < 0) d += 360.0f;
            // Rounding noise just below zero, such as -0.0001, has become 359.9999 by now; it
            // reads as 0 instead.
            if (d >= 359.9995f) d = 0;
            return d;
        };
        return {wrap(ax), wrap(ay), wrap(az)};
    }
    Quaternion Inverse() const {
        // Dividing by the squared length makes this right for quaternions that aren't unit length
        // too. An all-zero quaternion has no inverse and divides by zero.
        float n = x * x + y * y + z * z + w * w;
        return {-x / n, -y / n, -z / n, w / n};
    }
    // The product a * b rotates by b first, then by a, so swapping the operands generally gives
    // another rotation.
    friend Quaternion operator*(Quaternion a, Quaternion b) {
        return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
                a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    }
    // Gives the same result as q * v * inverse(q) with just two cross products. This holds only
    // for a unit quaternion.
    friend Vector3 operator*(Quaternion q, Vector3 v) {
        Vector3 u{q.x, q.y, q.z};
        Vector3 t = Vector3::Cross(u, v) * 2.0f;
        return v + t * q.w + Vector3::Cross(u, t);
    }
    // Compares components, not rotations: q and its negation turn vectors alike but are unequal
    // here.
    friend bool operator==(Quaternion a, Quaternion b) {
        return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
    }
};

/// An axis-aligned rectangle: position of its minimum corner and its size.
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr Rect() = default;
    constexpr Rect(float x_, float y_, float w, float h) : x(x_), y(y_), width(w), height(h) {}
    constexpr float xMin() const { return x; }
    constexpr float yMin() const { return y; }
    constexpr float xMax() const { return x + width; }
    constexpr float yMax() const { return y + height; }
    constexpr Vector2 position() const { return {x, y}; }
    constexpr Vector2 size() const { return {width, height}; }
    constexpr Vector2 center() const { return {x + width / 2, y + height / 2}; }
    constexpr bool Contains(Vector2 p) const {
        // The minimum edges belong to the rectangle and the maximum edges don't, so a point on the
        // shared edge of two neighbours falls in one of them. A zero or negative width or height
        // contains nothing.
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
    friend constexpr bool operator==(Rect a, Rect b) {
        return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
    }
};

}  // namespace Engine
