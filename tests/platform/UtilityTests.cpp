/*
 * Exercises delegate comparison, signal dispatch, one-shot disposal and the static logging facade.
 * The signal and log tests run on a fixture that silences stderr and captures log entries, so
 * expected errors can be counted instead of printed. Handlers and sinks change or break the very
 * list that is calling them, and the tests then compare the exact sequence of what ran. Logger
 * settings are process-wide, so what a test changes has to be put back before it ends.
 */
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Debug.h"
#include "platform/Delegate.h"
#include "platform/Disposable.h"
#include "platform/Signal.h"

using namespace Engine;

namespace {

int Twice(int x) {
    return 2 * x;
}
int Thrice(int x) {
    return 3 * x;
}

struct Counter {
    int base = 0;
    int Add(int x) { return base + x; }
    int Sub(int x) { return base - x; }
};

class QuietTest : public ::testing::Test {
protected:
    void SetUp() override { Debug::SetStderrEnabled(false); }
    void TearDown() override { Debug::SetStderrEnabled(true); }
    LogCapture log;
};

}  // namespace

TEST(DelegateTest, EqualWhenTheSameMethodIsBoundToTheSameObject) {
    // Both counters hold 10, so a comparison by value instead of by object address would wrongly
    // call the two Add bindings equal.
    Counter a{10}, b{10};
    auto lambda = [](int x) { return x; };
    Delegate<int(int)> fromLambda = lambda;
    struct Case {
        Delegate<int(int)> x, y;
        bool equal;
    };
    const Case cases[] = {
        {&Twice, &Twice, true},
        {&Twice, &Thrice, false},
        {Delegate<int(int)>::Bind(&a, &Counter::Add), Delegate<int(int)>::Bind(&a, &Counter::Add),
         true},
        {Delegate<int(int)>::Bind(&a, &Counter::Add), Delegate<int(int)>::Bind(&b, &Counter::Add),
         false},
        {Delegate<int(int)>::Bind(&a, &Counter::Add), Delegate<int(int)>::Bind(&a, &Counter::Sub),
         false},
        {fromLambda, fromLambda, true},
        {fromLambda, Delegate<int(int)>(lambda), false},  // each lambda delegate is its own
        {&Twice, fromLambda, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].x == cases[i].y, cases[i].equal) << i;
    // Goes through the bound object: 10 - 3 = 7.
    EXPECT_EQ(Delegate<int(int)>::Bind(&a, &Counter::Sub)(3), 7);
    EXPECT_EQ(Delegate<int(int)>::Bind(&a, &Counter::Add).Target(), &a);
    EXPECT_FALSE(Delegate<int(int)>());
}

TEST_F(QuietTest, SignalRunsASnapshotAndContainsFailures) {
    Signal<int> signal;
    std::vector<std::string> seen;
    // Declared ahead of the first handler, which captures it by reference; the real id arrives
    // only when the second handler is added.
    int second = 0;
    signal.Add([&](int v) {
        seen.push_back("first " + std::to_string(v));
        signal.Remove(second);                              // still runs this time
        signal.Add([&](int) { seen.push_back("added"); });  // runs next time
    });
    second = signal.Add([&](int) { seen.push_back("second"); });
    signal.Add([](int) { throw std::runtime_error("handler failed"); });
    signal.Add([&](int) { seen.push_back("last"); });
    signal.Invoke(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"first 1", "second", "last"}));
    EXPECT_EQ(log.Count(LogType::Error, "handler failed"), 1);
    seen.clear();
    // The second handler is gone and the one added in round one now runs last. This round adds
    // another, which would first run in a third.
    signal.Invoke(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"first 2", "last", "added"}));
}

TEST(DisposableTest, ActionRunsOnFirstDisposeOnly) {
    int runs = 0;
    auto d = MakeDisposable([&] { ++runs; });
    d->Dispose();
    d->Dispose();
    EXPECT_EQ(runs, 1);
}

TEST_F(QuietTest, LogReachesFileAndSinksAndSurvivesMisbehavingSinks) {
    // The process id keeps test processes running side by side from writing to the same file.
    auto path =
        std::filesystem::temp_directory_path() / ("bvb-log-" + std::to_string(::getpid()) + ".txt");
    std::filesystem::remove(path);
    Debug::SetLogFile(path.string());
    int nested = Debug::AddSink([](const LogEntry& e) {
        if (e.message == "ping") Debug::Log("pong from a sink");  // would deadlock unguarded
    });
    // Stays registered through four log calls, so the file check below also proves that a throwing
    // sink stops none of them.
    int throwing = Debug::AddSink([](const LogEntry&) { throw std::runtime_error("sink"); });
    Debug::Log("ping");
    Debug::LogWarning("careful");
    Debug::LogError("broken");
    Debug::LogException(std::make_exception_ptr(std::logic_error("thrown")));
    // Sinks sit in shared state and would otherwise still receive messages from later tests.
    Debug::RemoveSink(nested);
    Debug::RemoveSink(throwing);
    Debug::SetLogFile("");

    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(),
              "[Info] ping\n[Info] pong from a sink\n[Warning] careful\n[Error] broken\n"
              "[Error] thrown\n");
    std::filesystem::remove(path);
    EXPECT_EQ(log.Messages(LogType::Error), (std::vector<std::string>{"broken", "thrown"}));
    EXPECT_EQ(log.Count(LogType::Log), 1);  // what a sink logs reaches no sink
    EXPECT_EQ(ExceptionText(nullptr), "(no exception)");
}
