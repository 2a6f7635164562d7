/*
 * Stores a block's record and tells the subclass through virtual hooks, so a brick redraws after a
 * change while a trigger can ignore it.
 */
#include "play/Blocks/BlockItem.h"

namespace Game::BVB::Blocks {

void BlockItem::SetBlockData(const BlockData& data) {
    if (data == _blockData) return;
    _blockData = data;
    OnSetData();
}

void BlockItem::SetHP(int hp) {
    _blockData.hp = hp;
    OnSetHP();
}

std::string_view BlockItem::TemplateName(const BlockData& data) {
    return data.IsBrick() ? Game::BVB::ToString(data.brickShape)
                          : Game::BVB::ToString(data.triggerType);
}

}  // namespace Game::BVB::Blocks
