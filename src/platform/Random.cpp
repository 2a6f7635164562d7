/*
 * Turns the raw 64-bit output of a Mersenne Twister into integers and floats. Each Random call
 * draws from one shared Rng, so callers share a single sequence and an extra draw in one place
 * shifts the results that follow elsewhere. Rng::Seed restarts that sequence.
 */
#include "platform/Random.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "platform/Crypto.h"

namespace Engine {
namespace {

std::uint64_t SecureSeed() {
    Bytes b = Crypto::RandomBytes(sizeof(std::uint64_t));
    std::uint64_t seed = 0;
    std::memcpy(&seed, b.data(), sizeof seed);
    return seed;
}

}  // namespace

Rng::Rng() : engine_(SecureSeed()) {}
Rng::Rng(std::uint64_t seed) : engine_(seed) {}

void Rng::Seed(std::uint64_t seed) {
    engine_.seed(seed);
}

int Rng::Next(int minInclusive, int maxExclusive) {
    if (maxExclusive < minInclusive) throw std::out_of_range("Rng::Next: max is below min");
    // An empty range returns without drawing, so the sequence does not advance.
    if (maxExclusive == minInclusive) return minInclusive;
    // Own rejection sampling rather than a standard distribution, whose algorithm differs
    // between libraries: a seed must replay the same game everywhere.
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) -
                                                 static_cast<std::int64_t>(minInclusive));
    // For a span of 6, 2^64 mod 6 is 4, so draws 0 to 3 are repeated and the remaining count
    // divides evenly by 6.
    const std::uint64_t reject = (0 - span) % span;  // 2^64 mod span: the biased low values
    std::uint64_t x;
    do {
        x = engine_();
    } while (x < reject);
    return static_cast<int>(static_cast<std::int64_t>(minInclusive) +
                            static_cast<std::int64_t>(x % span));
}

double Rng::NextDouble() {
    // The top 53 bits fill a double exactly; the largest result is 1 - 2^-53.
    return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

float Rng::Value() {
    // 24 bits over 2^24 - 1 steps: every step representable, 0 and 1 both reachable.
    return static_cast<float>(engine_() >> 40) / 16777215.0f;
}

float Rng::Range(float a, float b) {
    float lo = std::min(a, b), hi = std::max(a, b);
    return std::clamp(std::lerp(lo, hi, Value()), lo, hi);
}

Rng& Random::Shared() {
    static Rng shared;
    return shared;
}

void Random::Seed(std::uint64_t seed) {
    Shared().Seed(seed);
}

int Random::Range(int minInclusive, int maxExclusive) {
    // A reversed range gives the minimum here, where Rng::Next would throw.
    if (maxExclusive <= minInclusive) return minInclusive;
    return Shared().Next(minInclusive, maxExclusive);
}

float Random::Range(float a, float b) {
    return Shared().Range(a, b);
}

float Random::Value() {
    return Shared().Value();
}

}  // namespace Engine
