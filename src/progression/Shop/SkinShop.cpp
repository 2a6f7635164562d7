/*
 * Prices, sells and equips ball skins while keeping no state of its own. Skins are looked up in
 * the BallSkinCfg table and the player's coins and holdings in GameSystem. Buy and Equip both rest
 * on IsOwned, so a free skin can be equipped without being bought.
 */
#include "progression/Shop/SkinShop.h"

#include "config/Tables/BallSkinCfg.h"
#include "framework/Orrin.h"
#include "progression/GameSystem/GameSystem.h"

namespace Game::Shop {

namespace {

const Cfg::BallSkinCfgEntry* Row(int skinId) {
    auto table = OFramework::Orrin::GetCfg<Cfg::BallSkinCfg>();
    return table ? table->FindEntry(skinId) : nullptr;
}

}  // namespace

int SkinShop::PriceOf(int skinId) {
    const auto* row = Row(skinId);
    return row ? row->Price() : 0;
}

// Looks for the row first because PriceOf gives 0 for an unknown id, which would otherwise pass as
// a free skin.
bool SkinShop::IsOwned(int skinId) {
    auto* game = GameSystem::Instance();
    if (!game || !Row(skinId)) return false;
    return PriceOf(skinId) <= 0 || game->HasBallSkin(skinId);
}

SkinState SkinShop::StateOf(int skinId) {
    auto* game = GameSystem::Instance();
    if (game && game->GetBallSkin() == skinId) return SkinState::Equipped;
    return IsOwned(skinId) ? SkinState::Owned : SkinState::Buyable;
}

SkinShop::BuyResult SkinShop::Buy(int skinId) {
    auto* game = GameSystem::Instance();
    if (!game || !Row(skinId)) return BuyResult::Unknown;
    if (IsOwned(skinId)) return BuyResult::AlreadyOwned;
    // Past the ownership check the price is above 0. At a price of 500, 500 coins are enough and
    // 499 leave everything unchanged.
    const int price = PriceOf(skinId);
    if (game->GetItem(CoinId) < price) return BuyResult::NotEnoughCoins;
    game->SubItem(CoinId, price);
    game->AddBallSkin(skinId);
    game->UseSkin(skinId);
    return BuyResult::Bought;
}

bool SkinShop::Equip(int skinId) {
    auto* game = GameSystem::Instance();
    if (!game || !IsOwned(skinId)) return false;
    game->UseSkin(skinId);
    return true;
}

}  // namespace Game::Shop
