#pragma once
/// One pick by integer weights. An item of weight w is chosen with probability w / total. Its
/// own shared generator, seeded from the operating system on first use; SetSeed replays a
/// sequence (tests). Main thread only.

#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "common/RandomUtil.h"
#include "platform/Random.h"

namespace Tessik::Common {

/// Anything with a weight (not negative).
class IWeighable {
public:
    virtual ~IWeighable() = default;
    virtual int Weight() const = 0;
};

class WeightUtil {
public:
    /// The chosen item, or null: for no items, for a single item of weight 0 or less, and when
    /// every weight is 0. A negative total throws std::out_of_range.
    template <class T>
    static std::shared_ptr<T> GetObject(const std::vector<std::shared_ptr<T>>& weights) {
        static_assert(std::is_base_of_v<IWeighable, T>);
        const long index = Choose(
            weights.size(), [&weights](size_t i) { return weights[i] ? weights[i]->Weight() : 0; });
        return index < 0 ? nullptr : weights[static_cast<size_t>(index)];
    }
    /// The same over items held by value; a pointer into `weights`, or null.
    template <class T>
    static const T* GetObject(const std::vector<T>& weights) {
        static_assert(std::is_base_of_v<IWeighable, T>);
        const long index =
            Choose(weights.size(), [&weights](size_t i) { return weights[i].Weight(); });
        return index < 0 ? nullptr : &weights[static_cast<size_t>(index)];
    }

    static void SetSeed(std::uint64_t seed) { Generator().Seed(seed); }
    static Engine::Rng& Generator();

private:
    /// The index chosen among `count` items, or -1.
    template <class WeightAt>
    static long Choose(size_t count, WeightAt weightAt) {
        if (count == 0) return -1;
        if (count == 1) return weightAt(0) > 0 ? 0 : -1;
        std::int64_t total = 0;
        for (size_t i = 0; i < count; ++i) total += weightAt(i);
        const std::int64_t r = detail::NextInRange(Generator(), 1, total + 1);
        std::int64_t start = 1;
        for (size_t i = 0; i < count; ++i) {
            const int w = weightAt(i);
            if (r >= start && r < start + w) return static_cast<long>(i);
            start += w;
        }
        return -1;
    }
};

}  // namespace Tessik::Common
