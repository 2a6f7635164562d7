#pragma once
/// A 2-D physics body on its object. Dynamic bodies are moved by the physics and write their
/// pose to the transform after each step (a transform moved by code teleports the body);
/// kinematic and static bodies follow their transform. The colliders on the body's object and
/// below it (down to another body) belong to it. Velocities are in world units per second.

#include <memory>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

class b2Body;

namespace Engine {

class Collider2D;

namespace detail {
class PhysicsWorld;
}

enum class RigidbodyType2D { Dynamic, Kinematic, Static };

class Rigidbody2D : public Component {
public:
    ~Rigidbody2D() override;

    RigidbodyType2D bodyType() const { return bodyType_; }
    void SetBodyType(RigidbodyType2D type);
    bool isKinematic() const { return bodyType_ == RigidbodyType2D::Kinematic; }

    Vector2 velocity() const;
    void SetVelocity(Vector2 v);
    float angularVelocity() const;
    void SetAngularVelocity(float degreesPerSecond);

    float gravityScale() const { return gravityScale_; }
    void SetGravityScale(float scale);
    bool freezeRotation() const { return freezeRotation_; }
    void SetFreezeRotation(bool freeze);
    /// Also checked against static and kinematic bodies while moving fast.
    bool isBullet() const { return bullet_; }
    void SetBullet(bool bullet);

    /// The body's position in world units (the transform's, until the next step).
    Vector2 position() const;
    /// Teleports the body (and its transform) now.
    void SetPosition(Vector2 p);

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class detail::PhysicsWorld;
    friend class Collider2D;

    void CreateBody();
    /// With `reattach`, the colliders it held move to the next body up (or become static).
    void DestroyBody(bool reattach);
    /// The Box2D type for the current mode and colliders: a kinematic body whose colliders are
    /// all sensors is simulated as a dynamic one so that it reports overlaps with static
    /// colliders too (Box2D pairs kinematic bodies only with dynamic ones).
    void ApplyType();

    std::shared_ptr<detail::PhysicsWorld> world_;
    b2Body* body_ = nullptr;
    int index_ = -1;  // in the world's body list
    RigidbodyType2D bodyType_ = RigidbodyType2D::Dynamic;
    float gravityScale_ = 0;
    bool freezeRotation_ = false;
    bool bullet_ = false;
    Vector2 kinematicVelocity_;
    float kinematicAngular_ = 0;
    /// The pose last written to or read from the transform; a different transform pose at the
    /// next step means code moved the object.
    Vector3 syncedPosition_;
    float syncedAngle_ = 0;
    std::vector<Collider2D*> colliders_;
};

}  // namespace Engine
