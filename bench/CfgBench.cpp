// What reading a loaded table costs: GetCfg of a cached table (one map lookup by class name), a
// key lookup, and a GlobalCfg accessor as play code calls it every frame. The "allocs_per_call"
// counter is the heap allocations per call; all three should be zero.

#include <benchmark/benchmark.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/GameCfgs.h"
#include "framework/Orrin.h"
#include "platform/Application.h"
#include "platform/Debug.h"
#include "platform/Resources.h"
#include "support/AllocationCounter.h"

namespace {

using OFramework::Orrin;
namespace fs = std::filesystem;

/// A temporary asset root with a few tables and a started framework.
struct CfgFixture {
    // The order matters: the files are written first, then the asset path is set and old caches
    // dropped, and only then does the framework start and read them.
    CfgFixture() {
        Engine::Debug::SetStderrEnabled(false);
        oldAssets = Engine::Application::assetsPath();
        // The process id keeps two benchmark processes running at once out of each other's folder.
        root = fs::temp_directory_path() / ("cfg-bench-" + std::to_string(::getpid()));
        Write("Orrin/Settings/OrrinSettings",
              R"({"otherManagers": ["OFramework.Cfg.CfgManager"],
                  "resManager": "OFramework.Res.AAResManager"})");
        Write("Orrin/Settings/CfgSettings", R"({"cfgAssetsLoadPath": "Orrin/Cfgs"})");
        std::string items = R"({"_entryList": [)";
        // Writes 64 entries, ids 3001 to 3064, with a comma before each one but the first.
        for (int id = 3001; id < 3065; ++id)
            items += (id > 3001 ? "," : "") + std::string(R"({"_id": )") + std::to_string(id) + "}";
        Write("Orrin/Cfgs/ItemCfg", items + "]}");
        Write("Orrin/Cfgs/GlobalCfg", R"({"_entryList": [
            {"_id": "level_row", "_intValue": 10}, {"_id": "gird_width", "_intValue": 100},
            {"_id": "fire_count", "_intValue": 20}, {"_id": "ball_speed", "_floatValue": 30}]})");
        Engine::Application::SetAssetsPath(root);
        Engine::Resources::ClearCache();
        Orrin::Reset();
        // The settings above name the managers as text, so their classes are registered before
        // Initialize needs them.
        OFramework::Cfg::RegisterConfigManagers();
        Orrin::Initialize();
        // Load once, outside the measurement.
        Orrin::GetCfg<Game::Cfg::ItemCfg>();
        Game::Cfg::GlobalCfg::Instance();
    }
    // The framework is reset before its files go away. The error_code form of remove_all reports a
    // failed delete without throwing, which matters in a destructor.
    ~CfgFixture() {
        Orrin::Reset();
        Engine::Application::SetAssetsPath(oldAssets);
        Engine::Resources::ClearCache();
        std::error_code ec;
        fs::remove_all(root, ec);
        Engine::Debug::SetStderrEnabled(true);
    }
    // Takes a path without its extension, relative to root, and creates the missing folders. The
    // temporary stream closes at the end of its statement, so the file is complete when Write
    // returns.
    void Write(const std::string& path, const std::string& json) {
        fs::path file = root / (path + ".json");
        fs::create_directories(file.parent_path());
        std::ofstream(file) << json;
    }

    fs::path oldAssets;
    fs::path root;
};

// Runs one callable in the timed loop and reports allocations per call. Each run builds its own
// fixture.
template <class F>
void Measure(benchmark::State& state, F&& call) {
    CfgFixture fixture;
    long long calls = 0;
    // Taken after the fixture has loaded both tables, so loading is not counted.
    long long start = BenchSupport::AllocationCount();
    for (auto _ : state) {
        call();
        ++calls;
    }
    long long allocations = BenchSupport::AllocationCount() - start;
    state.counters["allocs_per_call"] = benchmark::Counter(
        calls ? static_cast<double>(allocations) / static_cast<double>(calls) : 0);
    state.SetItemsProcessed(calls);
}

// The baseline for BM_GetEntryByKey, which makes the same GetCfg call before its lookup.
void BM_GetCfgCached(benchmark::State& state) {
    Measure(state, [] { benchmark::DoNotOptimize(Orrin::GetCfg<Game::Cfg::ItemCfg>()); });
}
BENCHMARK(BM_GetCfgCached);

void BM_GetEntryByKey(benchmark::State& state) {
    Measure(state, [] {
        // 3040 lies within the ids 3001 to 3064 written by the fixture, so this measures a key
        // that is found.
        benchmark::DoNotOptimize(Orrin::GetCfg<Game::Cfg::ItemCfg>()->GetEntryByKey(3040));
    });
}
BENCHMARK(BM_GetEntryByKey);

// Instance() was already called in the fixture, so the first access to the table falls outside the
// loop.
void BM_GlobalCfgAccessor(benchmark::State& state) {
    Measure(state, [] { benchmark::DoNotOptimize(Game::Cfg::GlobalCfg::FireCount()); });
}
BENCHMARK(BM_GlobalCfgAccessor);

}  // namespace
