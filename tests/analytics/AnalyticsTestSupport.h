/*
 * Lets a test log events through the real pipeline and compare what comes out at the far end.
 * Tests log through PipelineTest::Log, and the events that pass the intercepts end up in a
 * RecordingReporter's list. Storage and reporter answer at once by default; setting `deferred` or
 * `hold` queues their answers until CompleteAll or Release. The pipeline and the counter cache are
 * static and outlive a fixture, so they are cleared both before and after each test.
 */
#pragma once
// Helpers for the analytics tests: a clean pipeline and container per test, a reporter that
// records what it receives, an in-memory local storage that can hold its answers back (to keep
// events in flight), and an intercept driven by a function.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analytics/EventReporterAbstract.h"
#include "analytics/ILogEventIntercept.h"
#include "analytics/Intercepts/EventCounterIntercept.h"
#include "analytics/LogEventReporter.h"
#include "common/IocContainer.h"
#include "common/LocalStorage.h"
#include "common/Logging.h"
#include "platform/Clock.h"
#include "platform/Runtime.h"
#include "platform/Task.h"
#include "support/TestSupport.h"

namespace AnalyticsTest {

using Tessik::App::LogEvents::EventMap;
using Tessik::App::LogEvents::ParameterSet;
using Tessik::App::LogEvents::StringMap;

// One event as the reporter received it. Equality covers name and parameters, so whole event lists
// can be compared at once.
struct Delivered {
    std::string name;
    StringMap parameters;
    friend bool operator==(const Delivered&, const Delivered&) = default;
};

/// Records every event it is given. `hold` keeps deliveries pending until Release().
class RecordingReporter : public Tessik::App::LogEvents::EventReporterAbstract {
public:
    explicit RecordingReporter(std::string name) : name_(std::move(name)) {}

    std::string Name() const override { return name_; }

    std::vector<Delivered> events;
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : events) names.push_back(e.name);
        return names;
    }
    int afterInitializeCalls = 0;
    bool hold = false;
    std::function<void(const std::string&)> onDeliver;

    void Release() {
        // The list is detached first because completing a delivery can make the pipeline send the
        // next event, which is then held in the emptied list. Such an event needs another Release.
        auto waiting = std::move(held_);
        held_.clear();
        for (auto& source : waiting) source.TrySetResult();
    }

protected:
    void AfterInitialize(const std::vector<std::string>&, const StringMap&,
                         const StringMap&) override {
        ++afterInitializeCalls;
    }
    Engine::Task<void> LogEventInternal(std::string name, StringMap parameters) override {
        events.push_back({name, std::move(parameters)});
        // Called after the event is recorded, so the callback already finds it in events. The name
        // was copied into the record and is still intact here.
        if (onDeliver) onDeliver(name);
        if (!hold) return {};
        Engine::TaskCompletionSource<void> source;
        // Keeps a copy of the source and returns the task of the local one, which relies on copies
        // sharing one state.
        held_.push_back(source);
        return source.GetTask();
    }

private:
    std::string name_;
    std::vector<Engine::TaskCompletionSource<void>> held_;
};

/// An intercept whose Execute is a function.
class FunctionIntercept : public Tessik::App::LogEvents::ILogEventIntercept {
public:
    using Body = std::function<Engine::Task<EventMap>(std::string, ParameterSet)>;
    FunctionIntercept(std::string name, int order, Body body)
        : name_(std::move(name)), order_(order), body_(std::move(body)) {}

    std::string Name() const override { return name_; }
    int Order() const override { return order_; }
    Engine::Task<EventMap> Execute(std::string eventName, ParameterSet parameters) override {
        return body_(std::move(eventName), std::move(parameters));
    }

private:
    std::string name_;
    int order_;
    Body body_;
};

/// Keeps objects as JSON text in memory. With `deferred`, reads and writes complete only when
/// CompleteAll() is called, so several events can be in flight at once.
class MemoryStorage : public Tessik::Common::ILocalStorage {
public:
    std::map<std::string, std::string> objects;
    bool deferred = false;
    int saves = 0;
    int writes = 0;
    std::vector<std::string> errors;

    /// Completes every held read and write, in the order they were issued.
    void CompleteAll() {
        // Loops because finished work can queue more: a completed read may lead to a write, which
        // in turn leads to a save. Each round takes the current queue and leaves new work for the
        // next one.
        while (!pending_.empty()) {
            auto work = std::move(pending_);
            pending_.clear();
            for (auto& f : work) f();
        }
    }

    // Numbers are not kept: the int, long and float setters drop their value and the getters
    // return the given default.
    Engine::Task<void> SetInt(const std::string&, int) override { return {}; }
    Engine::Task<int> GetInt(const std::string&, int d) override {
        return Engine::Task<int>::FromResult(d);
    }
    Engine::Task<void> SetLong(const std::string&, std::int64_t) override { return {}; }
    Engine::Task<std::int64_t> GetLong(const std::string&, std::int64_t d) override {
        return Engine::Task<std::int64_t>::FromResult(d);
    }
    Engine::Task<void> SetFloat(const std::string&, float) override { return {}; }
    Engine::Task<float> GetFloat(const std::string&, float d) override {
        return Engine::Task<float>::FromResult(d);
    }
    // Strings share the map and the write count with JSON objects, and are held back in the same
    // way. GetString, however, answers at once even when `deferred` is set.
    Engine::Task<void> SetString(const std::string& key, const std::string& value) override {
        return SetObjectJson(key, value);
    }
    Engine::Task<std::string> GetString(const std::string& key, const std::string& d) override {
        auto it = objects.find(key);
        return Engine::Task<std::string>::FromResult(it == objects.end() ? d : it->second);
    }
    Engine::Task<void> Save() override {
        return Later([this] { ++saves; });
    }
    Engine::Task<void> SetObjectJson(const std::string& key, std::string text) override {
        // The count and the map change when the work runs, so a held write is invisible until
        // CompleteAll.
        return Later([this, key, text = std::move(text)] {
            ++writes;
            objects[key] = text;
        });
    }
    Engine::Task<std::optional<std::string>> GetObjectJson(const std::string& key) override {
        // Evaluated when the read completes, so a deferred read sees the writes queued before it.
        // A missing key gives no value, which differs from stored empty text.
        auto read = [this, key]() -> std::optional<std::string> {
            auto it = objects.find(key);
            if (it == objects.end()) return std::nullopt;
            return it->second;
        };
        if (!deferred) return Engine::Task<std::optional<std::string>>::FromResult(read());
        Engine::TaskCompletionSource<std::optional<std::string>> source;
        pending_.push_back([source, read]() mutable { source.TrySetResult(read()); });
        return source.GetTask();
    }
    void ReportObjectError(const std::string& key, const std::string&,
                           const std::string& message) override {
        errors.push_back(key + ": " + message);
    }

private:
    Engine::Task<void> Later(std::function<void()> work) {
        if (!deferred) {
            work();
            return {};
        }
        Engine::TaskCompletionSource<void> source;
        pending_.push_back([source, work = std::move(work)]() mutable {
            // The change is made before the task completes, so code waiting on the task finds it
            // in place.
            work();
            source.TrySetResult();
        });
        return source.GetTask();
    }

    std::vector<std::function<void()>> pending_;
};

/// Quiet log, a manual clock, a fresh pipeline, a container with the engine logger and an
/// in-memory storage, and no cached counters.
class PipelineTest : public TestSupport::QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        using namespace Tessik::Common;
        Tessik::App::LogEvents::LogEventReporter::ResetForTesting();
        Tessik::App::LogEvents::Intercepts::EventCounterIntercept::ForgetCachedCounters();
        IocContainer::SetContainer(std::make_shared<DiContainerAdapter>());
        IocContainer::Build();
        IocContainer::Register<ILogger, EngineLogger>(std::nullopt, LifeStyle::Transient);
        // The container gets the fixture's own storage object, so a test can seed `objects` before
        // logging and inspect it afterwards.
        IocContainer::RegisterInstance<ILocalStorage>(storage);
    }
    void TearDown() override {
        Tessik::App::LogEvents::LogEventReporter::ResetForTesting();
        Tessik::App::LogEvents::Intercepts::EventCounterIntercept::ForgetCachedCounters();
        Tessik::Common::IocContainer::SetContainer(nullptr);
        QuietLogTest::TearDown();
    }

    /// Logs and requires the event to have been fully processed.
    void Log(const std::string& name, ParameterSet parameters = nullptr) {
        auto task = Tessik::App::LogEvents::LogEventReporter::LogEvent(name, std::move(parameters));
        // A failed ASSERT leaves this helper but not the calling test. Tests that hold deliveries
        // or storage back call LogEvent directly, since their tasks are still pending here.
        ASSERT_TRUE(task.IsCompleted()) << name;
        task.Result();
    }

    // GoogleTest builds a new fixture object for each test, so runtime, clock and storage start
    // fresh and exist before SetUp runs.
    Engine::Runtime rt{std::make_shared<Engine::ManualClock>()};
    std::shared_ptr<MemoryStorage> storage = std::make_shared<MemoryStorage>();
};

}  // namespace AnalyticsTest
