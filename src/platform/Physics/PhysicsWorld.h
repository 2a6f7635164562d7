#pragma once
// The Box2D world behind Physics2D, one per Runtime. Internal to the physics components.

#include <cstdint>
#include <memory>
#include <vector>

#include <box2d/b2_distance.h>
#include <box2d/box2d.h>

#include "platform/Math.h"
#include "platform/Object.h"

namespace Engine {
class Collider2D;
class GameObject;
class Rigidbody2D;
}  // namespace Engine

namespace Engine::detail {

class PhysicsWorld final : public b2ContactListener {
public:
    /// The world of the running engine, created on first use (null without a running engine).
    static std::shared_ptr<PhysicsWorld> Current();
    /// The current world if one exists; never creates.
    static PhysicsWorld* Existing();

    explicit PhysicsWorld(std::uint64_t runtimeId);
    ~PhysicsWorld() override;

    /// Names the physics layers for templates (once).
    static void NameLayers();

    b2World& world() { return world_; }

    void Add(Rigidbody2D& body);
    void Remove(Rigidbody2D& body);
    void Add(Collider2D& collider);
    void Remove(Collider2D& collider);
    /// Colliders on `body`'s object and below it that should now belong to it (or leave it).
    void ReattachColliders(const Rigidbody2D* changed);
    /// Adds to reattach_ the colliders of this world on `go` and below.
    void CollectColliders(const GameObject& go);

    void Step(float seconds);
    bool inStep() const { return inStep_; }

    b2Body* CreateStaticBody(const Collider2D& owner);

    static std::uint16_t CategoryBits(int layer);
    static std::uint16_t MaskBits(int layer);

    // b2ContactListener
    void BeginContact(b2Contact* contact) override;

    /// The collider a fixture belongs to (user data).
    static Collider2D* ColliderOf(const b2Fixture* f) {
        return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
    }

private:
    struct PendingContact {
        std::weak_ptr<Object> a;  // Collider2D
        std::weak_ptr<Object> b;
        Vector2 point;
        Vector2 normal;  // from a towards b
        Vector2 velocityA;
        Vector2 velocityB;
        bool sensor = false;
    };

    void SyncToWorld();
    void SyncFromWorld();
    void Deliver();

    std::uint64_t runtimeId_;
    int hook_ = -1;
    b2World world_;
    std::vector<Rigidbody2D*> bodies_;
    std::vector<Collider2D*> colliders_;
    std::vector<Collider2D*> reattach_;  // scratch of ReattachColliders
    std::vector<PendingContact> pending_;
    std::vector<PendingContact> delivering_;
    bool inStep_ = false;
};

}  // namespace Engine::detail
