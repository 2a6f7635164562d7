/*
 * Checks the text and number helpers: shortened item amounts, multiplier texts, weighted picks and
 * digit grouping. Only the amount tests need the fixture, because the unit of an item comes from
 * ItemCfg and the currency sign depends on the install's attribution.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cloud/Varnel.h"
#include "config/CfgTestSupport.h"
#include "platform/Random.h"
#include "progression/GameUtils.h"

namespace {

using Game::GameUtils;

// Item 3001 has a unit of 100, so its counts are hundredths of what is shown; 3002 is shown as
// counted.
class GameUtilsTest : public CfgTests::CfgTest {
protected:
    void SetUp() override {
        CfgTest::SetUp();
        WriteTable("ItemCfg", R"({"_id": 3001, "_unit": 100}, {"_id": 3002, "_unit": 1})");
        Start();
    }
    void TearDown() override {
        // Undoes the attribution change of the campaign test, which would otherwise carry over
        // into later tests.
        Tessik::App::Cloud::Varnel::ResetForTests();
        CfgTest::TearDown();
    }
};

// The count is divided by the unit first and shortened afterwards: 150,000 of item 3001 is 1,500,
// shown as 1.5K. Up to three decimals are kept, cut and not rounded, so 1,234.56789M reads
// 1,234.567M. Trailing zeros are dropped.
TEST_F(GameUtilsTest, AmountsAreShortenedAndTrimmed) {
    struct Case {
        int item;
        long long count;
        const char* text;
    } cases[] = {
        {3002, 999, "999"},
        {3002, 1'500, "1.5K"},
        {3002, 12'345, "12.345K"},
        {3002, 999'999, "999.999K"},
        {3002, 1'000'000, "1M"},
        {3002, 2'000'000, "2M"},
        {3002, 1'234'567'890, "1,234.567M"},
        {3002, 0, "0"},
        {3001, 150'000, "1.5K"},
        {3001, 99, "0.99"},
    };
    for (const auto& c : cases) EXPECT_EQ(GameUtils::ItemCountToString(c.item, c.count), c.text);
}

// Both items get the same count, but only 3001 gains the dollar sign.
TEST_F(GameUtilsTest, CashCarriesADollarForACampaignInstall) {
    Tessik::App::Cloud::Varnel::Application()->Attribution().IsOrganic = false;
    EXPECT_EQ(GameUtils::ItemCountToString(3001, 150'000), "$1.5K");
    EXPECT_EQ(GameUtils::ItemCountToString(3002, 150'000), "150K");
}

TEST(MultiplierTextTest, DecimalsFollowThePercent) {
    EXPECT_EQ(GameUtils::MultiplePercentToString(150), "1.5X");
    EXPECT_EQ(GameUtils::MultiplePercentToString(200), "2X");
    EXPECT_EQ(GameUtils::MultiplePercentToString(125), "1.25X");
    EXPECT_EQ(GameUtils::MultiplePercentToString(100), "1X");
}

// Entries of weight 0 are not picked while another has weight, and an empty list gives 0. The
// fixed seed makes the draws repeatable. Weights 1, 2 and 7 add up to 10, so 10,000 draws should
// give about 1,000 and 7,000 for the outer two.
TEST(RandomWeightTest, PicksByWeight) {
    Engine::Random::Seed(4);
    std::vector<int> zeroThenFive{0, 0, 5};
    for (int i = 0; i < 50; ++i) EXPECT_EQ(GameUtils::RandomWeight(zeroThenFive), 2);
    EXPECT_EQ(GameUtils::RandomWeight(std::vector<int>{3}), 0);
    EXPECT_EQ(GameUtils::RandomWeight(std::vector<int>{}), 0);
    EXPECT_EQ(GameUtils::RandomWeight(std::vector<int>{0, 0}), 1);  // total 0: the last index
    std::vector<int> counts(3);
    std::vector<int> weights{1, 2, 7};
    for (int i = 0; i < 10'000; ++i) ++counts[GameUtils::RandomWeight(weights)];
    EXPECT_NEAR(counts[0], 1'000, 150);
    EXPECT_NEAR(counts[2], 7'000, 300);
}

// The flag forces two decimals onto a whole number; a fractional one shows them without it.
TEST(NumberUtilTest, WholeAndFractionalNumbers) {
    EXPECT_EQ(Game::NumberUtil::GetNumberWithDot(1234.5, false), "1,234.50");
    EXPECT_EQ(Game::NumberUtil::GetNumberWithDot(1234, true), "1,234.00");
    EXPECT_EQ(Game::NumberUtil::GetNumberWithDot(1234, false), "1,234");
}

}  // namespace
