// Saving a persisted record of a few hundred items with encryption: a changed record (a real
// atomic write) and an unchanged one (the identical-content check, no disk write).
//
// The level save a kill makes: the level record of the fullest shipped layout, encrypted as
// shipped, saved unchanged and after one brick lost a hit point. "main_us" is what the main
// thread spends per save, "allocs/save" its heap allocations; the disk write is the background
// writer's.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/Data/DataBase.h"
#include "framework/Data/DataFields.h"
#include "framework/Data/DataSettings.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Runtime.h"
#include "play/BVB/BVBSystem.h"
#include "play/Level/GameLevel.h"
#include "support/AllocationCounter.h"
#include "support/Goals.h"

namespace {

namespace fs = std::filesystem;
using OFramework::DataBase;
using OFramework::DataFields;

// Fields gives each member its name in the record; the calls chain, one pair of brackets per
// field.
struct BenchItem {
    int id = 0;
    int count = 0;
    void Fields(DataFields& f) { f("id", id)("count", count); }
};

// A record of fixed size: 300 items with ids 3000 to 3299 and counts from 0 to 3887 in steps of
// 13, plus the numbers 0 to 99.
class BenchData : public DataBase {
public:
    static constexpr std::string_view TypeName = "Bench.BenchData";
    BenchData() : DataBase(TypeName) {
        for (int i = 0; i < 300; ++i) items.push_back({3000 + i, i * 13});
        for (int i = 0; i < 100; ++i) graphs.push_back(i);
    }
    std::vector<BenchItem> items;
    std::vector<int> graphs;
    int level = 1;
    bool isMute = false;
    // A new member has to be added here as well to be part of the record.
    void Fields(DataFields& f) override {
        f("items", items)("graphs", graphs)("level", level)("isMute", isMute);
    }
};

/// A private save folder and fixed settings for the benchmark's lifetime.
class BenchFolder {
public:
    // Sets the process-wide save path and settings, so a benchmark declares its folder before its
    // data. The data is then destroyed first, while the path is still valid.
    BenchFolder()
        : _dir(fs::temp_directory_path() / ("bvb-data-bench-" + std::to_string(::getpid()))) {
        Engine::Application::SetPersistentDataPath(_dir);
        auto settings = std::make_shared<OFramework::DataSettings>();
        settings->aesCryptKey = "0123456789abcdef";
        DataBase::SetSettings(settings);
    }
    // Settings and path are cleared before the folder is deleted, so nothing still points to it.
    ~BenchFolder() {
        DataBase::SetSettings(nullptr);
        Engine::Application::SetPersistentDataPath({});
        std::error_code ec;
        fs::remove_all(_dir, ec);
    }

private:
    fs::path _dir;
};

void BM_SaveChanged(benchmark::State& state) {
    BenchFolder folder;
    BenchData data;
    for (auto _ : state) {
        // One changed number per pass is enough to make the content differ from the last save,
        // which forces a write.
        ++data.level;
        benchmark::DoNotOptimize(data.Save());
    }
    // Taken after the loop, so building this extra string is not timed.
    state.counters["bytes"] = static_cast<double>(data.CreateSaveString().size());
}
BENCHMARK(BM_SaveChanged)->Unit(benchmark::kMicrosecond);

void BM_SaveIdentical(benchmark::State& state) {
    BenchFolder folder;
    BenchData data;
    // This untimed save puts the content on disk, so that even the first timed one finds it
    // unchanged.
    data.Save();
    for (auto _ : state) benchmark::DoNotOptimize(data.Save());
}
BENCHMARK(BM_SaveIdentical)->Unit(benchmark::kMicrosecond);

// Builds the save string without calling Save, for comparison with the two benchmarks above.
void BM_CreateSaveString(benchmark::State& state) {
    BenchFolder folder;
    BenchData data;
    for (auto _ : state) benchmark::DoNotOptimize(data.CreateSaveString());
}
BENCHMARK(BM_CreateSaveString)->Unit(benchmark::kMicrosecond);

/// A level like the fullest shipped one: 47 blocks over a 7 x 10 grid, triggers among them.
Game::BVB::GameLevel FullestLevel() {
    Game::BVB::GameLevel level;
    for (int i = 0; i < 47; ++i) {
        Game::BVB::BlockData b;
        b.positions = {{1 + i % 7, 1 + i / 7}};
        if (i % 9 == 4) {
            b.blockType = Game::BVB::BlockType::Trigger;
            b.triggerType = static_cast<Game::BVB::TriggerType>(1 + i % 4);
        } else {
            b.maxHp = 10 + i;
        }
        level.level.push_back(b);
    }
    Game::BVB::GameLevel::InitializeGameLevel(level);
    level.cfgId = 29;
    return level;
}

template <class Change>
void MeasureLevelSave(benchmark::State& state, Change change, const char* goal, double limitUs) {
    BenchFolder folder;
    // The kill's save, as the game makes it: through the play system, with the engine running
    // (one Runtime at a time: the play benchmarks' one when it exists).
    std::unique_ptr<Engine::Runtime> runtime;
    if (!Engine::Runtime::TryCurrent())
        runtime = std::make_unique<Engine::Runtime>(std::make_shared<Engine::ManualClock>());
    Game::BVB::BVBSystem system;
    Game::BVB::GameLevel level = FullestLevel();
    system.SaveGameLevel(level);
    DataBase::WaitForPendingWrites(std::chrono::seconds(10));
    double mainSeconds = 0;
    const long long before = BenchSupport::AllocationCount();
    for (auto _ : state) {
        change(level);
        const auto t0 = std::chrono::steady_clock::now();
        system.SaveGameLevel(level);
        mainSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const double n = static_cast<double>(state.iterations());
    const double allocs = static_cast<double>(BenchSupport::AllocationCount() - before) / n;
    DataBase::WaitForPendingWrites(std::chrono::seconds(10));
    state.counters["main_us"] = mainSeconds / n * 1e6;
    state.counters["allocs/save"] = allocs;
    BenchSupport::ReportGoal(
        goal, mainSeconds / n * 1e6, "us",
        limitUs > 0 ? "<= " + std::to_string(static_cast<int>(limitUs)) + " us" : "no work",
        limitUs > 0 ? mainSeconds / n * 1e6 <= limitUs : allocs == 0);
}

void BM_LevelSaveChanged(benchmark::State& state) {
    int hp = 0;
    MeasureLevelSave(
        state, [&hp](Game::BVB::GameLevel& level) { level.blocks[0].hp = ++hp % 1000; },
        "a kill: level save, changed (main thread)", 20);
}
BENCHMARK(BM_LevelSaveChanged)->Unit(benchmark::kMicrosecond);

void BM_LevelSaveUnchanged(benchmark::State& state) {
    MeasureLevelSave(
        state, [](Game::BVB::GameLevel&) {}, "a kill: level save, unchanged (main thread)", 0);
}
BENCHMARK(BM_LevelSaveUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace
