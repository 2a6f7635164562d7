#pragma once
/// How item amounts and multipliers are written, and the weighted random pick.

#include <span>
#include <string>

#include "progression/GameSystem/Reward.h"

namespace Game {

class GameUtils {
public:
    /// An amount of an item as shown: divided by the item's display unit, shortened with "K"
    /// (thousands) or "M" (millions), up to three decimals without trailing zeros, group
    /// separators; cash gets "$" in front for a campaign install. 999 999 coins read
    /// "999.999K", 1 000 000 read "1M".
    static std::string ItemCountToString(int itemId, long long count);
    /// A multiplier given in percent: 150 reads "1.5X", 200 "2X", 125 "1.25X".
    static std::string MultiplePercentToString(int multiplePercent);
    /// A random index into `weights`, each index as likely as its weight; 0 for an empty list.
    static int RandomWeight(std::span<const int> weights);
    /// The cash reward of a finished level: a random share (between the two values of
    /// GlobalCfg::CashLevelRewardRate) of what the player's cash lacks of the cash goal of the
    /// player level (CashLevelCfg), rounded half to even, never below MinCashRewardCount.
    static Reward GetCashReward();
};

/// A number written with group separators: "{0:N}" when it has a fraction, else "{0:N2}" with
/// `showFloatValue` or its integer part with "{0:N0}".
class NumberUtil {
public:
    static std::string GetNumberWithDot(double number, bool showFloatValue);
};

}  // namespace Game

namespace Native {

class NativeUtils {
public:
    /// The display cut-out height reported by the platform's helper; 0 (with an error logged)
    /// where there is none, as on this desktop platform.
    static int getNotchHeight();
};

}  // namespace Native
