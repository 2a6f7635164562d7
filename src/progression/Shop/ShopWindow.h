#pragma once
/// ShopWindow ("Common/Prefabs/UI/ShopWindow"): the ball skins of BallSkinCfg as cards, each
/// equipped, owned (tap to use) or buyable with coins; the coin counter follows
/// "OnItemUpdate". Opened from the money buttons of an organic install with the tab as its
/// argument, which the shop does not need.

#include <memory>
#include <string_view>
#include <vector>

#include "framework/Event/EventArguments.h"
#include "framework/Page/PageBase.h"
#include "platform/ComponentRegistry.h"
#include "platform/GameObject.h"
#include "platform/Object.h"
#include "platform/Sprite.h"
#include "platform/Template.h"
#include "platform/UI/Text.h"

namespace Game::Shop {

class ShopWindow : public OFramework::Page::PageBase {
public:
    static constexpr std::string_view TypeName = "Game.Shop.ShopWindow";
    static constexpr std::string_view PagePath = "Common/Prefabs/UI/ShopWindow";

    /// Template fields: "_coinText", "_content" (where the cards go), "_cardPrefab" (children
    /// "Icon", "Equipped", "Button" with "Text", "Price" with "Text"), "_cardSprite",
    /// "_selectedSprite".
    static void Reflect(Engine::TypeBuilder<ShopWindow>& t);

    /// Redraws every card and the coin counter.
    void Refresh();
    /// A card's button: buy, or use an owned skin.
    void OnCardClick(int skinId);
    int CardCount() const { return static_cast<int>(_cards.size()); }

    Engine::Ref<Engine::UI::Text> _coinText;
    Engine::Ref<Engine::GameObject> _content;
    std::shared_ptr<Engine::Prefab> _cardPrefab;
    std::shared_ptr<Engine::Sprite> _cardSprite;
    std::shared_ptr<Engine::Sprite> _selectedSprite;

protected:
    void OnPageAwake() override;
    void OnPageCreate(const OFramework::Event::Arguments& args) override;
    void OnPageDestroy() override;

private:
    struct Card {
        int skinId;
        Engine::Ref<Engine::GameObject> object;
    };
    void OnItemUpdate(const OFramework::Event::EventArguments& arguments);

    std::vector<Card> _cards;
};

}  // namespace Game::Shop
