#pragma once
/// RecycleFrame: the collider band along the bottom of the field. A ball that touches it
/// leaves play; beams (sensors, no Ball) pass.

#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/Disposable.h"
#include "platform/Physics/Collider2D.h"
#include "play/BVB/PlayHost.h"

namespace Game::BVB::Attackers {

class RecycleFrame : public Engine::Component, public Engine::IContactHandler2D {
public:
    static constexpr std::string_view TypeName = "Game.BVB.Attackers.RecycleFrame";

    void OnCollisionEnter2D(const Engine::Collision2D& collision) override;

    static void Reflect(Engine::TypeBuilder<RecycleFrame>&) {}

    /// The play whose balls the frame takes; given by the controller that owns it.
    PlayHost host;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void OnHit(Engine::GameObject& other);

    /// Colliders of the children (those on this object reach OnCollisionEnter2D directly).
    std::vector<Engine::Subscription> _subscriptions;
};

}  // namespace Game::BVB::Attackers
