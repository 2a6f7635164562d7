/*
 * Checks how event arguments convert to requested types and how the event manager registers,
 * publishes, drops and awaits callbacks. Conversion is driven by a table: a row stores one value,
 * reads it back through Arguments::Get and states the result and the warning that must follow. The
 * bus tests share a fixture with a fresh manager, a journal of callback names and a log capture,
 * so both call order and logged failures can be compared. Asynchronous callbacks are held at a
 * gate which the test opens by hand. One-shot waits need an Engine::Runtime stepped frame by
 * frame, because they complete at a loop phase and not inside the publication.
 */
#include <gtest/gtest.h>

#include <any>
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/Event/Arguments.h"
#include "framework/Event/EventManager.h"
#include "platform/Debug.h"
#include "platform/Runtime.h"
#include "platform/Task.h"

using namespace OFramework::Event;
using Engine::LogCapture;
using Engine::LogType;
using Engine::PlayerLoopTiming;
using Engine::Task;
using Engine::TaskCompletionSource;

namespace {

// Keeps expected warnings and errors off stderr while log still captures them. Google Test builds
// a new fixture object for each test, so counts taken from log start at zero; TearDown turns
// stderr back on because the switch is global and would otherwise stay off for later tests.
class Quiet : public ::testing::Test {
protected:
    void SetUp() override { Engine::Debug::SetStderrEnabled(false); }
    void TearDown() override { Engine::Debug::SetStderrEnabled(true); }
    LogCapture log;
};

// ---------------------------------------------------------------- Arguments::Get<T>

enum class Color { Red, Green, Blue };
struct Foo {
    int id = 0;
};

using Check = std::function<::testing::AssertionResult(const Arguments&)>;

// Builds a check that reads argument 0 as T and compares it with ==. Rows spell T out because it
// selects the conversion under test: Reads(255) would deduce int, while Reads<unsigned char>(255)
// exercises the byte range. Returning the type-erased Check lets rows with different T sit in one
// vector.
template <class T>
Check Reads(T expected) {
    return [expected](const Arguments& a) -> ::testing::AssertionResult {
        T got = a.Get<T>(0);
        if (got == expected) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "got " << ::testing::PrintToString(got)
                                             << ", expected " << ::testing::PrintToString(expected);
    };
}

// One row of the table. The any keeps the exact type of the literal put into it, so the spelling
// of a literal is part of the case: 7 is stored as int, 1LL as long long, 1.5f as float, "hi" as
// const char* and nullptr as std::nullptr_t, while std::any() holds nothing.
struct ConversionCase {
    const char* name;
    std::any stored;
    Check check;
    /// Expected text of the "Conver Error:" warning (a part of it); null: no warning.
    const char* warning;
};

const double kInf = std::numeric_limits<double>::infinity();
// One object shared by all rows that need it. shared_ptr equality compares addresses, so
// "shared_ptr from itself" passes only when Get hands back this very object and not a copy with
// the same id.
const auto kFoo = std::make_shared<Foo>(Foo{7});

// A row with a warning also expects the zero value of its type: 0, false, '\0', an empty string, a
// null pointer, or Color::Red, whose value is 0. A failed conversion therefore never throws to the
// caller. For example 1LL << 40 is 1099511627776, beyond the int maximum of 2147483647, so it
// reads as 0 with the range warning.
std::vector<ConversionCase> ConversionCases() {
    // Expected for malformed text, as distinct from well-formed text that is out of range: "12.0"
    // read as int gives this message, whereas "2147483648", one above the int maximum, gives the
    // range message.
    const char* bad = "Input string was not in a correct format.";
    // Belongs to int reads of an empty any or nullptr. Enumerations warn about none with another
    // text, and strings and shared_ptr accept none silently as empty or null.
    const char* null = "Null object cannot be converted to a value type.";
    // Exact halves pin the tie rule: 1.5 and 2.5 both read as 2 and 3.5 as 4, so neither
    // truncation nor rounding halves upwards would pass. 0.25 reads as true, so a bool cannot be
    // reached by way of an integer. A stored 1e300 turns into float infinity without a warning,
    // but the text "1e39" is refused for float; underflow of "1e-400" to zero is accepted.
    return {
        // Numbers between themselves.
        {"int from int", 7, Reads<int>(7), nullptr},
        {"float from int", 3, Reads<float>(3.0f), nullptr},
        {"double from float", 1.5f, Reads<double>(1.5), nullptr},
        {"int from 2.5 rounds to even", 2.5, Reads<int>(2), nullptr},
        {"int from 3.5 rounds to even", 3.5, Reads<int>(4), nullptr},
        {"int from -2.5 rounds to even", -2.5, Reads<int>(-2), nullptr},
        {"int from 2.6 rounds to nearest", 2.6, Reads<int>(3), nullptr},
        {"int from float 1.5f", 1.5f, Reads<int>(2), nullptr},
        {"byte from 255", 255, Reads<unsigned char>(255), nullptr},
        {"uint64 from uint64 max", ULLONG_MAX, Reads<unsigned long long>(ULLONG_MAX), nullptr},
        {"float from huge double saturates", 1e300,
         Reads<float>(std::numeric_limits<float>::infinity()), nullptr},
        {"int from too big long long", 1LL << 40, Reads<int>(0),
         "Value was either too large or too small for an Int32."},
        {"int from too big double", 3e9, Reads<int>(0),
         "Value was either too large or too small for an Int32."},
        {"int from NaN", std::nan(""), Reads<int>(0), "too large or too small for an Int32."},
        {"uint from negative int", -1, Reads<unsigned>(0),
         "Value was either too large or too small for a UInt32."},
        {"byte from 256", 256, Reads<unsigned char>(0),
         "Value was either too large or too small for an unsigned byte."},
        {"int64 from uint64 max", ULLONG_MAX, Reads<long long>(0),
         "Value was either too large or too small for an Int64."},
        // Booleans.
        {"int from true", true, Reads<int>(1), nullptr},
        {"double from false", false, Reads<double>(0.0), nullptr},
        {"bool from 0", 0, Reads<bool>(false), nullptr},
        {"bool from 2", 2, Reads<bool>(true), nullptr},
        {"bool from 0.25", 0.25, Reads<bool>(true), nullptr},
        {"bool from \"True\"", std::string("True"), Reads<bool>(true), nullptr},
        {"bool from \" false \"", " false ", Reads<bool>(false), nullptr},
        {"bool from \"yes\"", "yes", Reads<bool>(false),
         "String 'yes' was not recognized as a valid Boolean."},
        // Integers from text.
        {"int from \"12\"", std::string("12"), Reads<int>(12), nullptr},
        {"int from \" -7 \"", " -7 ", Reads<int>(-7), nullptr},
        {"int from \"+5\" (C string)", "+5", Reads<int>(5), nullptr},
        {"uint from \"-0\"", "-0", Reads<unsigned>(0), nullptr},
        {"int64 from its max text", "9223372036854775807", Reads<long long>(LLONG_MAX), nullptr},
        {"int64 from its min text", "-9223372036854775808", Reads<long long>(LLONG_MIN), nullptr},
        {"int from \"12.0\"", "12.0", Reads<int>(0), bad},
        {"int from \"abc\"", "abc", Reads<int>(0), bad},
        {"int from \"\"", "", Reads<int>(0), bad},
        {"int from \"2147483648\"", "2147483648", Reads<int>(0),
         "Value was either too large or too small for an Int32."},
        {"uint from \"-1\"", "-1", Reads<unsigned>(0), "too small for a UInt32."},
        // Floating point from text.
        {"double from \"1,234.5\"", "1,234.5", Reads<double>(1234.5), nullptr},
        {"double from \"1e3\"", "1e3", Reads<double>(1000.0), nullptr},
        {"double from \" .5 \"", " .5 ", Reads<double>(0.5), nullptr},
        {"double from \"-Infinity\"", "-Infinity", Reads<double>(-kInf), nullptr},
        {"double from \"1e-400\" rounds to zero", "1e-400", Reads<double>(0.0), nullptr},
        {"double from \"1e400\"", "1e400", Reads<double>(0.0),
         "Value was either too large or too small for a Double."},
        {"float from \"1e39\"", "1e39", Reads<float>(0.0f),
         "Value was either too large or too small for a Single."},
        {"double from \".\"", ".", Reads<double>(0.0), bad},
        {"double from \"1e\"", "1e", Reads<double>(0.0), bad},
        {"double from \"abc\"", "abc", Reads<double>(0.0), bad},
        // Characters.
        {"char from 65", 65, Reads<char>('A'), nullptr},
        {"char from \"A\"", "A", Reads<char>('A'), nullptr},
        {"int from 'A'", 'A', Reads<int>(65), nullptr},
        {"char from \"AB\"", "AB", Reads<char>('\0'), "String must be exactly one character long."},
        {"double from 'A'", 'A', Reads<double>(0.0), "Invalid cast from 'Char' to 'Double'."},
        {"bool from 'A'", 'A', Reads<bool>(false), "Invalid cast from 'Char' to 'Boolean'."},
        {"char from true", true, Reads<char>('\0'), "Invalid cast from 'Boolean' to 'Char'."},
        // Enumerations by numeric value.
        {"enum from int", 2, Reads<Color>(Color::Blue), nullptr},
        {"enum from long long", 1LL, Reads<Color>(Color::Green), nullptr},
        {"enum from itself", Color::Green, Reads<Color>(Color::Green), nullptr},
        {"enum from true", true, Reads<Color>(Color::Green), nullptr},
        {"enum from double", 1.0, Reads<Color>(Color::Red), "must be an enum base"},
        {"enum from text", "1", Reads<Color>(Color::Red), "must be an enum base"},
        {"enum from none", std::any(), Reads<Color>(Color::Red), "Value cannot be null."},
        // None for value types is a failed conversion.
        {"int from none", std::any(), Reads<int>(0), null},
        {"int from nullptr", nullptr, Reads<int>(0), null},
        {"int from an object", kFoo, Reads<int>(0), "Invalid cast from 'std::shared_ptr<"},
        // Other types: the exact stored type, none reads as none.
        {"string from string", std::string("hi"), Reads<std::string>("hi"), nullptr},
        {"string from C string", "hi", Reads<std::string>("hi"), nullptr},
        {"string from none", std::any(), Reads<std::string>(""), nullptr},
        {"string from null C string", static_cast<const char*>(nullptr), Reads<std::string>(""),
         nullptr},
        {"string from int", 5, Reads<std::string>(""),
         "Unable to cast object of type 'Int32' to type 'String'."},
        {"shared_ptr from itself", kFoo, Reads<std::shared_ptr<Foo>>(kFoo), nullptr},
        {"shared_ptr from nullptr", nullptr, Reads<std::shared_ptr<Foo>>(nullptr), nullptr},
        {"shared_ptr from int", 5, Reads<std::shared_ptr<Foo>>(nullptr),
         "Unable to cast object of type 'Int32'"},
        {"any is the stored object", std::string("x"),
         [](const Arguments& a) {
             // std::any has no equality operator, so the row compares the contained type instead
             // of using Reads. Asking for std::any must return the stored string's own any and not
             // one any wrapped in another.
             std::any v = a.Get<std::any>(0);
             return v.type() == typeid(std::string) ? ::testing::AssertionSuccess()
                                                    : ::testing::AssertionFailure();
         },
         nullptr},
    };
}

using ArgumentsGet = Quiet;

TEST_F(ArgumentsGet, ConvertsLikeTheManagedRuntime) {
    for (const ConversionCase& c : ConversionCases()) {
        SCOPED_TRACE(c.name);
        // The capture lives as long as the whole test, so it is emptied here to make the warning
        // count below belong to this row alone.
        log.Clear();
        Arguments a({c.stored});
        EXPECT_TRUE(c.check(a));
        auto warnings = log.Messages(LogType::Warning);
        if (c.warning) {
            // A fatal assertion, since the next two lines index warnings[0]. It leaves the whole
            // test, so rows after a wrong count are not run.
            ASSERT_EQ(warnings.size(), 1u);
            // rfind with start position 0 can match only at the very beginning, which makes this a
            // prefix test; the row's own text may then sit anywhere in the message.
            EXPECT_EQ(warnings[0].rfind("Conver Error:", 0), 0u) << warnings[0];
            EXPECT_NE(warnings[0].find(c.warning), std::string::npos) << warnings[0];
        } else {
            // The streamed part is evaluated only when the expectation fails, so front() is not
            // called on an empty vector.
            EXPECT_TRUE(warnings.empty()) << warnings.front();
        }
    }
}

// An index at or beyond Count() means an optional argument was left out and gives the default
// value quietly, as index 1 does on a list holding one element. A negative index takes the warning
// path instead. The final comparison covers the whole list of messages, so it also proves that the
// earlier reads logged nothing.
TEST_F(ArgumentsGet, IndexPastTheEndIsSilentNegativeIndexWarns) {
    Arguments none;
    EXPECT_EQ(none.Count(), 0);
    EXPECT_EQ(none.Get<int>(0), 0);
    EXPECT_EQ(none.Get<std::string>(3), "");
    EXPECT_EQ(log.Count(LogType::Warning), 0);

    Arguments one({5});
    EXPECT_EQ(one.Get<int>(1), 0);
    EXPECT_EQ(log.Count(LogType::Warning), 0);
    EXPECT_EQ(one.Get<int>(-1), 0);
    EXPECT_EQ(log.Messages(LogType::Warning),
              std::vector<std::string>{"Conver Error:Index was outside the bounds of the array."});
}

// ---------------------------------------------------------------- synchronous publication

class EventBus : public Quiet {
protected:
    EventManager mgr;
    std::vector<std::string> calls;

    // Makes a callback that appends name to calls, which turns call order into a comparable list.
    // It captures the fixture, so it must not run after the test ends. A test that wants to
    // unregister it keeps the returned object and passes that same object again.
    SyncCallback Record(std::string name) {
        return [this, name](const EventArguments&) { calls.push_back(name); };
    }
};

TEST_F(EventBus, CallbacksGetTheirOwnArgumentsWithOriginInRegistrationOrder) {
    std::vector<EventArguments> seen;
    // Stores copies, because the callback receives only a reference to the arguments of the
    // current publication and the checks read them after it has returned.
    SyncCallback keep = [&](const EventArguments& e) { seen.push_back(e); };
    mgr.RegisterEvent("OnItemUpdate", keep, nullptr, "Ui");
    mgr.RegisterEvent("OnItemUpdate", Record("second"), nullptr, "Ui");

    mgr.PublishEventOn("Ui", "OnItemUpdate", {3001, 10, 20});
    mgr.PublishEvent("OnItemUpdate", {1});  // other dispatcher: nobody listens there

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].dispatcherName, "Ui");
    EXPECT_EQ(seen[0].eventKey, "OnItemUpdate");
    EXPECT_EQ(seen[0].Count(), 3);
    EXPECT_EQ(seen[0].Get<int>(2), 20);
    EXPECT_EQ(calls, std::vector<std::string>{"second"});

    // Publishing without arguments still calls the listeners, with an empty argument object that
    // carries nothing over from the three values sent before.
    mgr.PublishEventOn("Ui", "OnItemUpdate");
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].Count(), 0);
    EXPECT_EQ(seen[1].Get<int>(0), 0);
}

// Registrations are not merged: the same callback added twice forms two entries, and one
// UnregisterEvent removes one of them, so the count of calls goes from 2 to 1. Passing an unknown
// callback or an unknown key must leave the remaining entry alone.
TEST_F(EventBus, SameCallbackTwiceIsCalledTwiceAndUnregisteredOneAtATime) {
    SyncCallback cb = Record("cb");
    mgr.RegisterEvent("K", cb);
    mgr.RegisterEvent("K", cb);
    mgr.PublishEvent("K");
    EXPECT_EQ(calls.size(), 2u);

    mgr.UnregisterEvent("K", cb);
    mgr.UnregisterEvent("K", Record("never registered"));  // nothing happens
    mgr.UnregisterEvent("Unknown", cb);
    calls.clear();
    mgr.PublishEvent("K");
    EXPECT_EQ(calls.size(), 1u);
}

// Delegates made by Bind compare by object and method together. Both listeners register the same
// method, so only the object tells their entries apart, and removing the one for a must leave b's
// in place. A listener can thus unregister without having kept its original delegate.
TEST_F(EventBus, BoundMethodsUnregisterByObjectAndMethod) {
    struct Listener {
        int hits = 0;
        void OnEvent(const EventArguments&) { ++hits; }
    } a, b;
    mgr.RegisterEvent("K", SyncCallback::Bind(&a, &Listener::OnEvent));
    mgr.RegisterEvent("K", SyncCallback::Bind(&b, &Listener::OnEvent));
    mgr.UnregisterEvent("K",
                        SyncCallback::Bind(&a, &Listener::OnEvent));  // a fresh, equal delegate
    mgr.PublishEvent("K");
    EXPECT_EQ(a.hits, 0);
    EXPECT_EQ(b.hits, 1);
}

TEST_F(EventBus, PublicationWalksASnapshot) {
    SyncCallback later = Record("later");
    SyncCallback added = Record("added");
    bool first = true;
    SyncCallback changer = [&](const EventArguments&) {
        calls.push_back("changer");
        // Limits the change to the first publication. Without this guard the second one would
        // register added once more and leave two entries for it.
        if (!first) return;
        first = false;
        mgr.UnregisterEvent("K", later);  // still runs in this publication
        mgr.RegisterEvent("K", added);    // first runs in the next one
    };
    // changer has to come first. If later were registered ahead of it, later would already have
    // run when it is removed, and the test would no longer show that a publication ignores
    // removals made while it runs.
    mgr.RegisterEvent("K", changer);
    mgr.RegisterEvent("K", later);

    mgr.PublishEvent("K");
    EXPECT_EQ(calls, (std::vector<std::string>{"changer", "later"}));
    calls.clear();
    mgr.PublishEvent("K");
    EXPECT_EQ(calls, (std::vector<std::string>{"changer", "added"}));
}

// A publication made inside a callback runs to its end before the outer one moves on. A queue
// would have given outer 1, outer 2, inner instead.
TEST_F(EventBus, NestedPublicationRunsInPlace) {
    mgr.RegisterEvent("Outer", [&](const EventArguments&) {
        calls.push_back("outer 1");
        mgr.PublishEvent("Inner");
    });
    mgr.RegisterEvent("Inner", Record("inner"));
    mgr.RegisterEvent("Outer", Record("outer 2"));
    mgr.PublishEvent("Outer");
    EXPECT_EQ(calls, (std::vector<std::string>{"outer 1", "inner", "outer 2"}));
}

// The exception is caught per callback, so "after" runs both times. The thrower loses its
// registration at its first failure, hence one throw and one error over two publications, and one
// entry left in the list. Listeners must not count on being called again after letting an
// exception escape.
TEST_F(EventBus, ThrowingCallbackIsLoggedAndDroppedTheRestRuns) {
    int throws = 0;
    mgr.RegisterEvent("K", [&](const EventArguments&) {
        ++throws;
        throw std::runtime_error("listener broke");
    });
    mgr.RegisterEvent("K", Record("after"));

    EXPECT_NO_THROW(mgr.PublishEvent("K"));
    EXPECT_NO_THROW(mgr.PublishEvent("K"));
    EXPECT_EQ(throws, 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"after", "after"}));
    EXPECT_EQ(log.Count(LogType::Error, "listener broke"), 1);
    EXPECT_EQ(mgr.Default()->FindEvents("K")->Count(), 1);
}

TEST_F(EventBus, UnregisterAllDropsOneTargetEverywhereAndNothingElse) {
    // These serve as target identities through their addresses; their values are never read.
    int owner = 0, other = 0;
    int asyncCalls = 0;
    AsyncCallback async = [&](const EventArguments&) {
        ++asyncCalls;
        return Task<void>::CompletedTask();
    };
    mgr.RegisterEvent({"A", "B"}, Record("owner A/B"), &owner);
    mgr.RegisterEvent(std::vector<std::string>{"A"}, Record("owner on Ui"), &owner, "Ui");
    // The same async callback is registered twice, here with a target and below without one.
    // UnregisterAll goes by target and not by callback, so the second registration survives and
    // accounts for the single async call at the end.
    mgr.RegisterAsyncEvent("A", async, &owner, "Ui");
    mgr.RegisterEvent("A", Record("no target"));
    mgr.RegisterEvent("A", Record("other"), &other);
    mgr.RegisterAsyncEvent("A", async);

    // A null target must not match the entries registered without a target. Key A of the default
    // dispatcher therefore still holds three: the owner's, the one with no target and the other's.
    mgr.UnregisterAll(nullptr);  // none: nothing happens
    EXPECT_EQ(mgr.Default()->FindEvents("A")->Count(), 3);

    mgr.UnregisterAll(&owner);
    mgr.PublishEvent("A");
    mgr.PublishEvent("B");
    mgr.PublishEventOn("Ui", "A");
    EXPECT_TRUE(mgr.PublishAsyncEventOn("Ui", "A").IsCompleted());
    EXPECT_TRUE(mgr.PublishAsyncEvent("A").IsCompleted());
    EXPECT_EQ(calls, (std::vector<std::string>{"no target", "other"}));
    EXPECT_EQ(asyncCalls, 1);
    EXPECT_EQ(mgr.Default()->FindEvents("B")->Count(), 0);  // the list stays, empty
}

// An empty name and "Default" both resolve to the same default dispatcher. Asking for an unknown
// name creates that dispatcher, while destroying an unknown name creates nothing, so the count
// stays at 2.
TEST_F(EventBus, DispatchersByName) {
    auto def = mgr.Default();
    EXPECT_EQ(def->Name(), "Default");
    EXPECT_EQ(mgr.GetDispatcher(""), def);
    EXPECT_EQ(mgr.GetDispatcher("Default"), def);
    auto ui = mgr.GetDispatcher("Ui");
    EXPECT_EQ(mgr.GetDispatchers(), (std::vector<std::shared_ptr<EventDispathcer>>{def, ui}));

    mgr.DestroyDispacther("NeverUsed");
    EXPECT_EQ(mgr.GetDispatchers().size(), 2u);

    mgr.RegisterEvent("K", Record("ui"), nullptr, "Ui");
    mgr.DestroyDispacther("Ui");
    EXPECT_EQ(mgr.GetDispatchers().size(), 1u);
    // The local shared_ptr keeps the destroyed dispatcher readable. Its keys are gone altogether,
    // so the lookup gives null, unlike the empty list that remains after plain unregistering.
    EXPECT_EQ(ui->FindEvents("K"), nullptr);
    mgr.PublishEventOn("Ui", "K");  // a new, empty "Ui"
    EXPECT_TRUE(calls.empty());
}

// The first callback destroys the dispatcher whose callbacks are being walked. The second must
// still run and still see the name "Ui", and its exception must be handled although the list it
// was registered in has been dropped with the dispatcher.
TEST_F(EventBus, DestroyingTheDispatcherDuringItsPublicationIsSafe) {
    mgr.RegisterEvent(
        "K",
        [&](const EventArguments&) {
            calls.push_back("destroyer");
            mgr.DestroyDispacther("Ui");
        },
        nullptr, "Ui");
    mgr.RegisterEvent(
        "K",
        [&](const EventArguments& e) {
            calls.push_back("thrower from " + e.dispatcherName);
            throw std::runtime_error("after destroy");
        },
        nullptr, "Ui");
    mgr.PublishEventOn("Ui", "K");
    EXPECT_EQ(calls, (std::vector<std::string>{"destroyer", "thrower from Ui"}));
    EXPECT_EQ(log.Count(LogType::Error, "after destroy"), 1);
    // Zero and not one: the default dispatcher is created on first use, and this test never asks
    // for it.
    EXPECT_EQ(mgr.GetDispatchers().size(), 0u);
}

// ---------------------------------------------------------------- asynchronous publication

Task<void> AwaitGate(TaskCompletionSource<void> gate) {
    // Copies of a TaskCompletionSource share one state, so the test can complete its own copy and
    // resume the coroutine that holds this one.
    co_await gate.GetTask();
}

Task<void> FailAfterGate(TaskCompletionSource<void> gate) {
    co_await gate.GetTask();
    // Thrown after the suspension, this ends up in the returned task. The call that made the task
    // has long since returned normally, which is what separates this case from a callback that
    // throws when called.
    throw std::runtime_error("late failure");
}

/// Reads its arguments after resuming: they must still be alive.
Task<void> ReadAfterGate(TaskCompletionSource<void> gate, const EventArguments& e,
                         std::vector<int>* seen) {
    // A coroutine keeps a reference parameter as a reference and not as a copy, so e still points
    // to the publication's own object after this suspension.
    co_await gate.GetTask();
    seen->push_back(e.Get<int>(0));
}

TEST_F(EventBus, AsyncPublicationAwaitsEveryCallback) {
    TaskCompletionSource<void> gate;
    std::vector<int> seen;
    // The lambda is not itself a coroutine; it passes its captures on as parameters. The gate is
    // then copied into the coroutine's frame, so the suspended task does not reach back into the
    // stored closure.
    mgr.RegisterAsyncEvent(
        "K", [gate, &seen](const EventArguments& e) { return ReadAfterGate(gate, e, &seen); });
    mgr.RegisterAsyncEvent("K", [](const EventArguments&) { return Task<void>::CompletedTask(); });

    Task<void> all = mgr.PublishAsyncEvent("K", {42});
    // The second callback has already finished, yet the publication stays open while the first is
    // held at the gate.
    EXPECT_FALSE(all.IsCompleted());
    // Resumes the waiting callback within this call. The test creates no runtime to step, so the
    // publication has to be complete by the time this returns.
    gate.TrySetResult();
    ASSERT_TRUE(all.IsCompleted());
    EXPECT_NO_THROW(all.Result());
    EXPECT_EQ(seen, std::vector<int>{42});
}

// Both callbacks wait at one gate, and one of them fails once it opens. The failure is kept in the
// publication's task and rethrown by Result(), where a failure during the call itself would be
// logged and swallowed.
TEST_F(EventBus, AsyncFailureReachesTheAwaiterOfThePublication) {
    TaskCompletionSource<void> gate;
    mgr.RegisterAsyncEvent("K", [gate](const EventArguments&) { return FailAfterGate(gate); });
    mgr.RegisterAsyncEvent("K", [gate](const EventArguments&) { return AwaitGate(gate); });

    Task<void> all = mgr.PublishAsyncEvent("K");
    gate.TrySetResult();
    ASSERT_TRUE(all.IsFaulted());
    EXPECT_THROW(all.Result(), std::runtime_error);
    // A failing task is not a throwing call: the registration stays.
    EXPECT_EQ(mgr.Default()->FindAsyncEvents("K")->Count(), 2);
}

TEST_F(EventBus, AsyncCallbackThrowingWhenCalledIsLoggedAndDropped) {
    int throws = 0, fine = 0;
    // With no co_await or co_return in its body this is a plain function, so the exception leaves
    // the call before a task exists. The return type is written out because there is no return
    // statement to deduce it from.
    mgr.RegisterAsyncEvent("K", [&](const EventArguments&) -> Task<void> {
        ++throws;
        throw std::runtime_error("async listener broke");
    });
    mgr.RegisterAsyncEvent("K", [&](const EventArguments&) {
        ++fine;
        return Task<void>::CompletedTask();
    });
    Task<void> first = mgr.PublishAsyncEvent("K");
    Task<void> second = mgr.PublishAsyncEvent("K");
    EXPECT_TRUE(first.IsCompleted());
    EXPECT_NO_THROW(first.Result());
    EXPECT_NO_THROW(second.Result());
    EXPECT_EQ(throws, 1);
    EXPECT_EQ(fine, 2);
    EXPECT_EQ(log.Count(LogType::Error, "async listener broke"), 1);
    EXPECT_TRUE(mgr.PublishAsyncEvent("Nobody").IsCompleted());
}

// ---------------------------------------------------------------- one-shot waits

TEST_F(EventBus, WaitForEventPublishCompletesAtTheNextCheckWithThatPublication) {
    // Created before the wait, which completes at a phase of this runtime's loop. Time moves by
    // the step given, so no real waiting is involved.
    Engine::Runtime rt(std::make_shared<Engine::ManualClock>());
    Task<EventArguments> wait = mgr.WaitForEventPublish("OnLevelFinished");
    // The wait registers its listener at once, before a frame has run. The pointer is read again
    // after the publications, which relies on the list staying in place when its last entry goes.
    const EventInfoList* list = mgr.Default()->FindEvents("OnLevelFinished");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->Count(), 1);

    rt.Step(1.0 / 60);
    EXPECT_FALSE(wait.IsCompleted());

    // Two publications fall within one frame. The listener removes itself during the first, so the
    // second finds nobody and cannot overwrite the result: argument 0 is 1 and not 2.
    mgr.PublishEvent("OnLevelFinished", {1, "first"});
    mgr.PublishEvent("OnLevelFinished", {2});
    EXPECT_EQ(list->Count(), 0);       // unregistered from inside its callback
    EXPECT_FALSE(wait.IsCompleted());  // noticed at the frame phase, not at once

    rt.Step(1.0 / 60);
    ASSERT_TRUE(wait.IsCompleted());
    EventArguments e = wait.Result();
    EXPECT_EQ(e.eventKey, "OnLevelFinished");
    EXPECT_EQ(e.dispatcherName, "Default");
    EXPECT_EQ(e.Get<int>(0), 1);
    EXPECT_EQ(e.Get<std::string>(1), "first");
}

TEST_F(EventBus, WaitForEventPublishNoticesAtItsPhase) {
    Engine::Runtime rt(std::make_shared<Engine::ManualClock>());
    Task<EventArguments> wait = mgr.WaitForEventPublish("Ping", PlayerLoopTiming::LateUpdate, "Ui");
    // Flags sampled by the hooks below. In the second frame Update publishes, the LateUpdate hook
    // still sees the wait open, the LateUpdate checks then complete it, and the PostLateUpdate
    // hook sees it done, all within one Step.
    bool publishNow = false, doneBeforeLateChecks = false, doneAtEndOfFrame = false;
    // Hooks of a phase run before its waits.
    rt.loop().AddHook(PlayerLoopTiming::Update, [&] {
        if (publishNow) mgr.PublishEventOn("Ui", "Ping", {7});
        publishNow = false;
    });
    rt.loop().AddHook(PlayerLoopTiming::LateUpdate,
                      [&] { doneBeforeLateChecks = wait.IsCompleted(); });
    rt.loop().AddHook(PlayerLoopTiming::PostLateUpdate,
                      [&] { doneAtEndOfFrame = wait.IsCompleted(); });

    mgr.PublishEvent("Ping");  // the default dispatcher is not the one waited on
    rt.Step(1.0 / 60);
    EXPECT_FALSE(doneAtEndOfFrame);

    publishNow = true;
    rt.Step(1.0 / 60);
    EXPECT_FALSE(doneBeforeLateChecks);
    EXPECT_TRUE(doneAtEndOfFrame);
    EXPECT_EQ(wait.Result().Get<int>(0), 7);
    EXPECT_EQ(mgr.GetDispatcher("Ui")->FindEvents("Ping")->Count(), 0);
}

TEST_F(EventBus, WaitForAsyncEventPublish) {
    Engine::Runtime rt(std::make_shared<Engine::ManualClock>());
    Task<EventArguments> wait = mgr.WaitForAsyncEventPublish("Loaded");
    // The publication and the wait finish at different moments: the publication is complete and
    // the listener gone as soon as this returns, while the result becomes visible only after the
    // next step.
    Task<void> publication = mgr.PublishAsyncEvent("Loaded", {std::string("page")});
    EXPECT_TRUE(publication.IsCompleted());  // the listener answers with a completed task
    EXPECT_EQ(mgr.Default()->FindAsyncEvents("Loaded")->Count(), 0);
    rt.Step(1.0 / 60);
    ASSERT_TRUE(wait.IsCompleted());
    EXPECT_EQ(wait.Result().Get<std::string>(0), "page");
}

TEST_F(EventBus, AbandonedWaitLeavesNoListenerBehind) {
    // Declared outside the block so that the handle outlives the runtime. Destroying the suspended
    // coroutine must take its registration with it; otherwise the later publication would call a
    // listener whose wait no longer exists. The handle then simply stays incomplete.
    Task<EventArguments> wait;
    {
        Engine::Runtime rt(std::make_shared<Engine::ManualClock>());
        wait = mgr.WaitForEventPublish("K");
        rt.Step(1.0 / 60);
    }  // the runtime destroys the suspended wait
    EXPECT_EQ(mgr.Default()->FindEvents("K")->Count(), 0);
    mgr.PublishEvent("K");
    EXPECT_FALSE(wait.IsCompleted());
}

}  // namespace
