/*
 * Turns amounts and multipliers into display text, makes weighted picks and computes the cash
 * reward of a level. The formatters choose the number of decimals with integer remainders, then
 * leave the writing to the engine's N format. GetCashReward reads level and cash from GameSystem
 * but only returns the reward; granting it is up to the caller.
 */
#include "progression/GameUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "config/Tables/CashLevelCfg.h"
#include "config/Tables/GlobalCfg.h"
#include "config/Tables/ItemCfg.h"
#include "framework/Orrin.h"
#include "platform/Debug.h"
#include "platform/Random.h"
#include "platform/TextFormat.h"
#include "progression/GameSystem/GameSystem.h"

namespace Game {
namespace {

std::string Fixed(double x, int decimals) {
    // Builds the format from the count: 2 decimals give "{0:N2}".
    return Engine::Format("{0:N" + std::to_string(decimals) + "}", x);
}

}  // namespace

std::string GameUtils::ItemCountToString(int itemId, long long count) {
    int unit = 1;
    if (auto table = OFramework::Orrin::GetCfg<Cfg::ItemCfg>()) {
        // A unit of 0 is ignored, which keeps the division below valid.
        if (const auto* row = table->FindEntry(itemId); row && row->Unit() != 0) unit = row->Unit();
    }
    double x = static_cast<double>(count);
    // Applied before the suffix is chosen: 150,000 with a unit of 100 becomes 1,500 and reads
    // "1.5K".
    if (unit != 1) x /= unit;
    const char* suffix = "";
    if (x >= 1'000 && x < 1'000'000) {
        x /= 1'000;
        suffix = "K";
    } else if (x >= 1'000'000) {
        x /= 1'000'000;
        suffix = "M";
    }
    // Cuts instead of rounding, so the text never shows more than is owned: 1,234,567 with unit 1
    // gives a = 1234 and "1.234M".
    const auto a = static_cast<long long>(std::trunc(x * 1000));
    x = static_cast<double>(a) / 1000;
    // Drops trailing zeros: a = 1500 divides by 100 but not by 1000, so one decimal is left.
    const int decimals = a % 10 != 0 ? 3 : a % 100 != 0 ? 2 : a % 1000 != 0 ? 1 : 0;
    std::string text = Fixed(x, decimals) + suffix;
    if (itemId == Cfg::ItemCfg::CashId && !GameSystem::IsOrganic()) text = "$" + text;
    return text;
}

std::string GameUtils::MultiplePercentToString(int p) {
    // 205 needs two decimals and reads "2.05X"; 130 needs one and reads "1.3X".
    const int decimals = p % 10 != 0 ? 2 : p % 100 != 0 ? 1 : 0;
    return Fixed(p / 100.0, decimals) + "X";
}

int GameUtils::RandomWeight(std::span<const int> weights) {
    if (weights.empty()) return 0;
    // Summed in long long, so large weights can't overflow before the range check.
    long long total = 0;
    for (int w : weights) total += w;
    // A total beyond the generator's range (or a negative one) draws 0, like an all-zero list.
    const int r =
        total > 0 && total <= INT32_MAX ? Engine::Random::Range(0, static_cast<int>(total)) : 0;
    // Comes after the draw, so a single-entry list with a usable weight still uses up one random
    // number.
    if (weights.size() == 1) return 0;
    long long sum = 0;
    for (size_t i = 0; i + 1 < weights.size(); ++i) {
        sum += weights[i];
        // With weights 2, 3, 5 and r = 4 the sums run 2, 5, and index 1 is picked. The strict
        // comparison keeps a leading zero weight from winning when r is 0.
        if (sum > r) return static_cast<int>(i);
    }
    // The last index takes what remains, and is also the result for an all-zero list.
    return static_cast<int>(weights.size() - 1);
}

Reward GameUtils::GetCashReward() {
    auto* game = GameSystem::Instance();
    const int level = game ? game->Level() : 1;
    int goal = 0;
    if (auto table = OFramework::Orrin::GetCfg<Cfg::CashLevelCfg>())
        if (auto row = table->GetEntryByLevel(level)) goal = row->Cash();
    const int owned = game ? game->GetItem(Cfg::ItemCfg::CashId) : 0;
    int amount = 0;
    // At or above the goal, or with no goal row, the amount stays 0 and the minimum below decides.
    if (owned < goal) {
        const auto rate = Cfg::GlobalCfg::CashLevelRewardRate();
        const float low = rate.empty() ? 0.0f : rate[0];
        // A single configured rate serves as both ends; an empty list gives 0.
        const float high = rate.size() > 1 ? rate[1] : low;
        const float r = Engine::Random::Range(low, high);
        // With a goal of 1000, 400 owned and r = 0.25, the reward is 150.
        amount = static_cast<int>(
            std::nearbyint(static_cast<double>(r) * static_cast<double>(goal - owned)));
    }
    amount = std::max(amount, Cfg::GlobalCfg::MinCashRewardCount());
    return Reward(Cfg::ItemCfg::CashId, amount);
}

std::string NumberUtil::GetNumberWithDot(double number, bool showFloatValue) {
    // A fraction takes precedence: showFloatValue matters only for whole numbers.
    if (number != std::trunc(number)) return Engine::Format("{0:N}", number);
    if (showFloatValue) return Engine::Format("{0:N2}", number);
    return Engine::Format("{0:N0}", static_cast<long long>(number));
}

}  // namespace Game

namespace Native {

int NativeUtils::getNotchHeight() {
    Engine::Debug::LogError(
        "getNotchHeight: com.quennet.marrowby.AndroidUtils is not available on this platform");
    const int height = 0;
    Engine::Debug::Log("getNotchHeight: " + std::to_string(height));
    return height;
}

}  // namespace Native
