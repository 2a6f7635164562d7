/*
 * Passes contacts on to blocks and keeps a list of string tags. Both contact callbacks first let
 * the block react through TryAttack, then call the subclass hook, so a hook sees the block after
 * its hit.
 */
#include "play/Attackers/Attacker.h"

#include <algorithm>

#include "platform/GameObject.h"
#include "play/Blocks/BlockItem.h"

namespace Game::BVB::Attackers {

bool Attacker::HasTag(std::string_view tag) const {
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

void Attacker::AddTag(std::string_view tag) {
    tags.emplace_back(tag);
}

// Removes one copy only; AddTag doesn't check for duplicates, so a tag added twice needs two
// removals.
bool Attacker::RemoveTag(std::string_view tag) {
    auto it = std::find(tags.begin(), tags.end(), tag);
    if (it == tags.end()) return false;
    tags.erase(it);
    return true;
}

void Attacker::TryAttack(Engine::GameObject& other) {
    if (other.tag() != BlockTag) return;
    if (auto block = other.GetComponent<Blocks::BlockItem>()) block->UnderAttack(*this);
}

void Attacker::OnCollisionEnter2D(const Engine::Collision2D& collision) {
    TryAttack(collision.gameObject());
    OnSubCollisionEnter2D(collision);
}

void Attacker::OnTriggerEnter2D(Engine::Collider2D& other) {
    TryAttack(other.gameObject());
    OnSubTriggerEnter2D(other);
}

}  // namespace Game::BVB::Attackers
