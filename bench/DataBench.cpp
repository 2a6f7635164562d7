// Saving a persisted record of a few hundred items with encryption: a changed record (a real
// atomic write) and an unchanged one (the identical-content check, no disk write).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/Data/DataBase.h"
#include "framework/Data/DataFields.h"
#include "framework/Data/DataSettings.h"
#include "platform/Application.h"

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

}  // namespace
