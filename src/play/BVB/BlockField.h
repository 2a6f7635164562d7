#pragma once
/// BlockField: the field of blocks. The grid of cells, the set of block objects on it, their
/// templates and pools, and placing, killing and removing blocks. Every block it places gets the
/// play's host, so a hit comes back to the play without a global.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Task.h"
#include "play/BVB/PlayHost.h"
#include "play/Level/GameLevel.h"

namespace Engine {
class Component;
class GameObject;
class Prefab;
}  // namespace Engine

namespace Game::BVB {

namespace Blocks {
class BlockItem;
}

class BlockField {
public:
    using BlockPtr = std::shared_ptr<Blocks::BlockItem>;
    static constexpr std::string_view BlockPrefabFolder = "BVB/Prefabs/Blocks/";

    void Setup(Engine::Ref<Engine::GameObject> container, PlayHost host);

    /// Sizes the grid from the configuration and loads one template per brick shape and trigger
    /// type, in declaration order. Belongs to `owner`.
    Engine::Task<void> InitializeBlocks(Engine::Component& owner);

    /// Takes a block for `blockData` from its pool and places it at `localPos` on its cells.
    BlockPtr CreateBlock(const BlockData& blockData, Engine::Vector2 localPos);
    /// Returns the block to its pool and clears its cells; gives back its record for the
    /// caller to drop.
    BlockData RemoveBlock(Blocks::BlockItem& blockItem);
    /// Marks every block dead and returns all to their pools (the level is torn down).
    void ReturnAll();

    /// Bricks on the field.
    int CountBricks() const;
    std::vector<BlockPtr> Triggers() const;
    bool HasTrigger() const;

    /// The block covering cell (column x, row y), or null.
    Blocks::BlockItem* BlockAt(int x, int y) const;
    const std::vector<BlockPtr>& BlockSet() const { return _blockSet; }

private:
    std::shared_ptr<Engine::GameObject> NewBlock(const std::string& name);

    Engine::Ref<Engine::GameObject> _container;
    PlayHost _host;
    std::vector<std::vector<Blocks::BlockItem*>> _blockItems;
    std::vector<BlockPtr> _blockSet;
    std::map<std::string, std::shared_ptr<Engine::Prefab>, std::less<>> _blockPrefabs;
};

}  // namespace Game::BVB
