/*
 * Takes balls out of play when they touch this object or a collider below it. Awake subscribes to
 * the child colliders, and both routes meet in OnHit, which asks the controller to remove the
 * ball.
 */
#include "play/Attackers/RecycleFrame.h"

#include "platform/GameObject.h"
#include "platform/Transform.h"
#include "play/Attackers/Ball.h"
#include "play/BVB/BlockGameController.h"

namespace Game::BVB::Attackers {

void RecycleFrame::Awake() {
    // Passing true includes inactive children, so a collider enabled later is already subscribed.
    for (auto& collider : gameObject().GetComponentsInChildren<Engine::Collider2D>(true)) {
        if (&collider->gameObject() == &gameObject()) continue;
        const int id = collider->onCollisionEnter.Add(
            [this](const Engine::Collision2D& c) { OnHit(c.gameObject()); });
        _subscriptions.push_back({collider, id});
    }
}

void RecycleFrame::OnDestroy() {
    // The callbacks capture this, so they are removed here; a child collider already gone is
    // skipped.
    for (auto& s : _subscriptions)
        if (auto c = s.collider.Get()) c->onCollisionEnter.Remove(s.id);
    _subscriptions.clear();
}

void RecycleFrame::OnCollisionEnter2D(const Engine::Collision2D& collision) {
    OnHit(collision.gameObject());
}

void RecycleFrame::OnHit(Engine::GameObject& other) {
    if (other.tag() != Attacker::AttackerTag) return;
    auto ball = other.GetComponent<Ball>();
    if (!ball) return;
    if (auto* controller = BlockGameController::Instance()) controller->RemoveBall(ball);
}

}  // namespace Game::BVB::Attackers
