/*
 * Checks the seeded generator Rng and the static Random functions against a known value, replayed
 * seeds and range limits. Most checks draw many numbers in a loop and test each one, and a few
 * compare whole sequences. Every draw advances the generator it comes from, so a replay matches
 * only when the same calls follow the same seed in the same order.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/Random.h"

using namespace Engine;

namespace {

// Takes the generator by reference, so the n draws advance the caller's own state and a second
// call continues the sequence.
std::vector<int> Draws(Rng& rng, int n, int lo, int hi) {
    std::vector<int> out;
    for (int i = 0; i < n; ++i) out.push_back(rng.Next(lo, hi));
    return out;
}

TEST(RandomTest, TheEngineIsTheStandardMersenneTwister) {
    // The standard's check value: the 10000th number from the default seed 5489.
    Rng rng(5489);
    for (int i = 1; i < 10000; ++i) rng.NextBits();
    EXPECT_EQ(rng.NextBits(), 9981545732273789042ull);
}

TEST(RandomTest, ASeedReplaysTheSameSequence) {
    Rng a(42), b(42), c(43);
    auto first = Draws(a, 50, 0, 1000);
    EXPECT_EQ(Draws(b, 50, 0, 1000), first);
    EXPECT_NE(Draws(c, 50, 0, 1000), first);
    // The generator has already made 50 draws here, so the equality below shows that Seed discards
    // all earlier state.
    a.Seed(42);
    EXPECT_EQ(Draws(a, 50, 0, 1000), first);
    // Pinned so a change of algorithm (which would change every seeded game) is noticed.
    Rng pinned(12345);
    EXPECT_EQ(Draws(pinned, 8, 0, 100), (std::vector<int>{46, 21, 85, 54, 96, 45, 8, 36}));

    Random::Seed(7);
    std::vector<float> values;
    std::vector<int> ints;
    for (int i = 0; i < 20; ++i) {
        values.push_back(Random::Value());
        ints.push_back(Random::Range(-3, 9));
    }
    Random::Seed(7);
    // Value and Range are interleaved exactly as they were when recorded; another order could hand
    // each call a different part of the sequence.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(Random::Value(), values[static_cast<size_t>(i)]);
        EXPECT_EQ(Random::Range(-3, 9), ints[static_cast<size_t>(i)]);
    }
}

TEST(RandomTest, IntegersStayInTheirRangeAndCoverIt) {
    Rng rng(1);
    struct Case {
        int lo, hi;
    };
    // The upper bound is excluded, so hi - lo is the number of possible values: {-5, -2} gives -5,
    // -4 and -3, counted at indexes 0 to 2.
    for (auto [lo, hi] : std::vector<Case>{{0, 10}, {-5, -2}, {-1, 1}, {100, 101}}) {
        std::vector<int> counts(static_cast<size_t>(hi - lo), 0);
        for (int i = 0; i < 20000; ++i) {
            int v = rng.Next(lo, hi);
            // ASSERT rather than EXPECT, because a value out of range must stop the test before it
            // indexes counts.
            ASSERT_GE(v, lo);
            ASSERT_LT(v, hi);
            ++counts[static_cast<size_t>(v - lo)];
        }
        // Roughly uniform: every value within 10% of its share.
        const double share = 20000.0 / counts.size();
        // For 0..10 the share is 2000, so counts from 1800 to 2200 pass; for 100..101 the single
        // value takes all 20000.
        for (int c : counts) EXPECT_NEAR(c, share, share * 0.1) << lo << ".." << hi;
    }
    for (int i = 0; i < 1000; ++i) {
        int v = rng.Next(INT_MIN, INT_MAX);  // the widest span does not overflow
        EXPECT_LT(v, INT_MAX);
    }
    // An empty range returns its bound. A reversed one throws from Rng::Next, while the integer
    // Random::Range returns its first argument.
    EXPECT_EQ(rng.Next(3, 3), 3);
    EXPECT_THROW(rng.Next(5, 3), std::out_of_range);
    EXPECT_EQ(Random::Range(5, 5), 5);
    EXPECT_EQ(Random::Range(5, 3), 5);
}

TEST(RandomTest, FloatsStayInTheirClosedRange) {
    Rng rng(9);
    double sum = 0;
    for (int i = 0; i < 10000; ++i) {
        float v = rng.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        sum += v;
        double d = rng.NextDouble();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
        float r = rng.Range(-2.5f, 4.0f);
        ASSERT_GE(r, -2.5f);
        ASSERT_LE(r, 4.0f);
        float s = Random::Range(4.0f, -2.5f);  // given the other way round
        ASSERT_GE(s, -2.5f);
        ASSERT_LE(s, 4.0f);
    }
    // The mean of 10000 uniform values strays by about 0.003, so 0.02 leaves ample room for
    // chance.
    EXPECT_NEAR(sum / 10000, 0.5, 0.02);
    EXPECT_EQ(rng.Range(2.0f, 2.0f), 2.0f);
}

}  // namespace
