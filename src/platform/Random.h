#pragma once
/// Seedable pseudo-random numbers for game code. Not for secrets: use Crypto::RandomBytes.
///
/// `Rng` is a generator object a library can own; `Random` is the one process-wide generator the
/// game draws from, seeded from the operating system unless `Seed` is called (the program's
/// --seed option). A seed gives the same sequence on every run and machine. Not thread-safe.

#include <cstdint>
#include <random>

namespace Engine {

class Rng {
public:
    /// Seeded from the operating system's secure generator.
    Rng();
    explicit Rng(std::uint64_t seed);
    void Seed(std::uint64_t seed);

    /// Uniform in [minInclusive, maxExclusive); minInclusive when the range is empty. Throws
    /// std::out_of_range when maxExclusive < minInclusive.
    int Next(int minInclusive, int maxExclusive);
    /// Uniform in [0, maxExclusive).
    int Next(int maxExclusive) { return Next(0, maxExclusive); }
    /// Uniform in [0, 1).
    double NextDouble();
    /// Uniform in [0, 1], both ends reachable.
    float Value();
    /// Uniform between `a` and `b`, both ends included, whichever is larger.
    float Range(float a, float b);
    /// 64 raw bits.
    std::uint64_t NextBits() { return engine_(); }

    std::mt19937_64& engine() { return engine_; }

private:
    std::mt19937_64 engine_;
};

class Random {
public:
    static void Seed(std::uint64_t seed);
    /// Uniform in [minInclusive, maxExclusive); minInclusive when maxExclusive <= minInclusive.
    static int Range(int minInclusive, int maxExclusive);
    /// Uniform in [a, b], both ends included (also when a > b).
    static float Range(float a, float b);
    /// Uniform in [0, 1], both ends included.
    static float Value();
    /// The shared generator itself.
    static Rng& Shared();
};

}  // namespace Engine
