/*
 * Shows one reward and can animate its amount to a multiplied value. PlayMultiple works from the
 * copy that SetReward stores, so SetReward has to come first. Both kill a running animation before
 * starting on the label, so an old callback does not replace the newer text.
 */
#include "progression/Rewards/RewardItem.h"

#include <string>
#include <utility>

#include "config/Tables/ItemCfg.h"
#include "framework/Orrin.h"
#include "platform/Color.h"
#include "platform/GameObject.h"
#include "platform/Sprite.h"
#include "platform/Transform.h"
#include "platform/UI/Image.h"
#include "platform/UI/Text.h"
#include "progression/GameUtils.h"

namespace Game {

void RewardItem::Reflect(Engine::TypeBuilder<RewardItem>& t) {
    t.Field("_icon", &RewardItem::_icon)
        .Field("_iconAtlas", &RewardItem::_iconAtlas)
        .Field("_countText", &RewardItem::_countText);
}

void RewardItem::SetReward(const Reward& reward) {
    _reward = reward;
    // An item without a table row keeps the current icon and colour but still gets its amount.
    const Cfg::ItemCfgEntry* row = nullptr;
    if (auto table = OFramework::Orrin::GetCfg<Cfg::ItemCfg>())
        row = table->FindEntry(reward.itemId);
    if (auto icon = _icon.Get(); icon && row && _iconAtlas) {
        if (auto sprite = _iconAtlas->GetSprite(row->IconReward())) icon->SetSprite(sprite);
    }
    auto text = _countText.Get();
    if (!text) return;
    if (_multipleAni) _multipleAni->Kill();
    // An animation stopped midway can leave the label scaled between 1 and 2.
    text->transform().SetLocalScale({1, 1, 1});
    if (row) {
        if (auto colour = Engine::Color::FromHtml(row->TextColor())) text->SetColor(*colour);
    }
    text->SetText("+" + GameUtils::ItemCountToString(reward.itemId, reward.itemCount));
}

void RewardItem::PlayMultiple(float multiple) {
    auto text = _countText.Get();
    if (!text) return;
    // The multiple goes on a copy, so repeated calls do not compound: a count of 10 played with 2
    // and then 3 ends at 30, not 60.
    Reward multiplied = _reward;
    multiplied.multiple = multiple;
    const std::string after =
        "+" + GameUtils::ItemCountToString(_reward.itemId, multiplied.GrantedCount());
    Engine::Ref<Engine::UI::Text> ref = _countText;
    if (_multipleAni) _multipleAni->Kill();
    auto& t = text->transform();
    _multipleAni = Engine::Sequence::Create();
    _multipleAni->Append(Engine::Tween::Scale(t, 2.0f, GrowSeconds));
    _multipleAni->AppendCallback([ref, after] {
        if (auto txt = ref.Get()) txt->SetText(after);
    });
    _multipleAni->Append(Engine::Tween::Scale(t, 1.0f, ShrinkSeconds));
}

void RewardItem::OnDestroy() {
    if (auto ani = std::exchange(_multipleAni, nullptr)) ani->Kill();
}

}  // namespace Game
