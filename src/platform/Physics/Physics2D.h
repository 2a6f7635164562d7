#pragma once
/// 2-D physics on Box2D. World units are the engine's (layout units); Box2D works in metres of
/// `Physics2D::unitsPerMeter` units, which keeps a field of cells of about 100 units in Box2D's
/// comfortable range. There is no gravity. The world steps once per fixed step (0.02 s), after
/// the components' FixedUpdate; contact begin events are collected during the step and delivered
/// right after it, so a handler may destroy or disable bodies and colliders freely.
///
/// Layers: "Wall" 8, "Block" 9 and "Ball" 10 are named for templates; by default every layer
/// collides with every other except "Ball" with itself. Main thread only.

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string_view>

#include "platform/Math.h"

namespace Engine {

class Collider2D;
class Rigidbody2D;
class Transform;

namespace detail {
class PhysicsWorld;
}

struct RaycastHit2D {
    /// The collider hit; valid memory until the end of the frame (check for null = no hit).
    Collider2D* collider = nullptr;
    /// Where the cast touched the collider's surface (world units).
    Vector2 point;
    /// The surface normal at `point`, facing the cast.
    Vector2 normal;
    /// A circle cast's centre at the moment of contact; the point for a ray.
    Vector2 centroid;
    float distance = 0;
    /// distance / the cast's length.
    float fraction = 0;

    explicit operator bool() const { return collider != nullptr; }
    Transform* transform() const;
};

struct LayerMask {
    static constexpr int kWall = 8;
    static constexpr int kBlock = 9;
    static constexpr int kBall = 10;
    /// The layer of that name (template layer names), or -1.
    static int NameToLayer(std::string_view name);
    /// A mask of the named layers; unknown names add nothing.
    static int GetMask(std::initializer_list<std::string_view> names);
};

class Physics2D {
public:
    static constexpr float unitsPerMeter = 100.0f;
    static constexpr int kAllLayers = -1;

    /// Whether casts report sensors (triggers) too.
    static bool queriesHitTriggers();
    static void SetQueriesHitTriggers(bool value);

    static void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layerA, int layerB);

    /// Sweeps a circle of `radius` from `origin` along `direction` (normalised here) for at most
    /// `distance`; fills `results` with the nearest hits first and returns how many (at most the
    /// buffer's size). Colliders the circle starts inside report a hit at distance 0. Nothing
    /// is allocated.
    static int CircleCast(Vector2 origin, float radius, Vector2 direction,
                          std::span<RaycastHit2D> results, float distance,
                          int layerMask = kAllLayers, const Rigidbody2D* ignoreBody = nullptr,
                          const Collider2D* ignoreCollider = nullptr);
    /// The nearest collider along the ray, or an empty hit. A ray starting inside a polygon or
    /// circle does not hit it.
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance,
                                int layerMask = kAllLayers);

    /// Steps the world of the running engine by `seconds` now (normally the engine does it in
    /// each fixed step); delivers the contacts of the step.
    static void Simulate(float seconds);

    /// Bodies and colliders in the world of the running engine (for tests and tools).
    static int BodyCount();

    static Vector2 ToMeters(Vector2 units) { return units * (1.0f / unitsPerMeter); }
    static Vector2 ToUnits(Vector2 meters) { return meters * unitsPerMeter; }
};

}  // namespace Engine
