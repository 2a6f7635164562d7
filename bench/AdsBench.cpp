// One ad notification through the facade: a player raises "loaded" and "clicked"; the facade
// logs the analytics event (when ad analytics are on) and calls the game's callback, and the
// strategy handles the loaded notification after it. "allocs_per_notification" is the heap
// allocations of one notification: 0 with analytics off; with them on, only the event itself
// (its name, its parameter set and what the pipeline does with it).
//
// Debug lines are filtered out by the logger's level, as they are in a release build.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "ads/DefaultAdPlayingStrategy.h"
#include "ads/VarnelAdPlaying.h"
#include "analytics/EventReporterAbstract.h"
#include "analytics/LogEventReporter.h"
#include "cloud/Varnel.h"
#include "cloud/VarnelSettings.h"
#include "common/IocContainer.h"
#include "common/Logging.h"
#include "platform/Application.h"
#include "platform/Clock.h"
#include "platform/Debug.h"
#include "platform/Runtime.h"
#include "support/AllocationCounter.h"

namespace {

namespace Ads = Tessik::App::Ads;

class ReadyPlayer final : public Ads::IRewardedVideoPlayer {
public:
    // Requests and shows do nothing; the benchmark raises the notifications itself by invoking the
    // player's inherited events.
    void RequestRewardedVideo(const std::string&) override {}
    bool HasRewardedVideo(const std::string&) override { return true; }
    void ShowRewardedVideo(const std::string&, const std::string&) override {}
};

class StartedManager final : public Ads::IAdPlayerManager {
public:
    // The task is already complete and holds true, so initialization has nothing to wait for.
    Engine::Task<bool> Initialize() override { return Engine::Task<bool>::FromResult(true); }
};

class NullReporter final : public Tessik::App::LogEvents::EventReporterAbstract {
public:
    std::string Name() const override { return "null"; }

protected:
    Engine::Task<void> LogEventInternal(std::string name,
                                        Tessik::App::LogEvents::StringMap parameters) override {
        // DoNotOptimize makes the compiler treat both arguments as used, so the work of building
        // them stays in the measurement.
        benchmark::DoNotOptimize(name.data());
        benchmark::DoNotOptimize(parameters.size());
        return Engine::Task<void>::CompletedTask();
    }
};

void BM_AdNotification(benchmark::State& state) {
    // The argument is 0 or 1, from the registration at the end.
    const bool analytics = state.range(0) != 0;
    Engine::Debug::SetStderrEnabled(false);
    const auto dir = std::filesystem::temp_directory_path() / "bvb-ads-bench";
    Engine::Application::SetPersistentDataPath(dir);
    Engine::Runtime runtime(std::make_shared<Engine::ManualClock>());
    Tessik::App::Cloud::VarnelSettings::SetCurrent({});
    auto client = Tessik::App::Cloud::Varnel::Application();
    using Tessik::Common::IocContainer;
    auto quiet = std::make_shared<Tessik::Common::EngineLogger>();
    quiet->SetEnableLogLevel(Tessik::Common::LogLevel::Warning);
    IocContainer::RegisterInstance<Tessik::Common::ILogger>(quiet);
    auto player = std::make_shared<ReadyPlayer>();
    // The container and this function share one player, so events invoked on the local pointer
    // reach whatever subscribed through the container.
    IocContainer::RegisterInstance<Ads::IRewardedVideoPlayer>(player);
    IocContainer::RegisterInstance<Ads::IAdPlayerManager>(std::make_shared<StartedManager>());

    Ads::DefaultAdPlayingStrategyConfiguration config;
    // The unit id must match the one passed to Invoke below, otherwise the notifications would
    // name a unit the strategy was not configured with.
    config.AdUnits = {{Ads::AdType::Rewarded, "0123456789abcdef", 1, 100}};
    auto strategy = std::make_shared<Ads::DefaultAdPlayingStrategy>(config);
    Ads::VarnelAdPlayingExtensions::InitializeAdPlayerManager(*client, strategy);
    if (analytics) {
        // Names are set for loaded and clicked only; the shown event keeps the default of its
        // field.
        Ads::AdPlayingEventNames names;
        names.RewardedVideoLoadedEventName = "vnl_rv_load";
        names.RewardedVideoClickedEventName = "vnl_rv_click";
        Ads::VarnelAdPlayingExtensions::EnableAdPlayingEvent(*client, names);
        Tessik::App::LogEvents::LogEventReporter::AddEventReporter(
            std::make_shared<NullReporter>());
    }
    long long calls = 0;
    // The handler refers to a local counter, so it must not be invoked after this function
    // returns.
    Ads::VarnelAdPlayingCallbacks::OnRewardedVideoShown().Add(
        [&calls](const std::string&, const std::string&) { ++calls; });

    // Built once before counting starts, so the strings' own allocations stay out of the figure.
    const std::string unit = "0123456789abcdef";
    const std::string placement = "rv_level_money_show";
    const long long start = BenchSupport::AllocationCount();
    for (auto _ : state) {
        player->OnLoaded.Invoke(unit, placement);
        player->OnClicked.Invoke(unit, placement);
        player->OnShown.Invoke(unit, placement);
    }
    // Read before the counters below are filled, because inserting into that map allocates too.
    const long long allocations = BenchSupport::AllocationCount() - start;
    // Each iteration raises three notifications, so 6000 allocations over 1000 iterations give
    // 6000 / 3000 = 2. The figure is an average over the three kinds.
    state.counters["allocs_per_notification"] =
        static_cast<double>(allocations) / static_cast<double>(3 * state.iterations());
    // Only the shown handler increments this, so compare it with the iterations, not with the
    // three notifications of each.
    state.counters["game_calls"] = static_cast<double>(calls);
    state.SetItemsProcessed(3 * state.iterations());

    // The library may call this function several times while it settles on an iteration count, so
    // static state is reset for the next call. The local references are released before the
    // client's own reset.
    Ads::VarnelAdPlayingExtensions::ResetForTests();
    strategy.reset();
    client.reset();
    Tessik::App::Cloud::Varnel::ResetForTests();
    Tessik::App::Cloud::VarnelSettings::ResetForTests();
    std::filesystem::remove_all(dir);
}
// Runs twice, as analytics:0 and analytics:1.
BENCHMARK(BM_AdNotification)->Arg(0)->ArgName("analytics")->Arg(1);

}  // namespace
