/*
 * Takes balls out of play when they hit this object or a child's collider. Both routes meet in
 * OnHit, which hands a Ball to the host's RemoveBall.
 */
#include "play/Attackers/RecycleFrame.h"

#include "platform/GameObject.h"
#include "platform/Transform.h"
#include "play/Attackers/Ball.h"

namespace Game::BVB::Attackers {

void RecycleFrame::Awake() {
    for (auto& collider : gameObject().GetComponentsInChildren<Engine::Collider2D>(true)) {
        if (&collider->gameObject() == &gameObject()) continue;
        _subscriptions.push_back(collider->onCollisionEnter.Connect(
            [this](const Engine::Collision2D& c) { OnHit(c.gameObject()); }));
    }
}

// The connected callbacks hold a raw this, so they must not outlive the frame.
void RecycleFrame::OnDestroy() {
    _subscriptions.clear();
}

void RecycleFrame::OnCollisionEnter2D(const Engine::Collision2D& collision) {
    OnHit(collision.gameObject());
}

void RecycleFrame::OnHit(Engine::GameObject& other) {
    if (other.tag() != Attacker::AttackerTag) return;
    auto ball = other.GetComponent<Ball>();
    if (!ball) return;
    if (auto* play = host.get()) play->RemoveBall(ball);
}

}  // namespace Game::BVB::Attackers
