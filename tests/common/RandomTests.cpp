/*
 * Checks random selection from ranges, lists, budgets and weights. Both utilities are static and
 * hold their own generator state, so the fixture reseeds them before each test to make the draws
 * repeatable. Where a result is forced, the tests compare exact values. Otherwise they draw many
 * times and check bounds, the set of values reached or the observed frequencies.
 */
#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/RandomUtil.h"
#include "common/WeightUtil.h"

using namespace Tessik::Common;

namespace {

class RandomTest : public ::testing::Test {
protected:
    // Without fixed seeds, the frequency checks would depend on the draws made by earlier tests.
    void SetUp() override {
        RandomUtil::SetSeed(12345);
        WeightUtil::SetSeed(67890);
    }
};

// A class with virtual functions is not an aggregate, so the constructor is what allows the tests
// to write {"a", 1}.
struct Item : IWeighable {
    std::string name;
    int weight;
    Item(std::string n, int w) : name(std::move(n)), weight(w) {}
    int Weight() const override { return weight; }
};

TEST_F(RandomTest, RangesAndExclusions) {
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(RandomUtil::Random(5, 5), 5);
        // Excluding 1 and 2 leaves 3 as the only possible result.
        EXPECT_EQ(RandomUtil::Random(1, 3, {1, 2}), 3);
        int v = RandomUtil::Random(-2, 2);
        EXPECT_GE(v, -2);
        EXPECT_LE(v, 2);
        // The upper bound is inclusive, so this range also checks that reaching INT_MAX does not
        // overflow. An int cannot exceed it, which leaves only the lower bound to test.
        int top = RandomUtil::Random(INT_MAX - 1, INT_MAX);
        EXPECT_GE(top, INT_MAX - 1);
    }
    std::set<int> seen;
    for (int i = 0; i < 200; ++i) seen.insert(RandomUtil::Random(1, 3));
    EXPECT_EQ(seen, (std::set<int>{1, 2, 3}));  // both ends reachable
}

TEST_F(RandomTest, NoRandomWhenExclusionsCoverTheRange) {
    // Each list has at least as many entries as the range 1 to 3 has values, and that is enough
    // for the error: repeated values and values outside the range count too.
    const std::vector<std::vector<int>> covering = {{1, 2, 9}, {1, 1, 1}, {4, 5, 6, 7}};
    for (const auto& excludes : covering) {
        try {
            RandomUtil::Random(1, 3, excludes);
            FAIL() << "no error";
        } catch (const InvalidOperationException& e) {
            EXPECT_STREQ(e.what(), "no random");
        }
    }
    // For a reversed range the exception type depends on the overload: passing an exclusion list,
    // even an empty one, gives the "no random" type, while the plain range gives
    // std::out_of_range.
    EXPECT_THROW(RandomUtil::Random(3, 1, {}), InvalidOperationException);
    EXPECT_THROW(RandomUtil::Random(3, 1), std::out_of_range);
}

// With an exclusion list, having nothing left to pick returns the element type's default: "", 0 or
// nullptr. Without one, an empty list throws.
TEST_F(RandomTest, ListPicks) {
    const std::vector<std::string> words = {"a", "b", "c"};
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        seen.insert(RandomUtil::Random(words));
        EXPECT_EQ(RandomUtil::Random(words, {"a", "c"}), "b");
    }
    EXPECT_EQ(seen.size(), 3u);
    EXPECT_EQ(RandomUtil::Random(std::vector<int>{7}), 7);
    EXPECT_EQ(RandomUtil::Random(words, {"a", "b", "c", "d"}), "");  // default value
    EXPECT_EQ(RandomUtil::Random(std::vector<int>{}, std::vector<int>{}), 0);
    auto p = std::make_shared<int>(1);
    EXPECT_EQ(RandomUtil::Random(std::vector<std::shared_ptr<int>>{p}, {p}), nullptr);
    EXPECT_THROW(RandomUtil::Random(std::vector<int>{}), std::out_of_range);
    EXPECT_THROW(RandomUtil::Random(std::vector<std::string>{}), std::out_of_range);
}

TEST_F(RandomTest, BudgetedPick) {
    const std::vector<AmountObject<std::string>> big = {{"x", 5}, {"y", 7}};
    // The cheapest object costs 5 and the budget is 4, so nothing can be picked.
    EXPECT_TRUE(RandomUtil::Random(big, 0, 4).empty());
    EXPECT_TRUE(RandomUtil::Random(std::vector<AmountObject<std::string>>{}, 0, 10).empty());

    const std::vector<AmountObject<std::string>> one = {{"one", 1}};
    std::set<size_t> sizes;
    for (int i = 0; i < 500; ++i) {
        auto picked = RandomUtil::Random(one, 0, 10);
        ASSERT_GE(picked.size(), 1u);
        // Each pick costs 1, so a budget of 10 allows at most ten.
        ASSERT_LE(picked.size(), 10u);
        for (auto& p : picked) EXPECT_EQ(p, "one");
        sizes.insert(picked.size());
    }
    // Differing sizes show that a roll can end the picking before the budget is spent.
    EXPECT_GT(sizes.size(), 3u);

    // Once the remaining budget falls below the minimum, picking goes on until nothing fits;
    // above it, a roll may stop early. The budget is never overdrawn.
    const std::vector<AmountObject<int>> mixed = {{1, 1}, {2, 2}, {3, 3}};
    // Each object's value equals its cost, so subtracting the values gives the unspent budget.
    // After picks of 3 and 2, 5 is left, which is below the minimum of 6, so picking continues;
    // the object costing 1 always fits, which brings it to 0.
    std::set<int> remainders;
    for (int i = 0; i < 500; ++i) {
        int remaining = 10;
        for (int v : RandomUtil::Random(mixed, 6, 10)) remaining -= v;
        EXPECT_TRUE(remaining == 0 || (remaining >= 6 && remaining < 10)) << remaining;
        remainders.insert(remaining);
    }
    EXPECT_TRUE(remainders.contains(0));
    EXPECT_GT(remainders.size(), 2u);
    // An object that costs nothing would never use up the budget, so it is rejected.
    EXPECT_THROW(RandomUtil::Random(std::vector<AmountObject<int>>{{1, 0}}, 0, 5),
                 std::invalid_argument);
}

// A total weight of zero gives nullptr, as an empty list does, while the negative total -3 + 1 =
// -2 throws.
TEST_F(RandomTest, WeightedPickEdges) {
    EXPECT_EQ(WeightUtil::GetObject(std::vector<Item>{}), nullptr);
    EXPECT_EQ(WeightUtil::GetObject(std::vector<Item>{{"zero", 0}}), nullptr);
    const std::vector<Item> single = {{"only", 3}};
    // The result points into the caller's vector, so it is valid only as long as that vector lives
    // and is not reallocated.
    EXPECT_EQ(WeightUtil::GetObject(single), &single[0]);
    const std::vector<Item> firstOnly = {{"first", 1}, {"never", 0}};
    for (int i = 0; i < 100; ++i) EXPECT_EQ(WeightUtil::GetObject(firstOnly), &firstOnly[0]);
    EXPECT_EQ(WeightUtil::GetObject(std::vector<Item>{{"a", 0}, {"b", 0}}), nullptr);
    EXPECT_THROW(WeightUtil::GetObject(std::vector<Item>{{"a", -3}, {"b", 1}}), std::out_of_range);

    auto heavy = std::make_shared<Item>("heavy", 1);
    std::vector<std::shared_ptr<Item>> shared = {std::make_shared<Item>("light", 0), heavy};
    // For a list of shared pointers, the chosen pointer itself is returned.
    EXPECT_EQ(WeightUtil::GetObject(shared), heavy);
}

TEST_F(RandomTest, WeightedPickFollowsTheWeights) {
    // The weights add up to 10, so "c" should take 7 of every 10 draws: about 7000 of 10000, with
    // 200 either way allowed. The margins are all more than four standard deviations wide.
    const std::vector<Item> items = {{"a", 1}, {"b", 2}, {"c", 7}};
    std::map<std::string, int> counts;
    constexpr int kDraws = 10000;
    for (int i = 0; i < kDraws; ++i) ++counts[WeightUtil::GetObject(items)->name];
    EXPECT_NEAR(counts["a"], kDraws * 0.1, kDraws * 0.015);
    EXPECT_NEAR(counts["b"], kDraws * 0.2, kDraws * 0.02);
    EXPECT_NEAR(counts["c"], kDraws * 0.7, kDraws * 0.02);
}

TEST_F(RandomTest, UniformPickAndSeedReplay) {
    const std::vector<int> values = {0, 1, 2, 3};
    std::vector<int> counts(4);
    std::vector<int> first;
    for (int i = 0; i < 8000; ++i) {
        int v = RandomUtil::Random(values);
        // The values are 0 to 3, so each serves as its own index into the counts.
        ++counts[v];
        if (i < 20) first.push_back(v);
    }
    for (int c : counts) EXPECT_NEAR(c, 2000, 150);
    // This has to be the seed used in SetUp, and nothing may be drawn before the loop above, or
    // the first twenty values would not repeat.
    RandomUtil::SetSeed(12345);
    std::vector<int> again;
    for (int i = 0; i < 20; ++i) again.push_back(RandomUtil::Random(values));
    EXPECT_EQ(again, first);
}

}  // namespace
