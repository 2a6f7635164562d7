/*
 * Draws uniform integers from a half-open 64-bit range and builds the inclusive int picks on top
 * of it. Each of the two utility classes has its own generator, so seeding one does not affect the
 * other.
 */
#include "common/RandomUtil.h"

#include <climits>

#include "common/WeightUtil.h"

namespace Tessik::Common {

namespace detail {

std::int64_t NextInRange(Engine::Rng& rng, std::int64_t minInclusive, std::int64_t maxExclusive) {
    if (maxExclusive < minInclusive) throw std::out_of_range("max is below min");
    if (minInclusive >= INT_MIN && maxExclusive <= INT_MAX)
        return rng.Next(static_cast<int>(minInclusive), static_cast<int>(maxExclusive));
    // Wider than the generator's int range (a range ending at INT_MAX, a large total weight).
    if (maxExclusive == minInclusive) return minInclusive;
    const auto span =
        static_cast<std::uint64_t>(maxExclusive) - static_cast<std::uint64_t>(minInclusive);
    // This is 2^64 mod span. Redrawing values below it leaves a whole number of spans, so the
    // modulo is unbiased: for span 10 it is 6, and draws 0 to 5 are rejected.
    const std::uint64_t reject = (0 - span) % span;
    std::uint64_t x;
    do {
        x = rng.NextBits();
    } while (x < reject);
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(minInclusive) + x % span);
}

}  // namespace detail

Engine::Rng& RandomUtil::Generator() {
    static Engine::Rng rng;
    return rng;
}

Engine::Rng& WeightUtil::Generator() {
    static Engine::Rng rng;
    return rng;
}

int RandomUtil::Random(int min, int max) {
    return static_cast<int>(detail::NextInRange(Generator(), min, std::int64_t{max} + 1));
}

int RandomUtil::Random(int min, int max, const std::vector<int>& excludes) {
    // Passing this check leaves at least one value free, so the loop below can end. An empty range
    // throws here even without excludes.
    if (static_cast<std::int64_t>(excludes.size()) >= std::int64_t{max} - min + 1)
        throw InvalidOperationException("no random");
    while (true) {
        const int value = Random(min, max);
        if (std::find(excludes.begin(), excludes.end(), value) == excludes.end()) return value;
    }
}

}  // namespace Tessik::Common
