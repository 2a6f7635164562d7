/*
 * Sends events through the analytics pipeline and checks what each intercept adds, duplicates,
 * drops or stores before a recording reporter receives them. The asset intercept attaches
 * balances, the A/B intercept emits renamed copies, and the counter intercept keeps counts in
 * local storage and emits milestone events. A separate generator turns rises in a balance into
 * milestone events of its own. Counters are shared between intercept instances, so a test that
 * changes the stored text halfway must first drop the cached ones. An intercept that fails costs
 * the event: nothing of it reaches the reporter.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "analytics/AnalyticsTestSupport.h"
#include "analytics/Assets/AssetChangedEventGenerator.h"
#include "analytics/Assets/AssetEventIntercept.h"
#include "analytics/Intercepts/AbGroupEventIntercept.h"
#include "analytics/Intercepts/EventCounterIntercept.h"
#include "analytics/LogEventReporter.h"
#include "common/PrefsLocalStorage.h"
#include "platform/Application.h"
#include "platform/PlayerPrefs.h"
#include "userdata/UserAsset.h"

using namespace AnalyticsTest;
using Engine::LogType;
using Tessik::App::Assets::Asset;
using Tessik::App::Assets::UserAsset;
using Tessik::App::Assets::EventIntercepts::AssetChangedEventConfiguration;
using Tessik::App::Assets::EventIntercepts::AssetChangedEventGenerator;
using Tessik::App::Assets::EventIntercepts::AssetEventIntercept;
using Tessik::App::Assets::EventIntercepts::IAssetAccessor;
using Tessik::App::LogEvents::LogEventReporter;
using Tessik::App::LogEvents::MakeParameters;
using Tessik::App::LogEvents::Intercepts::AbGroupEvent;
using Tessik::App::LogEvents::Intercepts::AbGroupEventIntercept;
using Tessik::App::LogEvents::Intercepts::EventCounterConfiguration;
using Tessik::App::LogEvents::Intercepts::EventCounterIntercept;

namespace {

// Answers with whatever balances the test has put in `assets`, in a task that is already complete,
// so logging does not have to wait.
class FixedAssets : public IAssetAccessor {
public:
    std::vector<Asset> assets;
    // Shows whether an intercept asked for balances at all, not just whether it attached any.
    int reads = 0;
    Engine::Task<std::vector<Asset>> GetAssets() override {
        ++reads;
        return Engine::Task<std::vector<Asset>>::FromResult(assets);
    }
};

// Fills the members by name, so the tests do not depend on the order in which the record declares
// them.
AbGroupEvent Group(const char* name, const char* value, std::vector<std::string> events) {
    AbGroupEvent group;
    group.Name = name;
    group.Value = value;
    group.EventNames = std::move(events);
    return group;
}

class InterceptTest : public PipelineTest {
protected:
    // The base set-up must come first; the recorder is then added to the pipeline that it
    // prepared.
    void SetUp() override {
        PipelineTest::SetUp();
        LogEventReporter::AddEventReporter(reporter);
    }
    // The raw text of the counter list. An empty result means that no list has been stored under
    // the key yet.
    std::string Stored() const {
        auto it = storage->objects.find("TessikEventCounterStorageKey");
        return it == storage->objects.end() ? "" : it->second;
    }
    std::shared_ptr<RecordingReporter> reporter = std::make_shared<RecordingReporter>("R");
};

// ---------------------------------------------------------------- asset intercept

TEST_F(InterceptTest, AssetInterceptAttachesTheBalancesAsJson) {
    auto accessor = std::make_shared<FixedAssets>();
    // The values probe the writer: a negative number, a code with a quote that needs escaping, and
    // 9007199254740993, which is 2^53 + 1 and would lose its last digit if it passed through a
    // double.
    accessor->assets = {{"coin", 5}, {"cash", -1}, {"q\"uote", 9007199254740993}};
    LogEventReporter::AddIntercept(std::make_shared<AssetEventIntercept>(accessor, "assets"));
    Log("e", MakeParameters({{"k", "v"}}));
    ASSERT_EQ(reporter->events.size(), 1u);
    EXPECT_EQ(reporter->events[0].parameters,
              (StringMap{{"k", "v"},
                         {"assets", R"([{"code":"coin","value":5},{"code":"cash","value":-1},)"
                                    R"({"code":"q\"uote","value":9007199254740993}])"}}));
}

// The intercept's writer is held to the library's output byte for byte, so a change to it must
// keep the same escaping and the same treatment of broken text.
TEST(AssetsJson, WritesWhatTheJsonLibraryWrites) {
    // The list covers quotes, backslashes, control characters, valid UTF-8, invalid bytes and a
    // sequence cut short. The code with a zero byte is built with an explicit length, since the
    // literal would otherwise end at that byte.
    const std::vector<std::string> codes = {"plain",          "",
                                            "q\"uote",        "back\\slash",
                                            "tab\tnew\nline", std::string("nul\0x", 5),
                                            "\x01\x1f\x7f",   "caf\xc3\xa9",
                                            "bad\xff\xfe",    "\xe2\x82"};
    for (const auto& code : codes) {
        std::vector<Asset> assets = {{code, -42}, {"b", 9223372036854775807}};
        // The ordered variant keeps the members in the order they are written; the default json
        // type would sort them by key.
        nlohmann::ordered_json reference = assets;
        // The reference is compact and leaves valid non-ASCII text as it is. The replace handler
        // swaps invalid UTF-8 for the replacement character, where the library's default would
        // throw.
        EXPECT_EQ(AssetEventIntercept::AssetsJson(assets),
                  reference.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace))
            << code;
    }
}

// The second event must see the new balance and the third, with nothing changed, must repeat it.
// Any text kept from one event to the next therefore has to be renewed as soon as the balances
// differ.
TEST_F(InterceptTest, AssetSnapshotFollowsChangingBalances) {
    auto accessor = std::make_shared<FixedAssets>();
    accessor->assets = {{"coin", 1}};
    LogEventReporter::AddIntercept(std::make_shared<AssetEventIntercept>(accessor, "a"));
    Log("e");
    accessor->assets = {{"coin", 2}};
    Log("e");
    Log("e");
    ASSERT_EQ(reporter->events.size(), 3u);
    EXPECT_EQ(*reporter->events[0].parameters.Find("a"), R"([{"code":"coin","value":1}])");
    EXPECT_EQ(*reporter->events[1].parameters.Find("a"), R"([{"code":"coin","value":2}])");
    EXPECT_EQ(*reporter->events[2].parameters.Find("a"), R"([{"code":"coin","value":2}])");
}

// Two ways to leave an event untouched: with an empty parameter name the balances are not even
// read, and with a name but no balances they are read once and no parameter is added.
TEST_F(InterceptTest, AssetInterceptPassesEventsWithoutNameOrBalances) {
    auto accessor = std::make_shared<FixedAssets>();
    LogEventReporter::AddIntercept(std::make_shared<AssetEventIntercept>(accessor, ""));
    Log("unnamed");
    EXPECT_EQ(accessor->reads, 0);
    LogEventReporter::AddIntercept(std::make_shared<AssetEventIntercept>(accessor, "assets"));
    Log("empty");
    EXPECT_EQ(accessor->reads, 1);
    EXPECT_EQ(reporter->events, (std::vector<Delivered>{{"unnamed", {}}, {"empty", {}}}));
}

// A parameter of the same name that the caller already set is a conflict, not something to
// overwrite or keep: the event is dropped and the key is named in the error log.
TEST_F(InterceptTest, AssetParameterAlreadyPresentDropsTheEvent) {
    auto accessor = std::make_shared<FixedAssets>();
    accessor->assets = {{"coin", 1}};
    LogEventReporter::AddIntercept(std::make_shared<AssetEventIntercept>(accessor, "assets"));
    Log("e", MakeParameters({{"assets", "mine"}}));
    EXPECT_TRUE(reporter->events.empty());
    EXPECT_TRUE(log.Contains(LogType::Error, "Key: assets"));
}

// Balances may arrive after the log call has returned. The event is held until then and keeps its
// own parameters; if the balances fail, the event is lost and the reason is logged.
TEST_F(InterceptTest, AssetInterceptWaitsForBalancesThatComeLater) {
    // An accessor that answers later, or fails (at once, or later).
    class LaterAssets : public IAssetAccessor {
    public:
        Engine::TaskCompletionSource<std::vector<Asset>> answer;
        bool throwAtOnce = false;
        Engine::Task<std::vector<Asset>> GetAssets() override {
            // Thrown from the call itself, before any task exists, which is a different path from
            // a task that fails later; both must end in a logged error.
            if (throwAtOnce) throw std::runtime_error("no balances");
            return answer.GetTask();
        }
    };
    auto accessor = std::make_shared<LaterAssets>();
    LogEventReporter::AddIntercept(std::make_shared<AssetEventIntercept>(accessor, "assets"));
    // The task is kept so that the test can see the event still pending before the answer is
    // given.
    auto waiting = LogEventReporter::LogEvent("e", MakeParameters({{"k", "v"}}));
    EXPECT_FALSE(waiting.IsCompleted());
    accessor->answer.TrySetResult({{"coin", 3}});
    ASSERT_TRUE(waiting.IsCompleted());
    EXPECT_EQ(reporter->events,
              (std::vector<Delivered>{
                  {"e", {{"k", "v"}, {"assets", R"([{"code":"coin","value":3}])"}}}}));

    // A completion source can be answered just once, so the next event needs a fresh one.
    accessor->answer = {};
    auto failing = LogEventReporter::LogEvent("late", nullptr);
    accessor->answer.TrySetException(std::make_exception_ptr(std::runtime_error("gone")));
    // The failure still finishes the logging task, so a caller who waits on it is not left
    // hanging.
    ASSERT_TRUE(failing.IsCompleted());
    accessor->throwAtOnce = true;
    Log("atOnce");
    EXPECT_EQ(reporter->events.size(), 1u) << "an event without its balances is dropped";
    EXPECT_TRUE(log.Contains(LogType::Error, "gone"));
    EXPECT_TRUE(log.Contains(LogType::Error, "no balances"));
}

// ---------------------------------------------------------------- A/B group intercept

TEST_F(InterceptTest, AbGroupDuplicatesMatchingEventsInGroupOrder) {
    // The patterns are compared with the start of the event name. "level_" and "level_start" both
    // match "level_start" and "ad" does not, so two copies follow the original, each named
    // event_group_value, in the order of the groups.
    LogEventReporter::AddIntercept(std::make_shared<AbGroupEventIntercept>(
        std::vector{Group("price", "B", {"level_"}), Group("none", "x", {"ad"}),
                    Group("ui", "A", {"level_start"})}));
    auto parameters = MakeParameters({{"n", "1"}});
    Log("level_start", parameters);
    Log("other");
    EXPECT_EQ(reporter->Names(), (std::vector<std::string>{"level_start", "level_start_price_B",
                                                           "level_start_ui_A", "other"}));
    // A copy carries the parameters of the original event.
    EXPECT_EQ(reporter->events[1].parameters, (StringMap{{"n", "1"}}));
}

// The pattern "e_" also matches the bare name "e", so both groups derive e_g_1 and the second
// collides with the first. The whole call fails, and in the pipeline the original event is dropped
// together with its copies.
TEST_F(InterceptTest, AbGroupSameDerivedNameTwiceFails) {
    AbGroupEventIntercept intercept({Group("g", "1", {"e"}), Group("g", "1", {"e_"})});
    // Called directly first, to see the failed task itself; the pipeline turns the same failure
    // into a log entry.
    auto result = intercept.Execute("e", MakeParameters());
    EXPECT_TRUE(result.IsFaulted());
    (void)result.Exception();
    LogEventReporter::AddIntercept(
        std::make_shared<AbGroupEventIntercept>(intercept.AbGroupEvents()));
    Log("e");
    EXPECT_TRUE(reporter->events.empty());
    EXPECT_TRUE(log.Contains(LogType::Error, "Key: e_g_1"));
}

// ---------------------------------------------------------------- event counter intercept

TEST_F(InterceptTest, CounterEmitsMilestonesPaddedToTheWidestCount) {
    // The widest count, 10, has two digits, so smaller ones are padded to match: 1 gives
    // level_start_01 and 5 gives level_start_05.
    EventCounterConfiguration config{"level_start", {1, 5, 10}};
    LogEventReporter::AddIntercept(std::make_shared<EventCounterIntercept>(std::vector{config}));
    EXPECT_TRUE(log.Contains(LogType::Log, "event name:level_start, max length:2"));
    std::vector<std::string> milestones;
    for (int i = 1; i <= 11; ++i) {
        // Cleared for each round, so that a second entry, if there is one, is the milestone that
        // follows the plain event.
        reporter->events.clear();
        Log("level_start");
        if (reporter->events.size() > 1) milestones.push_back(reporter->events[1].name);
    }
    EXPECT_EQ(milestones,
              (std::vector<std::string>{"level_start_01", "level_start_05", "level_start_10"}));
    EXPECT_EQ(Stored(), R"([{"name":"level_start","count":11}])");
    // The list is saved once for each counted event, not only when a milestone is reached.
    EXPECT_EQ(storage->saves, 11);
}

// The width for a name is taken over all its configurations: "a" has 3, 7 and 1000, giving 4. A
// name without counts and an empty name both give 0.
TEST_F(InterceptTest, CounterWidthsTakeTheLargestPerNameAndSkipEmptyOnes) {
    EventCounterIntercept intercept(
        {{"a", {3, 7}}, {"a", {1000}}, {"b", {}}, {"", {12345}}, {"c", {-100, 5}}});
    EXPECT_EQ(intercept.MaxDigits("a"), 4);
    EXPECT_EQ(intercept.MaxDigits("b"), 0);
    EXPECT_EQ(intercept.MaxDigits(""), 0);
    // The negative count does not widen the result; the 5 decides, with one digit.
    EXPECT_EQ(intercept.MaxDigits("c"), 1);
}

// The copies made by the A/B intercept reach the counter as events with names of their own. Each
// name that matches the prefix "ad_" has a separate count, so ad_show and ad_show_g_B both arrive
// at 2 on the second round and each emits its milestone.
TEST_F(InterceptTest, PrefixPatternCountsEachNameAndAbDuplicatesSeparately) {
    LogEventReporter::AddIntercept(
        std::make_shared<AbGroupEventIntercept>(std::vector{Group("g", "B", {"ad_show"})}));
    LogEventReporter::AddIntercept(std::make_shared<EventCounterIntercept>(
        std::vector<EventCounterConfiguration>{{"ad_", {2}}, {"ad_show", {1}}}));
    Log("ad_show");
    Log("ad_click");
    Log("ad_show");
    EXPECT_EQ(Stored(), R"([{"name":"ad_show","count":2},{"name":"ad_show_g_B","count":2},)"
                        R"({"name":"ad_click","count":1}])");
    // The first matching configuration ('ad_', count 2) decides for 'ad_show' too.
    EXPECT_EQ(reporter->Names(),
              (std::vector<std::string>{"ad_show", "ad_show_g_B", "ad_click", "ad_show",
                                        "ad_show_g_B", "ad_show_2", "ad_show_g_B_2"}));
}

// Text outside ASCII is stored as raw UTF-8 and a quote is escaped, so the library can read the
// stored list back into counter records.
TEST_F(InterceptTest, CounterNamesOutsideAsciiAreStoredAsTheJsonLibraryWritesThem) {
    LogEventReporter::AddIntercept(std::make_shared<EventCounterIntercept>(
        std::vector<EventCounterConfiguration>{{"caf_", {1}}}));
    Log("caf_\xc3\xa9");
    Log("caf_\"x\"");
    EXPECT_EQ(Stored(),
              "[{\"name\":\"caf_\xc3\xa9\",\"count\":1},{\"name\":\"caf_\\\"x\\\"\",\"count\":1}]");
    auto back = nlohmann::json::parse(Stored())
                    .get<std::vector<Tessik::App::LogEvents::Intercepts::EventCounterDao>>();
    EXPECT_EQ(back.size(), 2u);
}

// An empty count list still selects events for counting, so their totals are kept although no
// milestone can follow. An event that matches no configuration does not touch the storage.
TEST_F(InterceptTest, EmptyCountListCountsButNeverEmitsAndUnmatchedEventsAreNotStored) {
    LogEventReporter::AddIntercept(
        std::make_shared<EventCounterIntercept>(std::vector<EventCounterConfiguration>{{"x", {}}}));
    Log("y");
    EXPECT_EQ(storage->writes, 0);
    Log("x");
    Log("x");
    EXPECT_EQ(Stored(), R"([{"name":"x","count":2}])");
    EXPECT_EQ(reporter->Names(), (std::vector<std::string>{"y", "x", "x"}));
}

// The stored 4 becomes 5 with the first event, which emits open_5, and 6 with the next, which
// emits open_6 under the new configuration. The entry "other", which no configuration mentions,
// must survive the rewriting of the list.
TEST_F(InterceptTest, CountsContinueFromTheStoredListAndAcrossReplacedIntercepts) {
    storage->objects["TessikEventCounterStorageKey"] =
        R"([{"name":"open","count":4},{"name":"other","count":9}])";
    LogEventReporter::AddIntercept(std::make_shared<EventCounterIntercept>(
        std::vector<EventCounterConfiguration>{{"open", {5, 6}}}));
    Log("open");
    // A new configuration replaces the intercept; the count carries on.
    LogEventReporter::AddIntercept(std::make_shared<EventCounterIntercept>(
        std::vector<EventCounterConfiguration>{{"open", {6}}}));
    Log("open");
    EXPECT_EQ(reporter->Names(), (std::vector<std::string>{"open", "open_5", "open", "open_6"}));
    EXPECT_EQ(Stored(), R"([{"name":"open","count":6},{"name":"other","count":9}])");
}

// All the events are logged before the storage answers, starting from a stored count of 10. If
// each one worked from its own copy of that value, many would write 11; sharing the counter gives
// 10 + 25 = 35, and the last event makes 36.
TEST_F(InterceptTest, ConcurrentEventsInFlightCountExactlyOnceEach) {
    // Storage operations now wait until CompleteAll is called, which is what keeps the events in
    // flight.
    storage->deferred = true;
    storage->objects["TessikEventCounterStorageKey"] = R"([{"name":"tap","count":10}])";
    LogEventReporter::AddIntercept(std::make_shared<EventCounterIntercept>(
        std::vector<EventCounterConfiguration>{{"tap", {11, 20, 35}}}));
    constexpr int kEvents = 25;
    std::vector<Engine::Task<void>> inFlight;
    for (int i = 0; i < kEvents; ++i) inFlight.push_back(LogEventReporter::LogEvent("tap"));
    // Confirms that the events really overlap; if any had finished already, the test would not
    // exercise the shared count.
    for (const auto& task : inFlight) EXPECT_FALSE(task.IsCompleted());

    // Swap the intercept while they wait: the new one shares the same counters.
    LogEventReporter::AddIntercept(std::make_shared<EventCounterIntercept>(
        std::vector<EventCounterConfiguration>{{"tap", {36}}}));
    auto later = LogEventReporter::LogEvent("tap");
    storage->CompleteAll();
    for (const auto& task : inFlight) EXPECT_TRUE(task.IsCompleted());
    EXPECT_TRUE(later.IsCompleted());

    EXPECT_EQ(Stored(), R"([{"name":"tap","count":36}])");
    std::vector<std::string> milestones;
    for (const auto& name : reporter->Names()) {
        if (name != "tap") milestones.push_back(name);
    }
    // The waiting events keep the milestone list of the intercept they entered, 11, 20 and 35, and
    // the event logged after the swap uses the new one, 36. Each milestone appears exactly once.
    EXPECT_EQ(milestones, (std::vector<std::string>{"tap_11", "tap_20", "tap_35", "tap_36"}));
}

// Whatever is wrong with the stored text, counting starts again from nothing: one storage error is
// reported, the event counts as the first, and the list is replaced by a readable one.
TEST_F(InterceptTest, UnreadableStoredCountersCountAsEmptyAndAreOverwritten) {
    // Correct JSON, an empty array padded with 5 MiB of spaces, that is refused all the same; its
    // size is the only unusual thing about it.
    const std::string huge = "[" + std::string(5 * 1024 * 1024, ' ') + "]";
    // Nesting this deep could exhaust the stack of a recursive reader, so it has to be turned away
    // as unreadable rather than followed down.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The other cases cover text that is not JSON, a wrong outer type, members of the wrong type,
    // a null entry and the number 4294967296, which is 2^32 and does not fit a 32-bit count.
    const std::vector<std::string> unreadable = {
        "not json",
        R"({"name":"e","count":1})",
        R"([{"name":"e","count":"three"}])",
        R"([{"name":7,"count":1}])",
        R"([{"name":"e","count":4294967296}])",
        R"([null])",
        "null",
        huge,
        deep,
    };
    for (const auto& text : unreadable) {
        // The counters outlive a single intercept. Without this call the second case would go on
        // with the cached list and never read its own text.
        EventCounterIntercept::ForgetCachedCounters();
        storage->objects["TessikEventCounterStorageKey"] = text;
        storage->errors.clear();
        reporter->events.clear();
        LogEventReporter::AddIntercept(std::make_shared<EventCounterIntercept>(
            std::vector<EventCounterConfiguration>{{"e", {1}}}));
        Log("e");
        // The message is cut to 40 characters because two of the texts are far too long to print.
        EXPECT_EQ(storage->errors.size(), 1u) << text.substr(0, 40);
        EXPECT_EQ(reporter->Names(), (std::vector<std::string>{"e", "e_1"})) << text.substr(0, 40);
        EXPECT_EQ(Stored(), R"([{"name":"e","count":1}])");
    }
}

// If the new count cannot be saved, neither the plain event nor its milestone is delivered,
// although a first event would match the count 1.
TEST_F(InterceptTest, StorageFailureDropsTheEvent) {
    class FailingStorage : public MemoryStorage {
    public:
        // Only saving fails; reading and writing values behave as in the base class, so the
        // failure comes after the event has been counted.
        Engine::Task<void> Save() override {
            return Engine::Task<void>::FromException(
                std::make_exception_ptr(std::runtime_error("disk full")));
        }
    };
    auto failing = std::make_shared<FailingStorage>();
    Tessik::Common::IocContainer::RegisterInstance<Tessik::Common::ILocalStorage>(failing);
    LogEventReporter::AddIntercept(std::make_shared<EventCounterIntercept>(
        std::vector<EventCounterConfiguration>{{"e", {1, 2}}}));
    Log("e");
    EXPECT_TRUE(reporter->events.empty());
    EXPECT_TRUE(log.Contains(LogType::Error, "disk full"));
}

// With the program's storage over the preference store.
class PrefsCounterTest : public InterceptTest {
protected:
    // Gives each test a folder of its own, named by process id and a running number, so that
    // parallel runs and earlier tests do not share preferences.
    void SetUp() override {
        static int counter = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("bvb-analytics-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        // The path is set before the reload and before the base set-up, so that nothing started
        // there reads preferences from another place.
        Engine::Application::SetPersistentDataPath(dir_);
        Engine::PlayerPrefs::Reload();
        InterceptTest::SetUp();
        // Registered after the base set-up, so that this storage is the one in force for the test.
        Tessik::Common::IocContainer::RegisterInstance<Tessik::Common::ILocalStorage>(
            std::make_shared<Tessik::Common::PrefsLocalStorage>());
    }
    // The base goes first, while the folder still exists. The folder is removed last, after the
    // path no longer points to it.
    void TearDown() override {
        InterceptTest::TearDown();
        Engine::PlayerPrefs::Reload();
        Engine::Application::SetPersistentDataPath({});
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
};

// The same recovery as with the in-memory storage, but over real preferences: the damaged list is
// reported once, the event counts as the first, and the repaired list has to reach the disk.
TEST_F(PrefsCounterTest, DamagedStoredListIsLoggedAndReplacedOnDisk) {
    Engine::PlayerPrefs::SetString("TessikEventCounterStorageKey", "[{\"name\":");
    LogEventReporter::AddIntercept(std::make_shared<EventCounterIntercept>(
        std::vector<EventCounterConfiguration>{{"start", {1}}}));
    Log("start");
    EXPECT_EQ(log.Count(LogType::Error, "Local storage error, key:TessikEventCounterStorageKey"),
              1);
    EXPECT_EQ(reporter->Names(), (std::vector<std::string>{"start", "start_1"}));

    // Reloading drops the values held in memory, so the next read shows what was really written.
    Engine::PlayerPrefs::Reload();  // what was saved to disk
    EXPECT_EQ(Engine::PlayerPrefs::GetString("TessikEventCounterStorageKey"),
              R"([{"name":"start","count":1}])");
}

// ---------------------------------------------------------------- asset-changed generator

class GeneratorTest : public InterceptTest {
protected:
    // Two entries share the code "coin"; the first one applies and the second has no effect, not
    // even for its low thresholds. The "cash" thresholds are left unsorted on purpose, to show
    // that events follow the order of the list.
    std::shared_ptr<AssetChangedEventGenerator> generator =
        std::make_shared<AssetChangedEventGenerator>(std::vector<AssetChangedEventConfiguration>{
            {"coin", "coin_milestone", {100, 1000, 5000}},
            {"coin", "ignored", {1, 2}},
            {"cash", "cash_goal", {10, 2}}});
};

// A threshold fires when the old balance is below it and the new one has reached it. From 999 to
// 1000 fires 1000, while from 100 to 150 fires nothing because 100 had been reached already. One
// large rise can pass several thresholds, and each gets its event.
TEST_F(GeneratorTest, RiseAcrossThresholdsLogsEachInListOrder) {
    struct Case {
        const char* code;
        std::int64_t from;
        std::int64_t to;
        std::vector<std::string> events;
    };
    const std::vector<Case> cases = {
        {"coin", 90, 1200, {"coin_milestone_0100", "coin_milestone_1000"}},
        {"coin", 100, 150, {}},
        {"coin", 999, 1000, {"coin_milestone_1000"}},
        {"coin", 1000, 4999, {}},
        {"coin", 0, 100000, {"coin_milestone_0100", "coin_milestone_1000", "coin_milestone_5000"}},
        {"cash", 0, 20, {"cash_goal_10", "cash_goal_02"}},
        {"gem", 0, 1000000, {}},
    };
    // The width comes from 5000, which is why the threshold 100 is written as 0100.
    EXPECT_EQ(generator->MaxDigits("coin"), 4);
    for (const auto& c : cases) {
        reporter->events.clear();
        // The callback takes the new balance before the old one; swapping them would make a rise
        // look like a fall.
        generator->AssetIncreasedCallback(c.code, c.to, c.from);
        EXPECT_EQ(reporter->Names(), c.events) << c.code << " " << c.from << "->" << c.to;
    }
    generator->AssetReducedCallback("coin", 0, 100000);
}

// The balance goes 0 to 150, which passes 100, then to 50, back to 150 through a negative
// subtraction, and on to 1150, which passes 1000. If the negative subtraction counted as an
// increase, the step from 50 to 150 would log coin_milestone_0100 a second time.
TEST_F(GeneratorTest, FollowsTheRecordsIncreasesOnceSubscribed) {
    UserAsset asset;
    generator->Subscribe(asset);
    // A second subscription must have no effect, otherwise each milestone below would be logged
    // twice.
    generator->Subscribe(asset);  // once only
    asset.AddAsset("coin", 150);
    asset.SubAsset("coin", 100);
    asset.SubAsset("coin", -100);  // a raise through SubAsset is not an increase
    asset.AddAsset("coin", 1000);
    EXPECT_EQ(reporter->Names(),
              (std::vector<std::string>{"coin_milestone_0100", "coin_milestone_1000"}));
    EXPECT_EQ(reporter->events[0].parameters, StringMap{});

    generator->Unsubscribe(asset);
    // This rise passes 5000, so a subscription that was still active would log a third event.
    asset.AddAsset("coin", 10000);
    EXPECT_EQ(reporter->events.size(), 2u);

    generator->Subscribe(asset);
    generator.reset();  // a destroyed generator is never called
    asset.AddAsset("coin", 10000);
    EXPECT_EQ(reporter->events.size(), 2u);
}

// The milestones of one rise are sent one after another: the second is logged only when the first
// has been delivered. The remaining work must therefore not depend on the generator, which is
// destroyed while the first is held.
TEST_F(GeneratorTest, EventsStillInFlightSurviveTheGenerator) {
    // The recorder now keeps each delivery pending until Release is called.
    reporter->hold = true;
    generator->AssetIncreasedCallback("coin", 2000, 0);
    generator.reset();
    EXPECT_EQ(reporter->Names(), (std::vector<std::string>{"coin_milestone_0100"}));
    // Finishes the first delivery, and the second milestone follows although its generator is
    // gone.
    reporter->Release();
    EXPECT_EQ(reporter->Names(),
              (std::vector<std::string>{"coin_milestone_0100", "coin_milestone_1000"}));
    // The second milestone is being held as well; this lets it finish before the test ends.
    reporter->Release();
}

// ---------------------------------------------------------------- configuration JSON

TEST(InterceptConfigurationJson, MembersInOrderAndBack) {
    using Json = nlohmann::ordered_json;
    AbGroupEvent group = Group("price", "B", {"level_", "ad"});
    // The text is compared exactly, so the order of the members is fixed as well as their names;
    // the ordered json type is needed for that.
    EXPECT_EQ(Json(group).dump(), R"({"name":"price","value":"B","eventNames":["level_","ad"]})");
    EXPECT_EQ(Json::parse(Json(group).dump()).get<AbGroupEvent>(), group);

    EventCounterConfiguration counter{"level_start", {1, 5, 10}};
    EXPECT_EQ(Json(counter).dump(), R"({"name":"level_start","countList":[1,5,10]})");
    EXPECT_EQ(Json::parse(Json(counter).dump()).get<EventCounterConfiguration>(), counter);

    // 5000000000 does not fit into 32 bits, so the thresholds of a balance have to be held and
    // read as 64-bit numbers.
    AssetChangedEventConfiguration asset{"coin", "coin_milestone", {100, 5000000000}};
    EXPECT_EQ(Json(asset).dump(),
              R"({"assetCode":"coin","eventName":"coin_milestone","values":[100,5000000000]})");
    EXPECT_EQ(Json::parse(Json(asset).dump()).get<AssetChangedEventConfiguration>(), asset);

    // A missing list is read as an empty one and is not an error.
    EXPECT_TRUE(Json::parse(R"({"name":"n"})").get<AbGroupEvent>().EventNames.empty());
    // One element of the wrong type is enough to refuse the whole record; the text "2" is not
    // converted to a number.
    EXPECT_THROW((void)Json::parse(R"({"countList":[1,"2"]})").get<EventCounterConfiguration>(),
                 Tessik::App::RecordFormatError);
    // Counts are narrower than balance thresholds: 3000000000 is above the signed 32-bit limit of
    // 2147483647 and is refused instead of wrapping to a negative count.
    EXPECT_THROW(
        (void)Json::parse(R"({"countList":[3000000000]})").get<EventCounterConfiguration>(),
        Tessik::App::RecordFormatError);
}

}  // namespace
