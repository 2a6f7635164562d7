/*
 * Drives the analytics event pipeline from end to end and checks what finally reaches test
 * reporters and the log. A logged event is remembered in a bounded pending list, then runs through
 * the intercepts in order, which may add parameters or derive further events. The resulting events
 * go to the reporters in registration order, each with its own name filter, renames and common
 * parameters. The pipeline is held in static state of LogEventReporter, so the order of
 * registering and logging within a test decides the outcome. Later tests hold tasks open to check
 * that an event can pause in an intercept or a delivery and resume correctly.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "analytics/AnalyticsTestSupport.h"
#include "analytics/EventReporterAbstract.h"
#include "analytics/LogEventReporter.h"
#include "analytics/NamePattern.h"

using namespace AnalyticsTest;
using Engine::LogType;
using Tessik::App::LogEvents::CommonEventParameter;
using Tessik::App::LogEvents::EventReporterAbstract;
using Tessik::App::LogEvents::LogEventReporter;
using Tessik::App::LogEvents::MakeParameters;
using Tessik::App::LogEvents::MatchesNamePattern;

namespace {

// ---------------------------------------------------------------- name patterns and renaming

TEST(NamePattern, MatchesPrefixPatternsAndExactNames) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // A pattern ending in an underscore matches names that start with it, and also the name equal
    // to the pattern without that underscore. So "level_" takes "level_3" and "level" but not
    // "levels". Any other pattern must equal the name, and case counts. The last rows follow from
    // the same rule: "_" without its underscore is empty, so it matches the empty name, while an
    // empty pattern matches nothing but the empty name.
    const Case cases[] = {
        {"level_", "level_3", true},
        {"level_", "level_", true},
        {"level_", "level", true},
        {"level_", "levels", false},
        {"level_", "leve", false},
        {"level", "level", true},
        {"level", "level_", false},
        {"level", "level_3", false},
        {"ad_", "ad_click", true},
        {"ad_", "ad", true},
        {"ad_", "adx", false},
        {"Level_", "level_1", false},
        {"", "", true},
        {"", "a", false},
        {"_", "", true},
        {"_", "_x", true},
        {"_", "x", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MatchesNamePattern(c.pattern, c.name), c.matches)
            << "'" << c.pattern << "' vs '" << c.name << "'";
    }
}

TEST(MapName, RenamesByTheFirstMatchingKey) {
    struct Case {
        StringMap map;
        const char* name;
        const char* mapped;
    };
    // Renaming does not follow the filter rule exactly: the key "level_" leaves the bare name
    // "level" as it is, although the pattern "level_" would match it.
    const StringMap level{{"level_", "lv"}};
    // An underscore key swaps the text before the underscore and keeps the underscore, at every
    // occurrence: "level_level_3" becomes "lv_lv_3". A name equal to the whole key becomes just
    // the value, so "level_" gives "lv". The two rows with "a_" and "a_b" hold the same pairs in
    // opposite order and give "x_b" and "y", so map order decides and the search stops at the
    // first key that fits.
    const Case cases[] = {
        {level, "level_5", "lv_5"},
        {level, "level_", "lv"},
        {level, "level", "level"},
        {level, "levels", "levels"},
        {level, "level_level_3", "lv_lv_3"},
        {{{"ad_show", "rv"}}, "ad_show", "rv"},
        {{{"ad_show", "rv"}}, "ad_show_2", "ad_show_2"},
        {{{"a_", "x"}, {"a_b", "y"}}, "a_b", "x_b"},
        {{{"a_b", "y"}, {"a_", "x"}}, "a_b", "y"},
        {{{"lv_", ""}}, "lv_3", "_3"},
        {{}, "anything", "anything"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EventReporterAbstract::MapName(c.name, c.map), c.mapped) << c.name;
    }
}

// ---------------------------------------------------------------- pending events and replay

class PendingTest : public PipelineTest {};

// Logging alone must not create the pipeline instance; that happens when something is registered
// or initialised. Until then the event is only remembered, with the caller's own parameter set
// rather than a copy, and no event line is logged.
TEST_F(PendingTest, WithoutAnInstanceOnlyThePendingListChanges) {
    auto params = MakeParameters({{"k", "v"}});
    Log("early", params);
    EXPECT_EQ(LogEventReporter::Current(), nullptr);
    // ASSERT ends the test here if the list is empty, since the lines below index into it.
    ASSERT_EQ(LogEventReporter::PendingEvents().size(), 1u);
    EXPECT_EQ(LogEventReporter::PendingEvents()[0].EventName, "early");
    EXPECT_EQ(LogEventReporter::PendingEvents()[0].EventParameters, params);
    EXPECT_EQ(log.Count(LogType::Log, "Log event: "), 0);
}

// Replay skips the intercepts but does carry common parameters, even those added after the event
// was logged. That is why e0 to e9 arrive with "since" and without "tagged", although the
// intercept was registered before the reporter.
TEST_F(PendingTest, LateReportersReceiveRememberedEventsOnceWithoutIntercepts) {
    for (int i = 0; i < 10; ++i) Log("e" + std::to_string(i));
    LogEventReporter::AddIntercept(std::make_shared<FunctionIntercept>(
        "Tag", 1, [](std::string name, ParameterSet parameters) {
            // Changes the set in place, so the mark also shows in the pending entry that shares
            // this set. The second reporter below relies on that: it gets "after" by replay,
            // without a run through the intercept, and still sees "tagged".
            parameters->Set("tagged", "yes");
            return Engine::Task<EventMap>::FromResult(EventMap(name, parameters));
        }));
    LogEventReporter::AddCommonEventParameter("since", "later");

    auto first = std::make_shared<RecordingReporter>("First");
    LogEventReporter::AddEventReporter(first);
    ASSERT_EQ(first->events.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(first->events[i],
                  (Delivered{"e" + std::to_string(i), StringMap{{"since", "later"}}}));
    }
    EXPECT_TRUE(log.Contains(LogType::Log, "Send pending event:e0 to First"));

    Log("after");  // passes the intercept and reaches First only once
    EXPECT_EQ(first->events.size(), 11u);
    EXPECT_EQ(first->events.back().parameters, (StringMap{{"since", "later"}, {"tagged", "yes"}}));

    // The pending list keeps the very set that was logged, intercept additions included.
    auto second = std::make_shared<RecordingReporter>("Second");
    LogEventReporter::AddEventReporter(second);
    ASSERT_EQ(second->events.size(), 11u);
    EXPECT_EQ(second->events[3].name, "e3");
    EXPECT_EQ(second->events[10].name, "after");
    EXPECT_EQ(second->events[10].parameters, (StringMap{{"since", "later"}, {"tagged", "yes"}}));
}

// The earliest events win. Once 101 are remembered, later ones are still delivered live but not
// kept, so the late reporter gets n0 to n100 and never sees n101 to n149, while the early one gets
// all 150.
TEST_F(PendingTest, AtMost101EventsAreRemembered) {
    LogEventReporter::Initialize();
    auto early = std::make_shared<RecordingReporter>("Early");
    LogEventReporter::AddEventReporter(early);
    for (int i = 0; i < 150; ++i) Log("n" + std::to_string(i));
    EXPECT_EQ(early->events.size(), 150u);
    EXPECT_EQ(LogEventReporter::PendingEvents().size(), 101u);

    auto late = std::make_shared<RecordingReporter>("Late");
    LogEventReporter::AddEventReporter(late);
    ASSERT_EQ(late->events.size(), 101u);
    EXPECT_EQ(late->events.front().name, "n0");
    EXPECT_EQ(late->events.back().name, "n100");
}

// Adding a common parameter updates the remembered events at once, before any reporter exists. An
// event logged without parameters ends up with a set holding the common value, while one that
// already has the key keeps its own.
TEST_F(PendingTest, CommonParametersReachRememberedEventsWithoutOverwriting) {
    Log("no-set");
    Log("has-it", MakeParameters({{"p", "own"}}));
    LogEventReporter::AddCommonEventParameter("p", "common");
    const auto& pending = LogEventReporter::PendingEvents();
    EXPECT_EQ(*pending[0].EventParameters, (StringMap{{"p", "common"}}));
    EXPECT_EQ(*pending[1].EventParameters, (StringMap{{"p", "own"}}));
}

// Replay treats each remembered event separately: "a" and "c" fail on their clashing names and log
// one error each, and "b" between them still arrives. A live event behaves differently, because
// there a clash in one reporter also ends delivery to the reporters after it.
TEST_F(PendingTest, AFailingReplayedEventDoesNotStopTheOthers) {
    Log("a", MakeParameters({{"x", "1"}, {"y", "2"}}));
    Log("b");
    Log("c", MakeParameters({{"x", "3"}, {"y", "4"}}));
    auto reporter = std::make_shared<RecordingReporter>("R");
    // x and y both leave as "z": the two events holding them fail for this reporter.
    EXPECT_NO_THROW(
        LogEventReporter::AddEventReporter(reporter, {}, {}, StringMap{{"x", "z"}, {"y", "z"}}));
    EXPECT_EQ(reporter->Names(), (std::vector<std::string>{"b"}));
    EXPECT_EQ(log.Count(LogType::Error, "An item with the same key has already been added"), 2);
}

// ---------------------------------------------------------------- registration

class RegistrationTest : public PipelineTest {};

// Follows who owns the common parameters. The pipeline shares the map passed to Initialize, so the
// caller's later changes show through it, whereas a reporter takes a copy when it is registered
// and is not touched by later changes to that map or by its replacement.
TEST_F(RegistrationTest, ReporterIsInitialisedGivenCommonParametersAndLogged) {
    auto common = std::make_shared<CommonEventParameter>(CommonEventParameter{{"app", "bvb"}});
    EXPECT_EQ(LogEventReporter::Initialize(common)->CommonEventParameters(), common);

    auto reporter = std::make_shared<RecordingReporter>("Cloud");
    LogEventReporter::AddEventReporter(reporter, {"ad_"}, StringMap{{"ad_", "a"}},
                                       StringMap{{"p", "q"}});
    EXPECT_EQ(reporter->afterInitializeCalls, 1);
    EXPECT_EQ(reporter->EnabledEventNames(), (std::vector<std::string>{"ad_"}));
    EXPECT_EQ(reporter->EventNameMap(), (StringMap{{"ad_", "a"}}));
    EXPECT_EQ(reporter->EventParameterNameMap(), (StringMap{{"p", "q"}}));
    EXPECT_EQ(static_cast<const StringMap&>(reporter->CommonEventParameters()),
              (StringMap{{"app", "bvb"}}));
    EXPECT_TRUE(log.Contains(LogType::Log, "[LogEventReporter] Add event reporter, Name:Cloud."));
    EXPECT_TRUE(
        log.Contains(LogType::Log, "[RecordingReporter] Log event reporter Cloud init start."));
    EXPECT_TRUE(log.Contains(LogType::Log, "Log event reporter Cloud init finished."));

    // The pipeline holds the caller's map; the reporter keeps its copy.
    common->Set("late", "1");
    EXPECT_TRUE(LogEventReporter::Current()->CommonEventParameters()->Contains("late"));
    EXPECT_FALSE(reporter->CommonEventParameters().Contains("late"));

    // A new common map replaces the old one; registered reporters keep what they were given.
    LogEventReporter::Initialize(nullptr);
    // Passing null to Initialize leaves an empty map, not a null pointer, so callers can
    // dereference the result.
    EXPECT_TRUE(LogEventReporter::Current()->CommonEventParameters()->empty());
    EXPECT_TRUE(reporter->CommonEventParameters().Contains("app"));
}

// For reporters the first of a name stays: the second is neither initialised nor allowed to change
// the first one's patterns. Intercepts work the other way round, as a new one replaces the old one
// of its name. Null arguments to either call are dropped and leave the lists as they were.
TEST_F(RegistrationTest, SecondReporterOfANameIsIgnoredAndNullsAreIgnored) {
    auto first = std::make_shared<RecordingReporter>("Same");
    auto second = std::make_shared<RecordingReporter>("Same");
    LogEventReporter::AddEventReporter(first, {"x"});
    LogEventReporter::AddEventReporter(second, {"y"});
    LogEventReporter::AddEventReporter(nullptr);
    LogEventReporter::AddIntercept(nullptr);
    EXPECT_EQ(LogEventReporter::Current()->EventReporters().size(), 1u);
    EXPECT_EQ(second->afterInitializeCalls, 0);
    EXPECT_EQ(first->EnabledEventNames(), (std::vector<std::string>{"x"}));
    EXPECT_TRUE(LogEventReporter::Current()->Intercepts().empty());
}

TEST_F(RegistrationTest, ChangesGoToTheNamedReporter) {
    auto a = std::make_shared<RecordingReporter>("A");
    auto b = std::make_shared<RecordingReporter>("B");
    LogEventReporter::AddEventReporter(a);
    LogEventReporter::AddEventReporter(b);
    // The filter looks at the name as logged, and the rename comes afterwards. B therefore enables
    // "only" although it sends the event out as "o"; a filter on the outgoing name would reject
    // it.
    LogEventReporter::ChangeEnabledEventNames("B", {"only"});
    LogEventReporter::ChangeEventNameMap("B", StringMap{{"only", "o"}});
    LogEventReporter::ChangeEventParameterNameMap("B", StringMap{{"p", "q"}});
    // A change for an unknown name has no effect on A or B and raises no error.
    LogEventReporter::ChangeEnabledEventNames("Nobody", {"x"});
    EXPECT_TRUE(a->EnabledEventNames().empty());
    EXPECT_EQ(b->EnabledEventNames(), (std::vector<std::string>{"only"}));

    Log("only", MakeParameters({{"p", "1"}}));
    Log("other");
    EXPECT_EQ(a->Names(), (std::vector<std::string>{"only", "other"}));
    EXPECT_EQ(b->events, (std::vector<Delivered>{{"o", StringMap{{"q", "1"}}}}));
}

// Both intercepts have the same name and order, so only the replacement rule can decide. If both
// stayed in the chain the list would hold two entries.
TEST_F(RegistrationTest, InterceptOfTheSameNameReplacesTheOld) {
    auto make = [](const char* tag) {
        return std::make_shared<FunctionIntercept>(
            "Same", 5, [tag](std::string name, ParameterSet parameters) {
                parameters->Set("by", tag);
                return Engine::Task<EventMap>::FromResult(EventMap(name, parameters));
            });
    };
    LogEventReporter::AddIntercept(make("old"));
    LogEventReporter::AddIntercept(make("new"));
    auto reporter = std::make_shared<RecordingReporter>("R");
    LogEventReporter::AddEventReporter(reporter);
    Log("e");
    EXPECT_EQ(LogEventReporter::Current()->Intercepts().size(), 1u);
    EXPECT_EQ(reporter->events.back().parameters, (StringMap{{"by", "new"}}));
}

// ---------------------------------------------------------------- intercept chain

/// Takes the common parameters apart, and records how each event came.
class ApartReporter : public RecordingReporter {
public:
    // The flag makes the base class hand over the common parameters and the event's own ones
    // separately when it can, through LogEventApartInternal, instead of as one merged set.
    explicit ApartReporter(std::string name) : RecordingReporter(std::move(name)) {
        deliversCommonApart = true;
    }
    std::vector<std::uint64_t> versions;  // of each event that came apart
    // The common part as it came, already renamed; entry i belongs to versions[i]. Events that had
    // to be merged first leave no entry in either list, so these can be shorter than the list of
    // delivered events.
    std::vector<StringMap> commons;

protected:
    // Records the common part and then passes the call on to the base version, through which the
    // event still ends up in the events list in merged form. Without that call the comparisons
    // with an ordinary reporter would fail.
    Engine::Task<void> LogEventApartInternal(std::string name, const MappedCommon& common,
                                             const StringMap& own) override {
        versions.push_back(common.version);
        commons.push_back(common.parameters);
        return EventReporterAbstract::LogEventApartInternal(std::move(name), common, own);
    }
};

class ChainTest : public PipelineTest {
protected:
    // Registers the shared reporter before the test body runs, so it comes first in delivery order
    // and is served before any reporter that a test adds. The base SetUp has to run first, as the
    // registration needs a prepared pipeline.
    void SetUp() override {
        PipelineTest::SetUp();
        LogEventReporter::AddEventReporter(reporter);
    }
    std::shared_ptr<RecordingReporter> reporter = std::make_shared<RecordingReporter>("R");
};

// When an intercept answers with a different set under a name already in the map, the two are
// merged and the values already there win. Here "a" stays "mine" and only "b" is taken from the
// answer. The first intercept returns the very set it was given, which must leave the event
// unchanged.
TEST_F(ChainTest, MergeAddsOnlyMissingParametersToAnEventAlreadyInTheMap) {
    LogEventReporter::AddIntercept(std::make_shared<FunctionIntercept>(
        "Same", 1, [](std::string name, ParameterSet parameters) {
            return Engine::Task<EventMap>::FromResult(EventMap(name, parameters));
        }));
    LogEventReporter::AddIntercept(
        std::make_shared<FunctionIntercept>("Extra", 2, [](std::string name, ParameterSet) {
            return Engine::Task<EventMap>::FromResult(
                EventMap(name, MakeParameters({{"a", "theirs"}, {"b", "added"}})));
        }));
    Log("e", MakeParameters({{"a", "mine"}}));
    EXPECT_EQ(reporter->events,
              (std::vector<Delivered>{{"e", StringMap{{"a", "mine"}, {"b", "added"}}}}));
}

TEST_F(ChainTest, OrderDecidesAndEqualOrdersKeepRegistrationOrder) {
    std::vector<std::string> calls;
    auto derive = [&calls](const char* tag, const char* suffix) {
        return [&calls, tag, suffix](std::string name, ParameterSet parameters) {
            calls.push_back(std::string(tag) + ":" + name);
            EventMap result(name, parameters);
            // Only names without an underscore get a derived event, so "e" yields "e_f" and "e_s"
            // but "e_f" yields nothing further. A null suffix makes an intercept that only records
            // its calls.
            if (suffix != nullptr && name.find('_') == std::string::npos) {
                result.Add(name + suffix, parameters);
            }
            return Engine::Task<EventMap>::FromResult(std::move(result));
        };
    };
    // Registered first but with order 9, so it runs last. The other two share order 3 and run as
    // registered: First sees "e" and adds "e_f", Second sees "e" and "e_f" and adds "e_s", and
    // Late then sees all three.
    LogEventReporter::AddIntercept(
        std::make_shared<FunctionIntercept>("Late", 9, derive("L", nullptr)));
    LogEventReporter::AddIntercept(
        std::make_shared<FunctionIntercept>("First", 3, derive("F", "_f")));
    LogEventReporter::AddIntercept(
        std::make_shared<FunctionIntercept>("Second", 3, derive("S", "_s")));
    Log("e");
    // Each sees the events derived before it, not the ones it derives itself.
    EXPECT_EQ(calls, (std::vector<std::string>{"F:e", "S:e", "S:e_f", "L:e", "L:e_f", "L:e_s"}));
    EXPECT_EQ(reporter->Names(), (std::vector<std::string>{"e", "e_f", "e_s"}));
}

TEST_F(ChainTest, EnabledPatternsFilterPerReporter) {
    auto ads = std::make_shared<RecordingReporter>("Ads");
    LogEventReporter::AddEventReporter(ads, {"ad_"});
    for (const char* name : {"ad_click", "ad", "adx", "level"}) Log(name);
    EXPECT_EQ(ads->Names(), (std::vector<std::string>{"ad_click", "ad"}));
    EXPECT_EQ(reporter->Names(), (std::vector<std::string>{"ad_click", "ad", "adx", "level"}));
}

// The event's own value replaces the common one only in the outgoing copy. The second event shows
// that the common "mode" is still "normal" after the first one overrode it.
TEST_F(ChainTest, EventParametersOverrideCommonOnesForThatEventOnly) {
    LogEventReporter::AddCommonEventParameter("mode", "normal");
    LogEventReporter::AddCommonEventParameter("app", "bvb");
    Log("a", MakeParameters({{"mode", "bonus"}, {"x", "1"}}));
    Log("b");
    EXPECT_EQ(reporter->events[0].parameters,
              (StringMap{{"mode", "bonus"}, {"app", "bvb"}, {"x", "1"}}));
    EXPECT_EQ(reporter->events[1].parameters, (StringMap{{"mode", "normal"}, {"app", "bvb"}}));
}

TEST_F(ChainTest, ParameterRenamesAndTheirClashes) {
    struct Case {
        const char* name;
        StringMap common;
        StringMap event;
        StringMap renames;
        std::optional<StringMap> outgoing;  // none: the event fails
    };
    // Each rename is worked out from the original name, not from the result of another rename, so
    // chains and swaps work: with a to b and b to c, the values 1 and 2 leave as b and c. The
    // event fails only if two outgoing names are equal, whether both were renamed or one was kept.
    // In the last case the event's own "p" replaces the common one before renaming, so just one
    // "r" is left and nothing clashes.
    const std::vector<Case> cases = {
        {"Plain", {{"c", "1"}}, {{"e", "2"}}, {{"e", "x"}}, StringMap{{"c", "1"}, {"x", "2"}}},
        {"Chain",
         {},
         {{"a", "1"}, {"b", "2"}},
         {{"a", "b"}, {"b", "c"}},
         StringMap{{"b", "1"}, {"c", "2"}}},
        {"Swap",
         {},
         {{"a", "1"}, {"b", "2"}},
         {{"a", "b"}, {"b", "a"}},
         StringMap{{"b", "1"}, {"a", "2"}}},
        {"OntoKept", {}, {{"a", "1"}, {"b", "2"}}, {{"a", "b"}}, std::nullopt},
        {"BothOntoOne",
         {{"lv_1", "x"}},
         {{"lv_2", "y"}},
         {{"lv_", "level"}},
         StringMap{{"level_1", "x"}, {"level_2", "y"}}},
        {"TwoOntoOne", {{"p", "1"}}, {{"q", "2"}}, {{"p", "z"}, {"q", "z"}}, std::nullopt},
        {"OverriddenCommonRenamed",
         {{"p", "common"}},
         {{"p", "own"}},
         {{"p", "r"}},
         StringMap{{"r", "own"}}},
    };
    for (const auto& c : cases) {
        // A reporter that takes the common part apart sees the same events.
        auto target = std::make_shared<RecordingReporter>(std::string("T") + c.name);
        auto apart = std::make_shared<ApartReporter>(std::string("A") + c.name);
        for (const auto& r : {std::shared_ptr<RecordingReporter>(target),
                              std::shared_ptr<RecordingReporter>(apart)}) {
            // Each reporter accepts only the name of its own case. Without this filter it would
            // also receive the events of earlier cases, which are replayed to every new reporter,
            // and those of later ones.
            LogEventReporter::AddEventReporter(r, {c.name}, {}, c.renames);
            // Added to the reporter and not to the pipeline, so that the value stays out of the
            // remembered events and does not reach the reporters of other cases.
            for (const auto& [k, v] : c.common) r->AddCommonEventParameter(k, v);
        }
        auto parameters = std::make_shared<StringMap>(c.event);
        Log(c.name, parameters);
        if (c.outgoing) {
            ASSERT_EQ(target->events.size(), 1u) << c.name;
            EXPECT_EQ(target->events[0].parameters, *c.outgoing) << c.name;
        } else {
            EXPECT_TRUE(target->events.empty()) << c.name;
        }
        EXPECT_EQ(apart->events, target->events) << c.name;
        EXPECT_EQ(*parameters, c.event) << "the logged set is never changed";
    }
}

// The version tells a reporter whether it can reuse work done on the common part. It stays the
// same from "a" to "b", then changes with the new value of "os" and again when the renames are
// cleared. The event "e" brings its own "os", so its parts cannot be kept separate and it is
// delivered merged. This gives four versions for five events.
TEST_F(ChainTest, TheCommonPartApartIsNewWhenACommonParameterOrTheRenamesChange) {
    auto apart = std::make_shared<ApartReporter>("Apart");
    LogEventReporter::AddEventReporter(apart, {}, {}, StringMap{{"os", "deviceOs"}});
    apart->AddCommonEventParameter("os", "linux");
    Log("a", MakeParameters({{"x", "1"}}));
    Log("b", MakeParameters({{"x", "2"}}));
    apart->AddCommonEventParameter("os", "android");
    Log("c");
    apart->ChangeEventParameterNameMap({});
    Log("d");
    Log("e", MakeParameters({{"os", "own"}}));  // replaces a common one: merged
    ASSERT_EQ(apart->versions.size(), 4u);
    EXPECT_EQ(apart->versions[0], apart->versions[1]) << "unchanged between events";
    EXPECT_NE(apart->versions[1], apart->versions[2]);
    EXPECT_NE(apart->versions[2], apart->versions[3]);
    EXPECT_EQ(apart->commons[1], (StringMap{{"deviceOs", "linux"}}));
    EXPECT_EQ(apart->commons[2], (StringMap{{"deviceOs", "android"}}));
    EXPECT_EQ(apart->commons[3], (StringMap{{"os", "android"}}));
    ASSERT_EQ(apart->events.size(), 5u);
    EXPECT_EQ(apart->events[1].parameters, (StringMap{{"deviceOs", "linux"}, {"x", "2"}}));
    EXPECT_EQ(apart->events[4].parameters, (StringMap{{"os", "own"}}));
}

// The kept "level" and the renamed "lvl" leave under the same name, which fails the delivery to
// Clash. The failure ends the whole event: the fixture's reporter was served before it, After
// never is. LogEvent is called directly to show that its task still completes without a fault,
// with the error going to the log once.
TEST_F(ChainTest, ClashingOutgoingNamesDropTheEventForLaterReporters) {
    auto clash = std::make_shared<RecordingReporter>("Clash");
    auto after = std::make_shared<RecordingReporter>("After");
    LogEventReporter::AddEventReporter(clash, {}, {}, StringMap{{"lvl", "level"}});
    LogEventReporter::AddEventReporter(after);
    auto task = LogEventReporter::LogEvent("e", MakeParameters({{"level", "1"}, {"lvl", "2"}}));
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_FALSE(task.IsFaulted());
    EXPECT_EQ(reporter->events.size(), 1u);  // registered first
    EXPECT_TRUE(clash->events.empty());
    EXPECT_TRUE(after->events.empty());
    EXPECT_EQ(
        log.Count(LogType::Error, "An item with the same key has already been added. Key: level"),
        1);
}

// An intercept can fail by throwing directly or by returning a faulted task, and both must end the
// same way: the event is dropped, the message is logged as an error and the next event runs
// normally.
TEST_F(ChainTest, AFailingInterceptOrReporterIsLoggedAndNeverReachesTheCaller) {
    auto thrower = std::make_shared<FunctionIntercept>(
        "Boom", 1, [](std::string name, ParameterSet) -> Engine::Task<EventMap> {
            if (name == "sync") throw std::runtime_error("sync failure");
            if (name == "async") {
                return Engine::Task<EventMap>::FromException(
                    std::make_exception_ptr(std::runtime_error("async failure")));
            }
            // The answer for "fine" has a null parameter set, which must not stop the delivery.
            return Engine::Task<EventMap>::FromResult(EventMap(name, nullptr));
        });
    LogEventReporter::AddIntercept(thrower);
    Log("sync");
    Log("async");
    Log("fine");
    EXPECT_EQ(reporter->Names(), (std::vector<std::string>{"fine"}));
    EXPECT_TRUE(log.Contains(LogType::Error, "sync failure"));
    EXPECT_TRUE(log.Contains(LogType::Error, "async failure"));
}

TEST_F(ChainTest, LogsEachEventAndEachDelivery) {
    Log("level_start");
    EXPECT_TRUE(log.Contains(LogType::Log, "[LogEventReporter] Log event: level_start"));
    EXPECT_TRUE(
        log.Contains(LogType::Log, "[RecordingReporter] Log event to: R, event name: level_start"));
}

// Raising the logger's level to Warning hides the ordinary event lines but must not affect
// delivery. The log is cleared first, so the check covers only what is written after the change.
TEST_F(ChainTest, LoggingIsOptionalAndLevelFiltered) {
    Tessik::Common::IocContainer::SetContainer(nullptr);  // loggers already taken stay
    LogEventReporter::Current()->Logger()->SetEnableLogLevel(Tessik::Common::LogLevel::Warning);
    log.Clear();
    Log("quiet");
    EXPECT_EQ(log.Count(LogType::Log, "Log event: quiet"), 0);
    EXPECT_EQ(reporter->Names(), (std::vector<std::string>{"quiet"}));
}

// ---------------------------------------------------------------- events in flight

class InFlightTest : public PipelineTest {};

TEST_F(InFlightTest, RegistrationsWhileAnEventIsSuspendedKeepItsIterationValid) {
    // Lets the test decide when the intercept answers. The intercept holds it by reference, so it
    // must outlive every event that is logged here.
    Engine::TaskCompletionSource<EventMap> gate;
    LogEventReporter::AddIntercept(std::make_shared<FunctionIntercept>(
        "Gate", 1, [&gate](std::string name, ParameterSet parameters) {
            if (name != "held") {
                return Engine::Task<EventMap>::FromResult(EventMap(name, parameters));
            }
            return gate.GetTask();
        }));
    auto slow = std::make_shared<RecordingReporter>("Slow");
    // With hold set, a delivery is recorded when it starts, but its task stays open until Release
    // is called.
    slow->hold = true;
    LogEventReporter::AddEventReporter(slow);

    auto held = LogEventReporter::LogEvent("held", MakeParameters());
    EXPECT_FALSE(held.IsCompleted());
    // While the event waits in its intercept: more intercepts and reporters arrive.
    for (int i = 0; i < 20; ++i) {
        // Order 0 places these ahead of the Gate intercept with order 1, in which the event is
        // waiting. The list thus grows and shifts in front of the current position, which would
        // break an iterator or index that the suspended event kept into it.
        LogEventReporter::AddIntercept(std::make_shared<FunctionIntercept>(
            "Extra" + std::to_string(i), 0, [](std::string name, ParameterSet parameters) {
                return Engine::Task<EventMap>::FromResult(EventMap(name, parameters));
            }));
    }
    // Setting the result resumes the event within this call: it finishes the chain and starts the
    // delivery to Slow before the next line runs.
    gate.TrySetResult(EventMap("held", MakeParameters({{"k", "v"}})));
    EXPECT_FALSE(held.IsCompleted());  // now waiting in Slow's delivery
    ASSERT_EQ(slow->events.size(), 1u);

    auto late = std::make_shared<RecordingReporter>("Late");
    for (int i = 0; i < 20; ++i) {
        LogEventReporter::AddEventReporter(
            std::make_shared<RecordingReporter>("More" + std::to_string(i)));
    }
    LogEventReporter::AddEventReporter(late);  // receives "held" as a pending event
    slow->Release();
    ASSERT_TRUE(held.IsCompleted());
    EXPECT_FALSE(held.IsFaulted());
    // "held" must arrive exactly once, from the replay. If the suspended event went on to
    // reporters added while it was waiting, Late would have it twice.
    EXPECT_EQ(late->Names(), (std::vector<std::string>{"held"}));
    EXPECT_EQ(slow->events.size(), 1u);
}

TEST_F(InFlightTest, AnEventResumedAfterAWaitTakesEveryLaterStepInOrder) {
    // The first intercept answers later, with a derived event and an extra parameter for the
    // logged one; the second answers at once and sees both; the first reporter holds each
    // delivery, the second takes them at once.
    Engine::TaskCompletionSource<EventMap> gate;
    LogEventReporter::AddIntercept(std::make_shared<FunctionIntercept>(
        "Gate", 1, [&gate](std::string, ParameterSet) { return gate.GetTask(); }));
    std::vector<std::string> seen;
    LogEventReporter::AddIntercept(std::make_shared<FunctionIntercept>(
        "Suffix", 2, [&seen](std::string name, ParameterSet parameters) {
            seen.push_back(name);
            EventMap result(name, parameters);
            if (name == "e") result.Add("e_b", parameters);
            return Engine::Task<EventMap>::FromResult(std::move(result));
        }));
    auto slow = std::make_shared<RecordingReporter>("Slow");
    slow->hold = true;
    auto quick = std::make_shared<RecordingReporter>("Quick");
    LogEventReporter::AddEventReporter(slow);
    LogEventReporter::AddEventReporter(quick);

    auto logged = MakeParameters({{"k", "v"}});
    auto task = LogEventReporter::LogEvent("e", logged);
    // The second intercept must not run while the first has yet to answer.
    EXPECT_TRUE(seen.empty());
    // The answer has "k" with another value and a new "x". The logged "k" stays "v" and only "x"
    // is added, giving the merged set checked below.
    EventMap answer("e", MakeParameters({{"k", "theirs"}, {"x", "1"}}));
    answer.Add("e_a", logged);
    gate.TrySetResult(std::move(answer));
    // Suffix sees the logged event and the one derived by Gate, but not "e_b", which it adds
    // itself.
    EXPECT_EQ(seen, (std::vector<std::string>{"e", "e_a"}));
    const StringMap merged{{"k", "v"}, {"x", "1"}};
    EXPECT_EQ(*logged, merged) << "the answer's extra parameter joins the logged set";

    // One reporter takes all events before the next one starts. Slow holds "e", "e_a" and "e_b" in
    // turn while Quick has none; the third Release lets Quick take all three at once and completes
    // the task.
    for (const auto* expected : {"e", "e_a", "e_b"}) {
        ASSERT_FALSE(task.IsCompleted());
        ASSERT_EQ(slow->Names().back(), expected);
        EXPECT_TRUE(quick->events.empty()) << "reporters take the events in their order";
        slow->Release();
    }
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_FALSE(task.IsFaulted());
    EXPECT_EQ(quick->Names(), (std::vector<std::string>{"e", "e_a", "e_b"}));
    EXPECT_EQ(quick->events[0].parameters, merged);
}

TEST_F(InFlightTest, AFailureAfterAWaitIsLoggedAndDropsTheRestOfTheEvent) {
    struct Case {
        const char* what;
        bool failInIntercept;
    };
    for (const Case c : {Case{"intercept", true}, Case{"reporter", false}}) {
        SCOPED_TRACE(c.what);
        // Both passes share one fixture, so the pipeline must be emptied by hand. Otherwise the
        // new reporters would be ignored as duplicates of Clash and After, and the old Gate
        // intercept would still refer to the previous pass's gate. Clearing the log keeps the
        // count of one error valid for each pass.
        LogEventReporter::ResetForTesting();
        log.Clear();
        Engine::TaskCompletionSource<EventMap> gate;
        LogEventReporter::AddIntercept(std::make_shared<FunctionIntercept>(
            "Gate", 1, [&gate](std::string, ParameterSet) { return gate.GetTask(); }));
        // A reporter whose renames clash fails each delivery at once, after the wait.
        auto clashing = std::make_shared<RecordingReporter>("Clash");
        LogEventReporter::AddEventReporter(clashing, {}, {}, StringMap{{"a", "z"}, {"b", "z"}});
        auto after = std::make_shared<RecordingReporter>("After");
        LogEventReporter::AddEventReporter(after);

        auto task = LogEventReporter::LogEvent("e", MakeParameters());
        ASSERT_FALSE(task.IsCompleted());
        if (c.failInIntercept) {
            gate.TrySetException(std::make_exception_ptr(std::runtime_error("late failure")));
        } else {
            // The parameters arrive only with the answer, so the event logged without any gets "a"
            // and "b" here, and both leave Clash as "z". The failure therefore happens in the
            // delivery, after the event has resumed.
            gate.TrySetResult(EventMap("e", MakeParameters({{"a", "1"}, {"b", "2"}})));
        }
        ASSERT_TRUE(task.IsCompleted());
        EXPECT_FALSE(task.IsFaulted()) << "never fails its caller";
        EXPECT_TRUE(clashing->events.empty());
        EXPECT_TRUE(after->events.empty());
        EXPECT_EQ(log.Count(LogType::Error, c.failInIntercept ? "late failure" : "Key: z"), 1);
    }
}

// The reset drops the pipeline's reference first, so that slow.reset() releases the last one and
// destroys the reporter while its delivery is still open. Nothing is asserted afterwards; a leak
// would show up only when the test runs under a leak checker.
TEST_F(InFlightTest, ReporterDestroyedWhileHoldingADeliveryLeaksNothing) {
    auto slow = std::make_shared<RecordingReporter>("Slow");
    slow->hold = true;
    LogEventReporter::AddEventReporter(slow);
    auto task = LogEventReporter::LogEvent("e", nullptr);
    EXPECT_FALSE(task.IsCompleted());
    LogEventReporter::ResetForTesting();
    slow.reset();  // the held source goes with it; the suspended event is abandoned
}

}  // namespace
