/*
 * Fills the shop page with one card per ball skin and handles taps on them. OnPageAwake builds the
 * cards and subscribes to item updates; Refresh then redraws them from the state SkinShop reports,
 * on opening, after a tap and when the coin count changes. The cards store only a skin id and
 * their object, so no owned or equipped state is kept here that could go stale.
 */
#include "progression/Shop/ShopWindow.h"

#include <any>
#include <string>

#include "config/Tables/BallSkinCfg.h"
#include "framework/Orrin.h"
#include "framework/UI/UIExtensions.h"
#include "platform/Assets.h"
#include "platform/Transform.h"
#include "platform/UI/Button.h"
#include "platform/UI/Image.h"
#include "progression/GameSystem/GameSystem.h"
#include "progression/GameUtils.h"
#include "progression/Shop/SkinShop.h"
#include "progression/ToastPopup.h"

namespace Game::Shop {

namespace {

// Gives null when the path or the component is missing, so each caller tests the result.
template <class T>
std::shared_ptr<T> Child(Engine::GameObject& root, std::string_view path) {
    auto* child = root.transform().Find(path);
    return child ? child->gameObject().GetComponent<T>() : nullptr;
}

void ShowChild(Engine::GameObject& root, std::string_view path, bool shown) {
    if (auto* child = root.transform().Find(path)) child->gameObject().SetActive(shown);
}

}  // namespace

void ShopWindow::Reflect(Engine::TypeBuilder<ShopWindow>& t) {
    t.Base<OFramework::Page::PageBase>()
        .Field("_coinText", &ShopWindow::_coinText)
        .Field("_content", &ShopWindow::_content)
        .Field("_cardPrefab", &ShopWindow::_cardPrefab)
        .Field("_cardSprite", &ShopWindow::_cardSprite)
        .Field("_selectedSprite", &ShopWindow::_selectedSprite);
}

void ShopWindow::OnPageAwake() {
    auto content = _content.Get();
    auto skins = OFramework::Orrin::GetCfg<Cfg::BallSkinCfg>();
    // Without the container, the table or the prefab the page opens with no cards.
    if (content && skins && _cardPrefab) {
        // The click handlers outlive this call, so they hold the page weakly and check that it
        // still exists.
        std::weak_ptr<ShopWindow> weak = self<ShopWindow>();
        for (const auto& row : skins->EntryList()) {
            auto card = _cardPrefab->Instantiate(&content->transform());
            if (!card) continue;
            // Copied out so that the handler captures a plain number and not the table row.
            const int id = row.Id();
            if (auto icon = Child<Engine::UI::Image>(*card, "Icon"))
                icon->SetSprite(Engine::Assets::Load<Engine::Sprite>(row.Icon()));
            if (auto button = Child<Engine::UI::Button>(*card, "Button"))
                OFramework::UIExtensions::AddButtonClick(
                    *button,
                    [weak, id] {
                        if (auto page = weak.lock(); page && !page->IsDestroyed())
                            page->OnCardClick(id);
                    },
                    *this);
            _cards.push_back({id, card});
        }
    }
    // Registered with this page as owner, which is what lets OnPageDestroy remove it.
    if (OFramework::Orrin::EventMgr())
        OFramework::Orrin::RegisterEvent(
            "OnItemUpdate", OFramework::Orrin::SyncCallback::Bind(this, &ShopWindow::OnItemUpdate),
            this);
}

// The callback is bound to a plain `this`, so it has to be gone before the page is.
void ShopWindow::OnPageDestroy() {
    if (OFramework::Orrin::EventMgr()) OFramework::Orrin::UnregisterAll(this);
}

void ShopWindow::OnPageCreate(const OFramework::Event::Arguments&) {
    Refresh();
}

void ShopWindow::OnItemUpdate(const OFramework::Event::EventArguments& arguments) {
    // The first argument is the item id; updates of other items change nothing shown here.
    if (arguments.Get<int>(0) == SkinShop::CoinId) Refresh();
}

void ShopWindow::Refresh() {
    auto* game = GameSystem::Instance();
    if (auto text = _coinText.Get())
        text->SetText(GameUtils::ItemCountToString(SkinShop::CoinId,
                                                   game ? game->GetItem(SkinShop::CoinId) : 0));
    // Without a game system the player counts as having 0 coins.
    const int coins = game ? game->GetItem(SkinShop::CoinId) : 0;
    for (const Card& card : _cards) {
        auto object = card.object.Get();
        if (!object) continue;
        const SkinState state = SkinShop::StateOf(card.skinId);
        if (auto bg = object->GetComponent<Engine::UI::Image>())
            bg->SetSprite(state == SkinState::Equipped ? _selectedSprite : _cardSprite);
        ShowChild(*object, "Equipped", state == SkinState::Equipped);
        // An equipped card loses its button, so it cannot be tapped.
        ShowChild(*object, "Button", state != SkinState::Equipped);
        ShowChild(*object, "Price", state == SkinState::Buyable);
        ShowChild(*object, "InUse", state == SkinState::Equipped);
        if (auto label = Child<Engine::UI::Text>(*object, "Button/Text"))
            label->SetText(state == SkinState::Buyable ? "BUY" : "USE");
        if (auto button = Child<Engine::UI::Image>(*object, "Button")) {
            const bool affordable = SkinShop::PriceOf(card.skinId) <= coins;
            // An owned skin is blue whatever its price. Otherwise, a price of 500 with 300 coins
            // gives gray and with 500 coins green; gray is only a look, and the button still
            // reacts.
            const char* sprite = state == SkinState::Owned ? "Common/Sprites/UI/button_blue"
                                 : affordable              ? "Common/Sprites/UI/button_green"
                                                           : "Common/Sprites/UI/button_gray";
            button->SetSprite(Engine::Assets::Load<Engine::Sprite>(sprite));
        }
        if (auto price = Child<Engine::UI::Text>(*object, "Price/Text"))
            price->SetText(
                GameUtils::ItemCountToString(SkinShop::CoinId, SkinShop::PriceOf(card.skinId)));
    }
}

// The state is asked for again at the tap, as it may have changed since the card was drawn.
void ShopWindow::OnCardClick(int skinId) {
    switch (SkinShop::StateOf(skinId)) {
        case SkinState::Equipped:
            break;
        case SkinState::Owned:
            SkinShop::Equip(skinId);
            break;
        case SkinState::Buyable: {
            auto* game = GameSystem::Instance();
            // Worked out before Buy, which can change the coin count. A price of 500 with 300
            // coins makes the toast say 200.
            const int missing =
                SkinShop::PriceOf(skinId) - (game ? game->GetItem(SkinShop::CoinId) : 0);
            if (SkinShop::Buy(skinId) == SkinShop::BuyResult::NotEnoughCoins)
                ToastPopup::Show(SkinShop::NotEnoughCoinsKey, {std::any(missing)});
            break;
        }
    }
    // Equipping need not touch the coins, so the page cannot rely on "OnItemUpdate" to redraw the
    // cards.
    Refresh();
}

}  // namespace Game::Shop
