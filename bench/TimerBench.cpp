// The cost of one frame of a timer channel: 1 000 interval timers (and 100 for scale) ticked by
// a Runtime on a manual clock, next to the same frame with no timers at all.

#include <benchmark/benchmark.h>

#include <memory>

#include "framework/Timers/TimerManager.h"
#include "platform/Debug.h"
#include "platform/Runtime.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

void BM_FrameWithoutTimers(benchmark::State& state) {
    Engine::Debug::SetStderrEnabled(false);
    Engine::Runtime rt(std::make_shared<Engine::ManualClock>());
    for (auto _ : state) rt.Step(kFrame);
}
BENCHMARK(BM_FrameWithoutTimers);

void BM_TimerTick(benchmark::State& state) {
    Engine::Debug::SetStderrEnabled(false);
    Engine::Runtime rt(std::make_shared<Engine::ManualClock>());
    OFramework::Timers::TimerManager timers;
    long long fired = 0;
    const auto count = static_cast<int>(state.range(0));
    // Spread periods so that a few timers fire in most frames, as in a real game.
    for (int i = 0; i < count; ++i)
        timers.Interval(0.5f + 0.001f * static_cast<float>(i), [&fired](int n) { fired += n; });
    rt.Step(kFrame);  // every timer's first firing
    for (auto _ : state) rt.Step(kFrame);
    benchmark::DoNotOptimize(fired);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_TimerTick)->Arg(100)->Arg(1000);

}  // namespace
