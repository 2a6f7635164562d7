/*
 * Looks up goal tiers and picks the toast for a cash-out attempt.
 */
#include "progression/Redeem/RedeemTiers.h"

#include <algorithm>

namespace Game::Redeem {

const RedeemTier& TierOf(int tab, int tier) {
    const auto& tiers = kRedeemTiers[tab == kCashTab ? 0 : 1];
    return tiers[static_cast<size_t>(std::clamp(tier, 0, kTierCount - 1))];
}

bool ShowsGraphsSection(int cash, int coins) {
    return cash >= kRedeemTiers[0][0].targetCount || coins >= kRedeemTiers[1][0].targetCount;
}

RedeemToast RedeemToastFor(int tab, int owned, int target) {
    if (owned >= target) return {"collect_graph_first", {}};
    // Only the coin toast carries the shortfall: 7,000,000 owned against 10,000,000 passes
    // 3,000,000. An owned amount equal to the target already counts as reached.
    if (tab != kCashTab) return {"redeem_coin_not_enough", {std::any(target - owned)}};
    return {"redeem_cash_not_enough", {}};
}

}  // namespace Game::Redeem
