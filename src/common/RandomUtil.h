#pragma once
/// Uniform random choices for games: picks from lists and integer ranges, picks that avoid an
/// exclusion list, and a budgeted multi-pick over items with amounts. One shared generator,
/// seeded from the operating system on first use; SetSeed replays a sequence (tests). Main
/// thread only: the generator is not locked.

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/Random.h"

namespace Tessik::Common {

/// The operation is not possible in the current state ("no random").
class InvalidOperationException : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

/// An item with an amount.
template <class T>
struct AmountObject {
    T Object{};
    int Amount = 0;

    AmountObject() = default;
    AmountObject(T object, int amount) : Object(std::move(object)), Amount(amount) {}
};

namespace detail {
/// Uniform in [minInclusive, maxExclusive) over 64-bit bounds; throws std::out_of_range when
/// maxExclusive < minInclusive, gives minInclusive for an empty range.
std::int64_t NextInRange(Engine::Rng& rng, std::int64_t minInclusive, std::int64_t maxExclusive);
}  // namespace detail

class RandomUtil {
public:
    /// A uniformly chosen element. Throws std::out_of_range for an empty list.
    static int Random(const std::vector<int>& sources) { return Pick(sources); }
    static std::string Random(const std::vector<std::string>& sources) { return Pick(sources); }
    template <class T>
    static T Random(const std::vector<T>& sources) {
        return Pick(sources);
    }

    /// A uniformly chosen element not in `excludes`; T's default value (null) when no element
    /// lies outside `excludes` (an empty list included).
    template <class T>
    static T Random(const std::vector<T>& sources, const std::vector<T>& excludes) {
        auto excluded = [&excludes](const T& v) {
            return std::find(excludes.begin(), excludes.end(), v) != excludes.end();
        };
        if (std::all_of(sources.begin(), sources.end(), excluded)) return T{};
        while (true) {
            const T& pick = sources[Index(sources.size())];
            if (!excluded(pick)) return pick;
        }
    }

    /// A uniform integer in [min, max], both ends included. Throws std::out_of_range when max
    /// is below min - 1 (max == min - 1 gives min).
    static int Random(int min, int max);

    /// A uniform integer in [min, max] not in `excludes`. Throws InvalidOperationException
    /// ("no random") when `excludes` has at least max - min + 1 entries (entries outside the
    /// range and repeated entries count too).
    static int Random(int min, int max, const std::vector<int>& excludes);

    /// A budgeted pick: starting from a budget of `maxAmount`, repeatedly picks one of the items
    /// whose amount fits the budget (uniformly, in list order) and spends its amount; goes on
    /// while the budget is below `minAmount`, and otherwise with a chance of 76 in 100; stops
    /// when nothing fits. The same object may be picked many times. Every amount must be at
    /// least 1 (std::invalid_argument otherwise: the budget would never fall).
    template <class T>
    static std::vector<T> Random(const std::vector<AmountObject<T>>& objects, int minAmount,
                                 int maxAmount) {
        std::vector<T> result;
        if (objects.empty()) return result;
        for (const auto& o : objects)
            if (o.Amount < 1) throw std::invalid_argument("every amount must be at least 1");
        std::int64_t budget = maxAmount;
        std::vector<const AmountObject<T>*> candidates;
        while (true) {
            candidates.clear();
            for (const auto& o : objects)
                if (o.Amount <= budget) candidates.push_back(&o);
            if (candidates.empty()) break;
            const AmountObject<T>* pick =
                candidates.size() == 1 ? candidates[0] : candidates[Index(candidates.size())];
            result.push_back(pick->Object);
            budget -= pick->Amount;
            if (budget < minAmount) continue;
            if (Generator().Next(1, 101) <= 24) break;
        }
        return result;
    }

    /// Restarts the shared generator from `seed`.
    static void SetSeed(std::uint64_t seed) { Generator().Seed(seed); }
    static Engine::Rng& Generator();

private:
    static size_t Index(size_t count) {
        return static_cast<size_t>(
            detail::NextInRange(Generator(), 0, static_cast<std::int64_t>(count)));
    }
    template <class T>
    static T Pick(const std::vector<T>& sources) {
        if (sources.empty()) throw std::out_of_range("sources is empty");
        return sources[Index(sources.size())];
    }
};

}  // namespace Tessik::Common
