#pragma once
/// BlockItem: a block on the field, placed by the controller from a BlockData record. Bricks
/// lose hit points when attacked; triggers release an effect. Pooled by template name and
/// never destroyed during play.

#include <string_view>
#include <vector>

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "play/BVB/PlayHost.h"
#include "play/Level/GameLevel.h"

namespace Game::BVB::Attackers {
class Attacker;
}

namespace Game::BVB::Blocks {

class BlockItem : public Engine::Component {
public:
    static constexpr std::string_view TypeName = "Game.BVB.Blocks.BlockItem";

    /// Set when the block is destroyed or the level is torn down; a dead block ignores damage.
    bool isDead = false;

    /// The play that placed the block; given each time it is taken from its pool.
    const PlayHost& host() const { return _host; }
    void SetHost(PlayHost host) { _host = std::move(host); }

    const BlockData& blockData() const { return _blockData; }
    /// Storing the record the block already holds does nothing; another record refreshes it.
    void SetBlockData(const BlockData& data);

    int HP() const { return _blockData.hp; }
    void SetHP(int hp);
    int MaxHP() const { return _blockData.maxHp; }
    const std::vector<Vector2Int>& Positions() const { return _blockData.positions; }

    /// An attacker touched this block.
    virtual void UnderAttack(Attackers::Attacker& attacker) = 0;
    virtual void OnSetData() {}
    virtual void OnSetHP() {}
    virtual void OnBlockDead() {}
    /// Just before the block goes back to its pool.
    virtual void OnReturn() {}

    /// The name of the block's template (and pool): its shape for a brick, its trigger type
    /// for a trigger.
    static std::string_view TemplateName(const BlockData& data);

private:
    BlockData _blockData;
    PlayHost _host;
};

}  // namespace Game::BVB::Blocks
