#pragma once

#include <cmath>

namespace Game {

/// One payout: `multiple` × `itemCount` of item `itemId`, rounded up when granted.
struct Reward {
    int itemId = 0;
    int itemCount = 0;
    float multiple = 1;

    Reward() = default;
    Reward(int id, int count) : itemId(id), itemCount(count) {}
    Reward(int id, int count, int mul)
        : itemId(id), itemCount(count), multiple(static_cast<float>(mul)) {}

    /// The amount a grant adds: multiple × itemCount rounded up (1.5 × 7 grants 11).
    int GrantedCount() const {
        return static_cast<int>(std::ceil(static_cast<double>(multiple) * itemCount));
    }
};

}  // namespace Game
