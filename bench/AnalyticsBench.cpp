// Events per second through the analytics pipeline as the cloud client configures it: the asset
// intercept (ten balances), the A/B group intercept (three groups), the event counter intercept
// (counters written through an in-memory storage on every counted event), and two reporters with
// common parameters and rename maps. The "allocs_per_event" counter is the heap allocations of
// one LogEvent, derived events and deliveries included.
//
// Information lines are filtered out by the loggers' level, as they are in a release build.
//
// BM_AnalyticsLogEventCloudReporter attaches the game's own cloud reporter in place of the null
// "Cloud" one, as the cloud client adds it (no rename maps, its device parameters), writing its
// waiting list to a scratch folder once per 64 events, as the tick would. "full:0" logs 4 000
// events into a fresh list (the goal's case: a device that uploads); "full:1" logs into a list
// held at its 10 000-record limit (a device long offline), where every write also drops the
// oldest records and the file is compacted every 10 000 events.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analytics/Assets/AssetEventIntercept.h"
#include "analytics/EventReporterAbstract.h"
#include "analytics/Intercepts/AbGroupEventIntercept.h"
#include "analytics/Intercepts/EventCounterIntercept.h"
#include "analytics/LogEventReporter.h"
#include "cloud/VarnelLogEventReporter.h"
#include "common/IocContainer.h"
#include "common/LocalStorage.h"
#include "common/Logging.h"
#include "common/MemoryLocalStorage.h"
#include "platform/Application.h"
#include "platform/Debug.h"
#include "support/AllocationCounter.h"
#include "support/Goals.h"

namespace {

using namespace Tessik::App;
namespace Common = Tessik::Common;
using LogEvents::LogEventReporter;
using LogEvents::StringMap;

using MemoryStorage = Tessik::Common::MemoryLocalStorage;

// Ten balances held in memory, from asset_0 with 0 to asset_9 with 9000. The list is built once
// here, so a lookup costs the intercept no storage or network work.
class TenAssets final : public Assets::EventIntercepts::IAssetAccessor {
public:
    TenAssets() {
        for (int i = 0; i < 10; ++i) assets_.push_back({"asset_" + std::to_string(i), i * 1000});
    }
    Engine::Task<std::vector<Assets::Asset>> GetAssets() override {
        return Engine::Task<std::vector<Assets::Asset>>::FromResult(assets_);
    }

private:
    std::vector<Assets::Asset> assets_;
};

// The end of the pipeline: it does no I/O and only counts what arrives, so the measured time is
// that of the pipeline in front of it.
class NullReporter final : public LogEvents::EventReporterAbstract {
public:
    explicit NullReporter(std::string name) : name_(std::move(name)) {}
    std::string Name() const override { return name_; }
    // Grows for the whole life of the object and is never set back, so it is only a per-event
    // figure when the fixture is new for each run.
    long long delivered = 0;

protected:
    // DoNotOptimize marks the name and the parameter count as used, so the compiler cannot drop
    // the work that produced them. Both arguments come by value, so the cost of handing them over
    // is part of each delivery.
    Engine::Task<void> LogEventInternal(std::string name, StringMap parameters) override {
        benchmark::DoNotOptimize(name.data());
        benchmark::DoNotOptimize(parameters.size());
        ++delivered;
        return {};
    }

private:
    std::string name_;
};

// Fills one A/B group field by field. The event list is taken by value so that the temporaries
// passed by the fixture can be moved in.
LogEvents::Intercepts::AbGroupEvent Group(const char* name, const char* value,
                                          std::vector<std::string> events) {
    LogEvents::Intercepts::AbGroupEvent group;
    group.Name = name;
    group.Value = value;
    group.EventNames = std::move(events);
    return group;
}

struct PipelineFixture {
    /// `realCloud`: the cloud client's reporter stands where the null "Cloud" one would.
    explicit PipelineFixture(bool realCloud = false) {
        using namespace Common;
        Engine::Debug::SetStderrEnabled(false);
        LogEventReporter::ResetForTesting();
        LogEvents::Intercepts::EventCounterIntercept::ForgetCachedCounters();
        IocContainer::SetContainer(std::make_shared<DiContainerAdapter>());
        IocContainer::Build();
        IocContainer::Register<ILogger, EngineLogger>(std::nullopt, LifeStyle::Transient);
        IocContainer::RegisterInstance<ILocalStorage>(std::make_shared<MemoryStorage>());

        LogEventReporter::Initialize()->Logger()->SetEnableLogLevel(LogLevel::Warning);
        for (int i = 0; i < 5; ++i) {
            LogEventReporter::AddCommonEventParameter("common_" + std::to_string(i),
                                                      "value_" + std::to_string(i));
        }
        LogEventReporter::AddIntercept(
            std::make_shared<LogEvents::Intercepts::AbGroupEventIntercept>(
                std::vector{Group("price", "B", {"level_"}), Group("ui", "A", {"ad_show"}),
                            Group("tutorial", "off", {"never"})}));
        LogEventReporter::AddIntercept(
            std::make_shared<LogEvents::Intercepts::EventCounterIntercept>(
                std::vector<LogEvents::Intercepts::EventCounterConfiguration>{
                    {"level_start", {1, 5, 10, 50, 100}}, {"ad_", {1, 10, 100, 1000}}}));
        LogEventReporter::AddIntercept(
            std::make_shared<Assets::EventIntercepts::AssetEventIntercept>(
                std::make_shared<TenAssets>(), "assets"));

        if (realCloud) {
            varnel = Cloud::VarnelLogEventReporter::Create(nullptr);
            varnel->Logger()->SetEnableLogLevel(Common::LogLevel::Warning);
            LogEventReporter::AddEventReporter(varnel);
        }
        for (auto* reporter : {&cloud, &attribution}) {
            *reporter =
                std::make_shared<NullReporter>(reporter == &cloud ? "Cloud" : "Attribution");
            if (realCloud && reporter == &cloud) continue;
            LogEventReporter::AddEventReporter(
                *reporter, {}, StringMap{{"level_", "lv"}, {"ad_show", "rv"}, {"round_", "r"}},
                StringMap{{"common_0", "c0"}, {"score", "s"}, {"level_", "lv"}});
            (*reporter)->Logger()->SetEnableLogLevel(Common::LogLevel::Warning);
            (*reporter)->AddCommonEventParameter("reporter", (*reporter)->Name());
        }
        for (const auto& intercept : LogEventReporter::Current()->Intercepts()) {
            if (auto* base = dynamic_cast<Common::TessikBase*>(intercept.get())) {
                base->Logger()->SetEnableLogLevel(Common::LogLevel::Warning);
            }
        }
    }
    ~PipelineFixture() {
        LogEventReporter::ResetForTesting();
        LogEvents::Intercepts::EventCounterIntercept::ForgetCachedCounters();
        Common::IocContainer::SetContainer(nullptr);
        Engine::Debug::SetStderrEnabled(true);
    }

    std::shared_ptr<NullReporter> cloud;
    std::shared_ptr<NullReporter> attribution;
    std::shared_ptr<Cloud::VarnelLogEventReporter> varnel;
};

// A mix of the game's events: counted and A/B-duplicated ones, and plain ones.
const char* const kEventNames[] = {"level_start", "round_end", "ad_show",  "coin_get",
                                   "round_start", "level_end", "ad_click", "popup_open"};

// Logs event number `i` of the mix, with the parameters of a level event.
void LogMixEvent(long long i) {
    auto parameters = LogEvents::MakeParameters(
        {{"level", "12"}, {"score", "4500"}, {"balls", "18"}, {"mode", "normal"}});
    auto task = LogEventReporter::LogEvent(kEventNames[i % 8], std::move(parameters));
    benchmark::DoNotOptimize(task.IsCompleted());
}

void SetAllocsPerEvent(benchmark::State& state, long long allocations, long long events) {
    state.counters["allocs_per_event"] =
        benchmark::Counter(events ? static_cast<double>(allocations) / events : 0);
}

void BM_AnalyticsLogEvent(benchmark::State& state) {
    PipelineFixture f;
    long long events = 0;
    const long long start = BenchSupport::AllocationCount();
    for (auto _ : state) {
        LogMixEvent(events++);
    }
    SetAllocsPerEvent(state, BenchSupport::AllocationCount() - start, events);
    state.counters["deliveries_per_event"] = benchmark::Counter(
        events ? static_cast<double>(f.cloud->delivered + f.attribution->delivered) / events : 0);
    state.SetItemsProcessed(events);
}
BENCHMARK(BM_AnalyticsLogEvent);

// The pipeline alone: no intercepts, two reporters.
void BM_AnalyticsLogEventReportersOnly(benchmark::State& state) {
    PipelineFixture f;
    LogEventReporter::ResetForTesting();
    LogEventReporter::Initialize()->Logger()->SetEnableLogLevel(Common::LogLevel::Warning);
    LogEventReporter::AddEventReporter(f.cloud);
    LogEventReporter::AddEventReporter(f.attribution);
    long long events = 0;
    const long long start = BenchSupport::AllocationCount();
    for (auto _ : state) {
        LogMixEvent(events++);
    }
    SetAllocsPerEvent(state, BenchSupport::AllocationCount() - start, events);
    state.SetItemsProcessed(events);
}
BENCHMARK(BM_AnalyticsLogEventReportersOnly);

// The full pipeline with the real cloud reporter, the figure its goal is set for.
void BM_AnalyticsLogEventCloudReporter(benchmark::State& state) {
    constexpr double kGoalEventsPerSecond = 200000;
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / "bvb-bench-cloud-reporter";
    fs::remove_all(folder);
    const fs::path previousData = Engine::Application::persistentDataPath();
    Engine::Application::SetPersistentDataPath(folder);
    {
        PipelineFixture f(true);
        auto& reporter = f.varnel;
        const bool full = state.range(0) == 1;
        if (full) {
            const auto limit = Cloud::VarnelLogEventReporter::StoreLimits().maxRecords;
            for (std::size_t i = 0; i < limit; ++i)
                LogEventReporter::LogEvent("fill", LogEvents::MakeParameters({{"i", "1"}}))
                    .Forget();
            reporter->FlushWaitingList();
        }
        long long events = 0;
        const long long start = BenchSupport::AllocationCount();
        const auto began = std::chrono::steady_clock::now();
        for (auto _ : state) {
            LogMixEvent(events);
            if (++events % 64 == 0) reporter->FlushWaitingList();
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        SetAllocsPerEvent(state, BenchSupport::AllocationCount() - start, events);
        if (!full && seconds > 0) {
            // The goal's figure is the median over the repetitions.
            static std::vector<double> rates;
            rates.push_back(static_cast<double>(events) / seconds / 1000);
            std::vector<double> sorted = rates;
            std::sort(sorted.begin(), sorted.end());
            const double median = sorted[sorted.size() / 2];
            BenchSupport::ReportGoal("analytics: LogEvent with the cloud reporter (median)", median,
                                     "k/s", ">= 200 k events/s", median >= 200);
        }
        if (!full) state.counters["goal_items_per_second"] = kGoalEventsPerSecond;
        state.SetLabel(full ? "list full" : "within limits; goal: >= 200k events/s/core");
        state.SetItemsProcessed(events);
    }
    Engine::Application::SetPersistentDataPath(previousData);
    fs::remove_all(folder);
}
BENCHMARK(BM_AnalyticsLogEventCloudReporter)
    ->ArgName("full")
    ->Arg(0)
    ->Iterations(4000)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_AnalyticsLogEventCloudReporter)->ArgName("full")->Arg(1);

}  // namespace
