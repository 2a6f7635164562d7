#pragma once
/// 2-D colliders. A collider belongs to the nearest enabled Rigidbody2D on its object or above
/// it; without one it is static. Sizes are in the object's local units and follow its scale.
/// Disabling the component (or its object) takes it out of the world at once.
///
/// Contacts: components on the collider's object (and on its body's object) that implement
/// IContactHandler2D hear each new solid contact (OnCollisionEnter2D) and each new sensor
/// overlap (OnTriggerEnter2D); `onCollisionEnter` and `onTriggerEnter` are the collider's own
/// streams of the same events.

#include <memory>
#include <span>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Physics/Physics2D.h"
#include "platform/Signal.h"
#include "platform/Transform.h"

class b2Body;
class b2Fixture;
class b2Shape;

namespace Engine {

class Rigidbody2D;
class GameObject;

namespace detail {
class PhysicsWorld;
}

struct ContactPoint2D {
    Vector2 point;
    /// Points from the other collider towards this one.
    Vector2 normal;
};

/// One side's view of a new solid contact.
struct Collision2D {
    Collider2D* collider = nullptr;       // the other collider
    Collider2D* otherCollider = nullptr;  // this side's collider
    Rigidbody2D* rigidbody = nullptr;     // the other collider's body, if any
    Vector2 relativeVelocity;
    ContactPoint2D contact;
    GameObject& gameObject() const;  // the other object
};

class IContactHandler2D {
public:
    virtual ~IContactHandler2D() = default;
    virtual void OnCollisionEnter2D(const Collision2D&) {}
    virtual void OnTriggerEnter2D(Collider2D&) {}
};

struct PhysicsMaterial2D {
    float friction = 0;
    float bounciness = 1;
};

class Collider2D : public Component {
public:
    ~Collider2D() override;

    bool isTrigger() const { return isTrigger_; }
    void SetIsTrigger(bool value);
    Vector2 offset() const { return offset_; }
    void SetOffset(Vector2 value);
    PhysicsMaterial2D sharedMaterial() const { return material_; }
    void SetSharedMaterial(PhysicsMaterial2D material);

    /// The body this collider belongs to, or null when it is static.
    Rigidbody2D* attachedRigidbody() const { return body_; }

    /// Sweeps this collider's shape (circles only) along `direction`; hits with colliders of
    /// its own body are left out. Same contract as Physics2D::CircleCast.
    int Cast(Vector2 direction, std::span<RaycastHit2D> results, float distance,
             int layerMask = Physics2D::kAllLayers) const;

    Signal<const Collision2D&> onCollisionEnter;
    Signal<Collider2D&> onTriggerEnter;

protected:
    void OnEnable() override;
    void OnDisable() override;

    /// Rebuilds the fixtures now (they follow a change of shape, scale, layer or body).
    void MarkDirty();
    /// Adds this collider's shapes to `body`; `toBody` maps the collider's local units to the
    /// body's frame (world units, scale included).
    virtual void BuildShapes(b2Body& body, const Matrix4x4& toBody) = 0;
    /// Radius in world units for Cast (0: not castable).
    virtual float CastRadius() const { return 0; }

    void AddFixture(b2Body& body, const b2Shape& shape);

private:
    friend class detail::PhysicsWorld;
    friend class Rigidbody2D;

    void Attach();
    void Detach();

    std::shared_ptr<detail::PhysicsWorld> world_;
    Rigidbody2D* body_ = nullptr;
    b2Body* staticBody_ = nullptr;  // own body when no Rigidbody2D holds it
    std::vector<b2Fixture*> fixtures_;
    int index_ = -1;  // in the world's collider list
    bool isTrigger_ = false;
    bool dirty_ = false;
    int builtLayer_ = -1;
    Vector2 offset_;
    PhysicsMaterial2D material_;
    Vector3 builtScale_{1, 1, 1};
    /// The pose the own static body was last placed at; unset (w = 0) until then.
    Vector3 placedPosition_{};
    Quaternion placedRotation_{0, 0, 0, 0};
};

class CircleCollider2D final : public Collider2D {
public:
    float radius() const { return radius_; }
    void SetRadius(float r);

protected:
    void BuildShapes(b2Body& body, const Matrix4x4& toBody) override;
    float CastRadius() const override;

private:
    float radius_ = 0.5f;
};

class BoxCollider2D final : public Collider2D {
public:
    Vector2 size() const { return size_; }
    void SetSize(Vector2 s);

protected:
    void BuildShapes(b2Body& body, const Matrix4x4& toBody) override;

private:
    Vector2 size_{1, 1};
};

/// A convex polygon of 3 to 8 points (counter-clockwise or clockwise).
class PolygonCollider2D final : public Collider2D {
public:
    const std::vector<Vector2>& points() const { return points_; }
    void SetPoints(std::vector<Vector2> points);

protected:
    void BuildShapes(b2Body& body, const Matrix4x4& toBody) override;

private:
    std::vector<Vector2> points_;
};

/// A polyline of two-sided segments (solid from both sides, so the winding of a closed field
/// does not matter).
class EdgeCollider2D final : public Collider2D {
public:
    const std::vector<Vector2>& points() const { return points_; }
    void SetPoints(std::vector<Vector2> points);

protected:
    void BuildShapes(b2Body& body, const Matrix4x4& toBody) override;

private:
    std::vector<Vector2> points_;
};

}  // namespace Engine
