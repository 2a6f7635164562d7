/*
 * Checks how two stores of coded integers change and announce it: UserAppData overwrites a value
 * and logs the change, while UserBehaviour adds to a counter. The fixture holds a runtime on a
 * manual clock and a list of received notifications. Most tests subscribe through Watch, make
 * their changes, then compare that list as a whole, so order, arguments and count are checked
 * together. Two tests subscribe callbacks of their own, to fix what is visible during a
 * notification and what happens when the callback grows the list.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/Crypto.h"
#include "platform/Runtime.h"
#include "support/TestSupport.h"
#include "userdata/UserAppData.h"
#include "userdata/UserBehaviour.h"

using Tessik::App::Users::UserAppData;
using Tessik::App::Users::UserBehaviour;

namespace {

// One notification as a subscriber received it, new value before old. The defaulted comparison
// lets a whole vector of them be checked in one EXPECT_EQ.
struct Raised {
    std::string code;
    std::int64_t newValue;
    std::int64_t oldValue;
    friend bool operator==(const Raised&, const Raised&) = default;
};

class UserRecordsTest : public TestSupport::QuietLogTest {
protected:
    // GoogleTest builds a new fixture for each test, so the clock and the list below start afresh.
    // Time moves through Step, which makes an exact timestamp check possible.
    Engine::Runtime rt{std::make_shared<Engine::ManualClock>()};
    std::vector<Raised> raised;

    // A template, so it takes the notification of either class. The callback keeps `this`; the
    // watched objects are locals of the test body and are gone before the fixture is.
    template <class Notification>
    void Watch(Notification& n) {
        n.Add([this](const std::string& c, std::int64_t nv, std::int64_t ov) {
            raised.push_back({c, nv, ov});
        });
    }
};

// ---------------------------------------------------------------- UserAppData

TEST_F(UserRecordsTest, AppDataSetLogsEveryChangeAndNotifiesEveryTime) {
    UserAppData data;
    data.UserId = "u-9";
    Watch(data.AppDataChanged);

    // Reading an unknown code gives 0 and must not add an entry for it.
    EXPECT_EQ(data.GetAppData("level"), 0);
    EXPECT_TRUE(data.AppDatas.empty());

    data.Set("level", 3, "game", "a");
    rt.Step(0.25);
    data.Set("level", 3, "game", "b");  // same value: still logged and raised
    data.Set("mode", -1, "", "");
    data.Set("level", 8, "cloud", "c");

    EXPECT_EQ(data.GetAppData("level"), 8);
    EXPECT_EQ(data.GetAppData("mode"), -1);
    ASSERT_EQ(data.AppDatas.size(), 2u);
    EXPECT_EQ(data.AppDatas[0].Code, "level");
    EXPECT_EQ(data.AppDatas[1].Code, "mode");

    // The last number is the value before the call: 0 for a code not seen yet, 3 for the repeated
    // set, and 3 again when 8 arrives.
    EXPECT_EQ(raised, (std::vector<Raised>{
                          {"level", 3, 0}, {"level", 3, 3}, {"mode", -1, 0}, {"level", 8, 3}}));
    ASSERT_EQ(data.Records.size(), 4u);
    const auto& second = data.Records[1];
    EXPECT_EQ(second.UserId, "u-9");
    EXPECT_EQ(second.Code, "level");
    EXPECT_EQ(second.ValueOfBefore, 3);
    EXPECT_EQ(second.Value, 3);
    EXPECT_EQ(second.Source, "game");
    EXPECT_EQ(second.SourceId, "b");
    // The Step of 0.25 seconds before the second Set appears as 250, so Time counts in
    // milliseconds.
    EXPECT_EQ(second.Time, 1767225600000 + 250);
    EXPECT_EQ(data.Records[3].Value, 8);  // the value set, not a difference
    EXPECT_NE(data.Records[0].FlowId, data.Records[1].FlowId);
    EXPECT_TRUE(Engine::Guid::Parse(data.Records[0].FlowId).has_value());
}

TEST_F(UserRecordsTest, AppDataSubscriberSeesTheLoggedChangeAndTheNewValue) {
    UserAppData data;
    std::vector<std::int64_t> seen;
    // The expected {5, 1} shows the order inside Set: the value is stored and the record is logged
    // before subscribers run.
    data.AppDataChanged.Add([&](const std::string& code, std::int64_t, std::int64_t) {
        seen.push_back(data.GetAppData(code));
        seen.push_back(static_cast<std::int64_t>(data.Records.size()));
        // Growing the list from inside the notification must be safe.
        for (int i = 0; i < 32 && data.AppDatas.size() < 40; ++i) {
            // One call takes the list from 1 entry to 33. If the storage moves, a reference Set
            // had kept into the list would dangle.
            data.AppDatas.push_back({"x" + std::to_string(i), i});
        }
    });
    data.Set("a", 5, "", "");
    EXPECT_EQ(seen, (std::vector<std::int64_t>{5, 1}));
}

// ---------------------------------------------------------------- UserBehaviour

struct BehaviourCase {
    const char* name;
    std::int64_t amount;
    std::int64_t counter;
    bool raises;
};

// Joins the fixture's Watch and `raised` with a parameter, so one test body serves each amount.
class BehaviourAddTest : public UserRecordsTest,
                         public ::testing::WithParamInterface<BehaviourCase> {};

TEST_P(BehaviourAddTest, AddsAndRaisesOnlyForPositiveAmounts) {
    const auto& c = GetParam();
    UserBehaviour behaviour;
    behaviour.Behaviours = {{"login", 10}};
    Watch(behaviour.BehaviourChanged);

    EXPECT_EQ(behaviour.Add("login", c.amount), c.counter);
    EXPECT_EQ(behaviour.GetBehaviour("login"), c.counter);
    std::vector<Raised> expected;
    // The old value is 10 in any raised case, because the counter starts there.
    if (c.raises) expected.push_back({"login", c.counter, 10});
    EXPECT_EQ(raised, expected);
}

// A negative amount is applied but stays silent: 10 - 3 = 7 with no notification. The lambda turns
// `name` into the test's suffix, so names must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(Amounts, BehaviourAddTest,
                         ::testing::Values(BehaviourCase{"Positive", 4, 14, true},
                                           BehaviourCase{"Zero", 0, 10, false},
                                           BehaviourCase{"Negative", -3, 7, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Unlike a read, adding 0 does leave an entry behind, with nothing raised for it.
TEST_F(UserRecordsTest, BehaviourAddOfZeroCreatesTheEntryButRaisesNothing) {
    UserBehaviour behaviour;
    Watch(behaviour.BehaviourChanged);
    EXPECT_EQ(behaviour.GetBehaviour("share"), 0);
    EXPECT_TRUE(behaviour.Behaviours.empty());
    EXPECT_EQ(behaviour.Add("share", 0), 0);
    ASSERT_EQ(behaviour.Behaviours.size(), 1u);
    EXPECT_EQ(behaviour.Behaviours[0].Code, "share");
    EXPECT_TRUE(raised.empty());
}

// Add stores 1, the callback raises it to 101, and 101 is returned, so the result has to be read
// from the list after the callback.
TEST_F(UserRecordsTest, BehaviourResultIsReadAfterTheNotification) {
    UserBehaviour behaviour;
    behaviour.BehaviourChanged.Add([&](const std::string& code, std::int64_t, std::int64_t) {
        if (code != "open") return;
        behaviour.Behaviours[0].Value += 100;
        // Growing the list after changing entry 0 may move that entry, so Add has to find it again
        // instead of using an earlier reference.
        for (int i = 0; i < 64; ++i) behaviour.Behaviours.push_back({"b" + std::to_string(i), i});
    });
    EXPECT_EQ(behaviour.Add("open", 1), 101);
}

}  // namespace
