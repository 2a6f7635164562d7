/*
 * Checks the balances of UserAsset together with the two things each change leaves behind: a log
 * entry in Records and a call to the subscribers of AssetIncreased or AssetReduced. The balance
 * and the log are updated before subscribers are called, and the returned balance is read after
 * them, so several tests change the record from inside a callback. Most tests run under an engine
 * whose clock moves only when stepped, which makes time stamps exact. The last one runs without an
 * engine.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Clock.h"
#include "platform/Crypto.h"
#include "platform/Runtime.h"
#include "support/TestSupport.h"
#include "userdata/UserAsset.h"

using Tessik::App::Assets::UserAsset;

namespace {

// One notification, with its members in the order the callback passes them. The default comparison
// lets whole lists be checked at once.
struct Raised {
    std::string code;
    std::int64_t newValue;
    std::int64_t oldValue;
    friend bool operator==(const Raised&, const Raised&) = default;
};

// Records every notification of one record.
struct Listener {
    std::vector<Raised> increased;
    std::vector<Raised> reduced;

    // The callbacks keep a pointer to this listener, so it must stay in place for as long as the
    // record can raise events.
    void Attach(UserAsset& asset) {
        asset.AssetIncreased.Add([this](const std::string& c, std::int64_t n, std::int64_t o) {
            increased.push_back({c, n, o});
        });
        asset.AssetReduced.Add([this](const std::string& c, std::int64_t n, std::int64_t o) {
            reduced.push_back({c, n, o});
        });
    }
};

class UserAssetTest : public TestSupport::QuietLogTest {
protected:
    // Time stands still until a test calls Step, so expected time stamps can be written as
    // constants.
    Engine::Runtime rt{std::make_shared<Engine::ManualClock>()};
    UserAsset asset;
    Listener listener;
};

TEST_F(UserAssetTest, GetAssetOfUnknownCodeIsZeroAndCreatesNothing) {
    EXPECT_EQ(asset.GetAsset("coin"), 0);
    EXPECT_TRUE(asset.Assets.empty());
    EXPECT_TRUE(asset.Records.empty());
}

TEST_F(UserAssetTest, FirstMatchWinsAndCodesAreCaseSensitive) {
    // Lists with a repeated code are possible, and both reading and changing use the first match:
    // 3 + 1 = 4, while the second coin entry keeps its 9.
    asset.Assets = {{"coin", 3}, {"coin", 9}, {"Coin", 4}};
    EXPECT_EQ(asset.GetAsset("coin"), 3);
    EXPECT_EQ(asset.GetAsset("Coin"), 4);
    EXPECT_EQ(asset.GetAsset("COIN"), 0);
    EXPECT_EQ(asset.AddAsset("coin", 1), 4);
    EXPECT_EQ(asset.Assets[1].Value, 9);
}

// One operation on a balance of 100: what it returns, logs and raises.
struct OperationCase {
    const char* name;
    bool add;
    std::int64_t amount;
    // The balance expected after the operation; it may fall below zero.
    std::int64_t balance;
    // The signed change written to the log: taking away 30 is logged as -30.
    std::int64_t loggedValue;
    bool raisesIncreased;
    bool raisesReduced;
};

class UserAssetOperationTest : public UserAssetTest,
                               public ::testing::WithParamInterface<OperationCase> {};

TEST_P(UserAssetOperationTest, ChangesLogsAndNotifiesAsSpecifiedForTheAmount) {
    const auto& c = GetParam();
    asset.UserId = "u-1";
    // The coin entry is second and cash sits beside it, so an operation that changed the first
    // entry regardless of its code would be noticed.
    asset.Assets = {{"cash", 1}, {"coin", 100}};
    listener.Attach(asset);

    std::int64_t result = c.add ? asset.AddAsset("coin", c.amount, "level", "7")
                                : asset.SubAsset("coin", c.amount, "level", "7");

    EXPECT_EQ(result, c.balance);
    EXPECT_EQ(asset.GetAsset("coin"), c.balance);
    EXPECT_EQ(asset.GetAsset("cash"), 1);
    // An assert, since the next line takes a reference to the first record.
    ASSERT_EQ(asset.Records.size(), 1u);
    const auto& r = asset.Records[0];
    EXPECT_EQ(r.UserId, "u-1");
    EXPECT_EQ(r.Code, "coin");
    EXPECT_EQ(r.ValueOfBefore, 100);
    EXPECT_EQ(r.Value, c.loggedValue);
    EXPECT_EQ(r.Source, "level");
    EXPECT_EQ(r.SourceId, "7");
    EXPECT_TRUE(Engine::Guid::Parse(r.FlowId).has_value()) << r.FlowId;
    // Increases are stamped with the engine's UTC time (2026-01-01T00:00:00Z); decreases not.
    EXPECT_EQ(r.Time, c.add ? 1767225600000 : 0);

    std::vector<Raised> none;
    // The old value passed along is always the starting balance, 100.
    std::vector<Raised> one{{"coin", c.balance, 100}};
    EXPECT_EQ(listener.increased, c.raisesIncreased ? one : none);
    EXPECT_EQ(listener.reduced, c.raisesReduced ? one : none);
}

// The log follows the amount, but the event follows the operation. Adding raises its event only
// for amounts above zero, so adding -5 logs -5 and raises nothing. Subtracting raises its event
// for any amount except zero, so subtracting -5 gives 105, logs +5 and still counts as a
// reduction.
INSTANTIATE_TEST_SUITE_P(
    Amounts, UserAssetOperationTest,
    ::testing::Values(OperationCase{"AddPositive", true, 25, 125, 25, true, false},
                      OperationCase{"AddZero", true, 0, 100, 0, false, false},
                      OperationCase{"AddNegative", true, -5, 95, -5, false, false},
                      OperationCase{"SubPositive", false, 30, 70, -30, false, true},
                      OperationCase{"SubBelowZero", false, 130, -30, -130, false, true},
                      OperationCase{"SubZero", false, 0, 100, 0, false, false},
                      OperationCase{"SubNegative", false, -5, 105, 5, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(UserAssetTest, AddOfUnknownCodeAppendsItInFirstMetOrder) {
    EXPECT_EQ(asset.AddAsset("gem", 2), 2);
    // A code not seen before starts from zero, even when something is taken away: 0 - 3 = -3.
    EXPECT_EQ(asset.SubAsset("coin", 3), -3);
    EXPECT_EQ(asset.AddAsset("gem", 0), 2);
    ASSERT_EQ(asset.Assets.size(), 2u);
    EXPECT_EQ(asset.Assets[0].Code, "gem");
    EXPECT_EQ(asset.Assets[1].Code, "coin");
    // Three operations, three entries: adding zero changes no balance but is logged all the same.
    EXPECT_EQ(asset.Records.size(), 3u);
    EXPECT_EQ(asset.Records[1].Source, "");
    EXPECT_EQ(asset.Records[1].SourceId, "");
    EXPECT_EQ(Tessik::App::Json::ToText(asset),
              R"({"userId":"","assets":[{"code":"gem","value":2},{"code":"coin","value":-3}],)"
              R"("periodicAssets":[]})");
}

TEST_F(UserAssetTest, EmptyCodeNamesABalanceLikeAnyOther) {
    EXPECT_EQ(asset.AddAsset("", 4), 4);
    EXPECT_EQ(asset.GetAsset(""), 4);
}

TEST_F(UserAssetTest, SubscriberSeesNewBalanceAndLoggedChange) {
    std::vector<std::tuple<std::int64_t, std::size_t>> seen;
    asset.AssetIncreased.Add([&](const std::string& code, std::int64_t, std::int64_t) {
        // Looks at the record from inside the callback: the pair {10, 1} shows that the new
        // balance and its log entry are both in place by then.
        seen.emplace_back(asset.GetAsset(code), asset.Records.size());
    });
    asset.AssetReduced.Add([&](const std::string& code, std::int64_t, std::int64_t) {
        seen.emplace_back(asset.GetAsset(code), asset.Records.size());
    });
    asset.AddAsset("coin", 10);
    asset.SubAsset("coin", 4);
    EXPECT_EQ(seen, (std::vector<std::tuple<std::int64_t, std::size_t>>{{10, 1}, {6, 2}}));
}

TEST_F(UserAssetTest, ResultIsTheBalanceReadAfterTheNotification) {
    // A subscriber that doubles the balance, and one that adds codes so the list reallocates.
    asset.AssetIncreased.Add([&](const std::string& code, std::int64_t newValue, std::int64_t) {
        // The addition sets 5 and this callback makes it 10, so the returned 10 can only have been
        // read after the callback.
        if (code == "coin") asset.Assets[0].Value = newValue * 2;
    });
    asset.AssetIncreased.Add([&](const std::string& code, std::int64_t, std::int64_t) {
        if (code != "coin") return;
        // 64 new entries make the vector move its storage, so a reference to the coin entry held
        // across the notification would no longer be valid. They go straight into the list and so
        // raise no further events.
        for (int i = 0; i < 64; ++i) asset.Assets.push_back({"other" + std::to_string(i), i});
    });
    EXPECT_EQ(asset.AddAsset("coin", 5), 10);
    EXPECT_EQ(asset.GetAsset("coin"), 10);

    // A subscriber that drops the entry: the result is the balance the operation set.
    UserAsset other;
    other.AssetReduced.Add(
        [&other](const std::string&, std::int64_t, std::int64_t) { other.Assets.clear(); });
    // With the entry gone there is nothing left to read, and 0 - 5 = -5 is returned instead of
    // zero.
    EXPECT_EQ(other.SubAsset("coin", 5), -5);
}

TEST_F(UserAssetTest, ChangesFromInsideANotificationAreLoggedAndNotifiedToo) {
    // Attached before the callback below, so the coin change is recorded ahead of the bonus change
    // it causes.
    listener.Attach(asset);
    asset.AssetIncreased.Add([&](const std::string& code, std::int64_t, std::int64_t) {
        // The check on the code ends the chain: the bonus addition raises the event again, but
        // adds nothing more.
        if (code == "coin") asset.AddAsset("bonus", 1);
    });
    asset.AddAsset("coin", 3);
    EXPECT_EQ(listener.increased, (std::vector<Raised>{{"coin", 3, 0}, {"bonus", 1, 0}}));
    EXPECT_EQ(asset.Records.size(), 2u);
}

TEST_F(UserAssetTest, TimeFollowsTheEngineClock) {
    // 1.5 seconds on the engine clock become 1500 milliseconds in the stamp.
    rt.Step(1.5);
    asset.AddAsset("coin", 1);
    EXPECT_EQ(asset.Records[0].Time, 1767225600000 + 1500);
}

TEST_F(UserAssetTest, FlowIdsAreUniqueLowerCaseGuids) {
    std::set<std::string> ids;
    for (int i = 0; i < 200; ++i) {
        // Alternates the two operations, since both have to produce ids.
        if (i % 2 == 0) {
            asset.AddAsset("coin", i);
        } else {
            asset.SubAsset("coin", i);
        }
    }
    for (const auto& r : asset.Records) {
        // 32 hexadecimal digits and four hyphens.
        ASSERT_EQ(r.FlowId.size(), 36u);
        for (char ch : r.FlowId) EXPECT_FALSE(ch >= 'A' && ch <= 'Z') << r.FlowId;
        ids.insert(r.FlowId);
    }
    // The first pass adds zero, which is logged too, so 200 passes give 200 entries.
    EXPECT_EQ(ids.size(), 200u);
}

TEST_F(UserAssetTest, ClearRecordsEmptiesOnlyTheLog) {
    asset.AddAsset("coin", 7);
    asset.ClearRecords();
    EXPECT_TRUE(asset.Records.empty());
    EXPECT_EQ(asset.GetAsset("coin"), 7);
}

TEST_F(UserAssetTest, BalancesWrapAtTheLimitsOf64Bits) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    asset.Assets = {{"a", kMax}, {"b", 0}};
    // One above the largest value wraps round to the smallest.
    EXPECT_EQ(asset.AddAsset("a", 1), kMin);
    // 0 minus the smallest value would be 2^63, one more than fits, so it wraps back to the
    // smallest value. The logged change is negated the same way and ends up there too.
    EXPECT_EQ(asset.SubAsset("b", kMin), kMin);
    EXPECT_EQ(asset.Records[1].Value, kMin);
}

TEST(UserAssetCopy, SubscribersStayWithTheirObject) {
    UserAsset original;
    int calls = 0;
    original.AssetIncreased.Add([&](const std::string&, std::int64_t, std::int64_t) { ++calls; });
    original.AddAsset("coin", 1);

    // Copying takes the balances and the log along, but not the subscribers, so the addition on
    // the copy leaves the count at 1.
    UserAsset copy = original;
    EXPECT_EQ(copy.GetAsset("coin"), 1);
    EXPECT_EQ(copy.Records.size(), 1u);
    copy.AddAsset("coin", 1);
    EXPECT_EQ(calls, 1);

    UserAsset loaded;
    loaded.Assets = {{"coin", 50}};
    original = loaded;  // data only; the subscriber stays
    original.AddAsset("coin", 1);
    // The original's subscriber outlived the assignment and hears this second change, while the
    // balance comes from the assigned data: 50 + 1 = 51.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(original.GetAsset("coin"), 51);
}

TEST(UserAssetClock, WithoutARuntimeTheSystemClockStampsIncreases) {
    // Makes sure that no runtime is left over from another test, as the stamp would then come from
    // that engine's clock.
    ASSERT_EQ(Engine::Runtime::TryCurrent(), nullptr);
    UserAsset asset;
    // Cut to whole milliseconds like the stamp's unit, so the stamp can be compared with the times
    // read just before and just after the call.
    auto before = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
    asset.AddAsset("coin", 1);
    auto after = std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
    EXPECT_GE(asset.Records[0].Time, before);
    EXPECT_LE(asset.Records[0].Time, after);
}

}  // namespace
