#pragma once
/// BrickItem: a target block. Shows its hit points as a number and as the damage stage of its
/// picture; a hit flashes the mask, squashes the picture and pops the number; a broken brick
/// bursts into shards of its colour.

#include <memory>
#include <string_view>

#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Tween.h"
#include "play/Blocks/BlockItem.h"

namespace Engine {
class SpriteAtlas;
namespace UI {
class Image;
class Text;
}  // namespace UI
}  // namespace Engine

namespace Game::BVB::Blocks {

class BrickItem : public BlockItem {
public:
    static constexpr std::string_view TypeName = "Game.BVB.Blocks.BrickItem";
    /// Damage stages of a normal brick's picture.
    static constexpr int SpriteSplit = 5;

    Engine::Ref<Engine::UI::Image> _blockImg;
    Engine::Ref<Engine::UI::Image> _mask;
    Engine::Ref<Engine::UI::Text> _hpText;
    std::shared_ptr<Engine::SpriteAtlas> _iconAtlas;

    BrickShape brickShape() const { return blockData().brickShape; }
    BrickType brickType() const { return blockData().brickType; }

    void UnderAttack(Attackers::Attacker& attacker) override;
    void OnSetData() override { RefreshHP(); }
    void OnSetHP() override { RefreshHP(); }
    void OnBlockDead() override;
    /// The colour of the picture as it was last shown with hit points left.
    Engine::Color ShownColour() const { return _shownColour; }

    /// The picture's sprite name for a brick of this record: "<type>_<shape>", plus
    /// "_<stage>" for a normal brick, the stage being hp / levelMaxHp / 0.2 rounded half to
    /// even, 5 drawn as 4. Writes into `buffer` (16 bytes are enough) and returns a view of it.
    static std::string_view SpriteName(const BlockData& data, int levelMaxHp, char (&buffer)[32]);

    void PlaySubHPAnimation();
    void RefreshSprite();

    static void Reflect(Engine::TypeBuilder<BrickItem>& t);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void RefreshHP();

    Engine::Tween::Ptr _subHPTextTween;
    Engine::Tween::Ptr _subHPMaskTween;
    Engine::Tween::Ptr _squashTween;
    Engine::Color _shownColour{1, 1, 1, 1};
};

}  // namespace Game::BVB::Blocks
