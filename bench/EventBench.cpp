// The cost of one synchronous publication on the event bus, the way game code publishes.

#include <benchmark/benchmark.h>

#include "framework/Event/EventManager.h"

using OFramework::Event::EventArguments;
using OFramework::Event::EventManager;

namespace {

constexpr int kListeners = 10;

void BM_PublishEvent_TenListeners(benchmark::State& state) {
    EventManager events;
    int calls = 0;
    for (int k = 0; k < kListeners; ++k) {
        events.RegisterEvent("OnBlockDead", [&calls](const EventArguments&) { ++calls; });
    }
    for (auto _ : state) events.PublishEvent("OnBlockDead");
    benchmark::DoNotOptimize(calls);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PublishEvent_TenListeners);

// "OnItemUpdate" carries (item id, amount before, amount after); each listener reads one.
void BM_PublishEvent_TenListenersWithArguments(benchmark::State& state) {
    EventManager events;
    long long sum = 0;
    for (int k = 0; k < kListeners; ++k) {
        events.RegisterEvent("OnItemUpdate",
                             [&sum](const EventArguments& e) { sum += e.Get<int>(2); });
    }
    for (auto _ : state) events.PublishEvent("OnItemUpdate", {3001, 10, 20});
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PublishEvent_TenListenersWithArguments);

}  // namespace
