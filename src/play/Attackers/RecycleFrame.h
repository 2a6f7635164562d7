#pragma once
/// RecycleFrame: the collider band along the bottom of the field. A ball that touches it
/// leaves play; beams (sensors, no Ball) pass.

#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/Physics/Collider2D.h"

namespace Game::BVB::Attackers {

class RecycleFrame : public Engine::Component, public Engine::IContactHandler2D {
public:
    static constexpr std::string_view TypeName = "Game.BVB.Attackers.RecycleFrame";

    void OnCollisionEnter2D(const Engine::Collision2D& collision) override;

    static void Reflect(Engine::TypeBuilder<RecycleFrame>&) {}

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void OnHit(Engine::GameObject& other);

    /// Colliders of the children (those on this object reach OnCollisionEnter2D directly).
    struct Subscription {
        Engine::Ref<Engine::Collider2D> collider;
        int id;
    };
    std::vector<Subscription> _subscriptions;
};

}  // namespace Game::BVB::Attackers
