#pragma once
/// The shop's rules for ball skins: a skin is owned when bought or free (price 0), equipped when
/// in use, else buyable with coins at its BallSkinCfg price. Buying and equipping go through
/// GameSystem, so "OnItemUpdate", "OnSkinUpdate" and "OnSkinInUse" tell the play screen and the
/// balls at once.

#include <string_view>

namespace Game::Shop {

enum class SkinState { Equipped, Owned, Buyable };

class SkinShop {
public:
    SkinShop() = delete;

    static constexpr int CoinId = 3002;
    /// Toast when the coins do not reach the price ({0}: coins missing).
    static constexpr std::string_view NotEnoughCoinsKey = "shop_not_enough_coins";

    static int PriceOf(int skinId);
    static bool IsOwned(int skinId);
    static SkinState StateOf(int skinId);

    enum class BuyResult { Bought, AlreadyOwned, NotEnoughCoins, Unknown };
    /// Pays the price, adds the skin and puts it in use.
    static BuyResult Buy(int skinId);
    /// Puts an owned skin in use; false for a skin not owned.
    static bool Equip(int skinId);
};

}  // namespace Game::Shop
