#pragma once
/// The redeem page's fixed goal tiers (three for cash, three for coins) and the answers its
/// cash-out buttons give. Nothing is ever paid out.

#include <any>
#include <array>
#include <string_view>
#include <vector>

namespace Game::Redeem {

struct RedeemTier {
    int itemId;
    std::string_view label;
    std::string_view moneyText;
    std::string_view costText;
    /// The tier's amount in item units (cash in cents).
    int targetCount;
};

inline constexpr int kCashTab = 0;
inline constexpr int kCoinTab = 1;
inline constexpr int kTierCount = 3;

inline constexpr std::array<std::array<RedeemTier, kTierCount>, 2> kRedeemTiers{{
    {{{3001, "1000", "$1000", "1000", 100'000},
      {3001, "2000", "$2000", "2000", 200'000},
      {3001, "5000", "$5000", "5000", 500'000}}},
    {{{3002, "10M", "$10", "10,000,000", 10'000'000},
      {3002, "16M", "$20", "16,000,000", 16'000'000},
      {3002, "30M", "$50", "30,000,000", 30'000'000}}},
}};

/// The tier row of `tab` (0 cash, anything else coins) and `tier` (clamped to 0 … 2).
const RedeemTier& TierOf(int tab, int tier);

/// The graphs section shows once the player holds the smallest cash or coin goal.
bool ShowsGraphsSection(int cash, int coins);

/// The toast a cash-out button shows: its key and arguments.
struct RedeemToast {
    std::string_view key;
    std::vector<std::any> args;
};
RedeemToast RedeemToastFor(int tab, int owned, int target);

}  // namespace Game::Redeem
