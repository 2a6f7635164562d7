/*
 * Turns level records into pooled block objects and keeps track of them while they are in play.
 * InitializeBlocks sizes the grid and loads the templates, so it has to finish before CreateBlock
 * can place anything on cells. Each placed block is held twice: owned in _blockSet and pointed to
 * by the grid cells it covers, and RemoveBlock and ReturnAll clear both. Queries about kinds of
 * block walk the set, and queries by position read the grid.
 */
#include "play/BVB/BlockField.h"

#include <algorithm>

#include "config/Tables/GlobalCfg.h"
#include "framework/Orrin.h"
#include "framework/PDebug.h"
#include "framework/Res/GameObjectPool.h"
#include "platform/Component.h"
#include "platform/GameObject.h"
#include "platform/Template.h"
#include "platform/Transform.h"
#include "play/Blocks/BrickItem.h"
#include "play/Blocks/TriggerItem.h"

namespace Game::BVB {

using Blocks::BlockItem;
using OFramework::Orrin;
using OFramework::Res::GameObjectPool;

void BlockField::Setup(Engine::Ref<Engine::GameObject> container, PlayHost host) {
    _container = std::move(container);
    _host = std::move(host);
}

Engine::Task<void> BlockField::InitializeBlocks(Engine::Component& owner) {
    co_await Engine::OwnedBy(owner);
    const int rows = Cfg::GlobalCfg::LevelRow();
    const int columns = Cfg::GlobalCfg::LevelColumn();
    // The grid is indexed row first, [y][x]. A negative size becomes 0, because a cast to size_t
    // would turn it into a huge allocation.
    _blockItems.assign(static_cast<size_t>(std::max(rows, 0)),
                       std::vector<BlockItem*>(static_cast<size_t>(std::max(columns, 0)), nullptr));
    std::vector<std::string> names;
    // These names become the keys that CreateBlock looks up through BlockItem::TemplateName, so a
    // new shape or trigger beyond these bounds has no template until the bounds grow.
    for (int s = 1; s <= 5; ++s)
        names.emplace_back(Game::BVB::ToString(static_cast<BrickShape>(s)));
    for (int t = 1; t <= 4; ++t)
        names.emplace_back(Game::BVB::ToString(static_cast<TriggerType>(t)));
    std::vector<Engine::Task<std::shared_ptr<Engine::Prefab>>> loads;
    for (const auto& name : names)
        loads.push_back(Orrin::LoadAsync<Engine::Prefab>(std::string(BlockPrefabFolder) + name));
    // Awaited in creation order, so loads[i] pairs with names[i].
    for (size_t i = 0; i < names.size(); ++i) {
        auto prefab = co_await loads[i];
        _blockPrefabs[names[i]] = prefab;
    }
}

std::shared_ptr<Engine::GameObject> BlockField::NewBlock(const std::string& name) {
    auto it = _blockPrefabs.find(name);
    // A null prefab counts as missing, so a template that did not load is logged here instead of
    // dereferenced.
    if (it == _blockPrefabs.end() || !it->second) {
        OFramework::PDebug::LogError("No block template {0}", name);
        return nullptr;
    }
    return it->second->Instantiate();
}

BlockField::BlockPtr BlockField::CreateBlock(const BlockData& blockData, Engine::Vector2 localPos) {
    const std::string name(BlockItem::TemplateName(blockData));
    auto pool = GameObjectPool::Instance();
    if (!pool) return nullptr;
    // The template name is also the pool key. RemoveBlock and ReturnAll return the block under the
    // same key, which keeps each pool to one kind.
    auto go = pool->Get(name, [this, &name] { return NewBlock(name); });
    if (!go) return nullptr;
    auto item = go->GetComponent<BlockItem>();
    if (!item) {
        OFramework::PDebug::LogError("Block template {0} has no block", name);
        return nullptr;
    }
    auto container = _container.Get();
    // A pooled block may carry the parent, scale and rotation of its last use, so all are set
    // again. The parent comes first because the position is local to it.
    go->transform().SetParent(container ? &container->transform() : nullptr, false);
    go->transform().SetLocalPosition({localPos.x, localPos.y, 0});
    go->transform().SetLocalScale({1, 1, 1});
    go->transform().SetLocalRotation(Engine::Quaternion{});
    // Killed and torn-down blocks return to the pool marked dead, and a dead block ignores
    // attacks.
    item->isDead = false;
    item->SetHost(_host);
    // Cells off the grid are skipped while the block is still created. With 8 columns, a cell at x
    // = 8 is left out and x = 7 is kept.
    for (const auto& cell : blockData.positions) {
        if (cell.y < 0 || cell.y >= static_cast<int>(_blockItems.size())) continue;
        auto& row = _blockItems[static_cast<size_t>(cell.y)];
        if (cell.x < 0 || cell.x >= static_cast<int>(row.size())) continue;
        row[static_cast<size_t>(cell.x)] = item.get();
    }
    _blockSet.push_back(item);
    item->SetBlockData(blockData);
    return item;
}

BlockData BlockField::RemoveBlock(BlockItem& blockItem) {
    // Holds the block until the end, since the erase below may drop the field's last reference.
    auto keep = blockItem.self<BlockItem>();
    BlockData data = blockItem.blockData();
    blockItem.OnReturn();
    if (auto pool = GameObjectPool::Instance())
        pool->Return(BlockItem::TemplateName(data), blockItem.gameObjectPtr());
    // Clears a cell only if it still points to this block, so an overlapping block placed later
    // keeps its cells. BlockAt also checks the bounds for the indexing below.
    for (const auto& cell : data.positions)
        if (BlockAt(cell.x, cell.y) == &blockItem)
            _blockItems[static_cast<size_t>(cell.y)][static_cast<size_t>(cell.x)] = nullptr;
    std::erase(_blockSet, keep);
    return data;
}

void BlockField::ReturnAll() {
    // All are marked before the first OnReturn, so a hit arriving during the teardown finds no
    // live block.
    for (auto& b : _blockSet) b->isDead = true;
    auto pool = GameObjectPool::Instance();
    for (auto& b : _blockSet) {
        b->OnReturn();
        if (pool) pool->Return(BlockItem::TemplateName(b->blockData()), b->gameObjectPtr());
    }
    for (auto& row : _blockItems) std::fill(row.begin(), row.end(), nullptr);
    _blockSet.clear();
}

int BlockField::CountBricks() const {
    int bricks = 0;
    for (const auto& b : _blockSet)
        if (dynamic_cast<Blocks::BrickItem*>(b.get())) ++bricks;
    return bricks;
}

// Returns a copy, so a caller can remove the blocks while looping over it, as FinishLevel does.
std::vector<BlockField::BlockPtr> BlockField::Triggers() const {
    std::vector<BlockPtr> triggers;
    for (const auto& b : _blockSet)
        if (dynamic_cast<Blocks::TriggerItem*>(b.get())) triggers.push_back(b);
    return triggers;
}

bool BlockField::HasTrigger() const {
    return std::any_of(_blockSet.begin(), _blockSet.end(), [](const BlockPtr& b) {
        return dynamic_cast<Blocks::TriggerItem*>(b.get()) != nullptr;
    });
}

// Gives null for an empty cell, for any position off the grid, and before the grid is sized.
BlockItem* BlockField::BlockAt(int x, int y) const {
    if (y < 0 || y >= static_cast<int>(_blockItems.size())) return nullptr;
    const auto& row = _blockItems[static_cast<size_t>(y)];
    if (x < 0 || x >= static_cast<int>(row.size())) return nullptr;
    return row[static_cast<size_t>(x)];
}

}  // namespace Game::BVB
