#pragma once
/// RewardItem: one reward line of the rewards popup: the item's reward icon from the item
/// atlas, and "+" and the amount in the item's colour. PlayMultiple animates the amount to its
/// multiplied value (grow to 2 in 0.3 s, new text, back to 1 in 0.5 s).

#include <memory>
#include <string_view>

#include "platform/Component.h"
#include "platform/ComponentRegistry.h"
#include "platform/Object.h"
#include "platform/Tween.h"
#include "progression/GameSystem/Reward.h"

namespace Engine {
class SpriteAtlas;
namespace UI {
class Image;
class Text;
}  // namespace UI
}  // namespace Engine

namespace Game {

class RewardItem : public Engine::Component {
public:
    static constexpr std::string_view TypeName = "Game.RewardItem";
    static constexpr float GrowSeconds = 0.3f;
    static constexpr float ShrinkSeconds = 0.5f;
    /// Template fields: "_icon", "_iconAtlas", "_countText".
    static void Reflect(Engine::TypeBuilder<RewardItem>& t);

    void SetReward(const Reward& reward);
    /// The amount grows, turns into ceiling(multiple × count) and shrinks back.
    void PlayMultiple(float multiple);
    const Reward& reward() const { return _reward; }

protected:
    void OnDestroy() override;

private:
    Engine::Ref<Engine::UI::Image> _icon;
    std::shared_ptr<Engine::SpriteAtlas> _iconAtlas;
    Engine::Ref<Engine::UI::Text> _countText;
    Reward _reward;
    Engine::Sequence::Ptr _multipleAni;
};

}  // namespace Game
