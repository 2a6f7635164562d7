#pragma once
/// Attacker: what damages blocks (balls, light beams). Every new solid contact and sensor
/// overlap with an object tagged "Block" is reported to that block; the bounce itself is left
/// to the physics.

#include <string>
#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/Physics/Collider2D.h"
#include "play/BVB/PlayHost.h"

namespace Engine {
class GameObject;
}

namespace Game::BVB::Attackers {

class Attacker : public Engine::Component, public Engine::IContactHandler2D {
public:
    static constexpr std::string_view BlockTag = "Block";
    static constexpr std::string_view AttackerTag = "Attacker";

    Attacker() { tags.reserve(4); }

    /// Damage per contact.
    int Attack = 0;
    /// The play the attacker flies in; given each time it is taken from its pool.
    PlayHost host;
    /// Marks of the split trigger; cleared when a ball goes back to its pool.
    std::vector<std::string> tags;

    bool HasTag(std::string_view tag) const;
    void AddTag(std::string_view tag);
    /// Whether it was there.
    bool RemoveTag(std::string_view tag);

    /// Reports a contact with `other` to its block, if it is one.
    void TryAttack(Engine::GameObject& other);

    virtual void OnSubCollisionEnter2D(const Engine::Collision2D&) {}
    virtual void OnSubTriggerEnter2D(Engine::Collider2D&) {}

    void OnCollisionEnter2D(const Engine::Collision2D& collision) override;
    void OnTriggerEnter2D(Engine::Collider2D& other) override;
};

}  // namespace Game::BVB::Attackers
