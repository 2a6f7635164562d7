// What taking an object from the pool and giving it back costs, and how many heap allocations a
// Get/Return pair makes once the pool has reached its size (the "allocs_per_pair" counter).
//
// Every heap allocation of the benchmark executable is counted here (the replacement operator
// new below); engine frames run between batches are left out of the count.

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "framework/Res/GameObjectPool.h"
#include "platform/Clock.h"
#include "platform/Component.h"
#include "platform/Debug.h"
#include "platform/GameObject.h"
#include "platform/Runtime.h"
#include "support/AllocationCounter.h"

namespace {

using OFramework::Res::GameObjectPool;

class BenchBall : public Engine::Component {
public:
    static constexpr std::string_view TypeName = "Bench.BenchBall";
};

constexpr int kPoolSize = 64;
constexpr int kFrameEvery = 256;  // a frame runs about this often in play as well

struct PoolFixture {
    PoolFixture() {
        Engine::Debug::SetStderrEnabled(false);
        GameObjectPool::ResetForTests();
        pool = GameObjectPool::Instance();
    }
    ~PoolFixture() {
        pool.reset();
        Engine::Debug::SetStderrEnabled(true);
    }
    /// Runs a frame outside the timing and the allocation count.
    void Frame(benchmark::State& state, long long& excluded) {
        state.PauseTiming();
        long long before = BenchSupport::AllocationCount();
        rt.Step(1.0 / 60.0);
        excluded += BenchSupport::AllocationCount() - before;
        state.ResumeTiming();
    }

    Engine::Runtime rt{std::make_shared<Engine::ManualClock>()};
    std::shared_ptr<GameObjectPool> pool;
};

void Report(benchmark::State& state, long long allocations, long long pairs) {
    state.counters["allocs_per_pair"] = benchmark::Counter(
        pairs ? static_cast<double>(allocations) / static_cast<double>(pairs) : 0);
    state.SetItemsProcessed(pairs);
}

void BM_PoolNamedGetReturn(benchmark::State& state) {
    PoolFixture f;
    const GameObjectPool::Constructor make = [] { return Engine::GameObject::Create("shot"); };
    f.pool->PreCreate("Shots", make, kPoolSize);
    f.rt.Step(1.0 / 60.0);
    long long excluded = 0;
    long long pairs = 0;
    long long start = BenchSupport::AllocationCount();
    for (auto _ : state) {
        auto go = f.pool->Get("Shots", make);
        f.pool->Return("Shots", go);
        if (++pairs % kFrameEvery == 0) f.Frame(state, excluded);
    }
    Report(state, BenchSupport::AllocationCount() - start - excluded, pairs);
}
BENCHMARK(BM_PoolNamedGetReturn);

void BM_PoolTypedGetReturn(benchmark::State& state) {
    PoolFixture f;
    const GameObjectPool::TypedConstructor<BenchBall> make = [] {
        return Engine::GameObject::Create("ball")->AddComponent<BenchBall>();
    };
    f.pool->PreCreate<BenchBall>(make, kPoolSize);
    // Let every ball start once, as balls in play have.
    for (int i = 0; i < kPoolSize; ++i) f.pool->Return<BenchBall>(f.pool->Get<BenchBall>(make));
    std::vector<std::shared_ptr<BenchBall>> all;
    for (int i = 0; i < kPoolSize; ++i) all.push_back(f.pool->Get<BenchBall>(make));
    f.rt.Step(1.0 / 60.0);
    for (auto& b : all) f.pool->Return<BenchBall>(b);
    all.clear();
    f.rt.Step(1.0 / 60.0);

    long long excluded = 0;
    long long pairs = 0;
    long long start = BenchSupport::AllocationCount();
    for (auto _ : state) {
        auto ball = f.pool->Get<BenchBall>(make);
        f.pool->Return<BenchBall>(ball);
        if (++pairs % kFrameEvery == 0) f.Frame(state, excluded);
    }
    Report(state, BenchSupport::AllocationCount() - start - excluded, pairs);
}
BENCHMARK(BM_PoolTypedGetReturn);

// A volley: take 32 balls, then give them all back.
void BM_PoolTypedVolley(benchmark::State& state) {
    constexpr int kVolley = 32;
    PoolFixture f;
    const GameObjectPool::TypedConstructor<BenchBall> make = [] {
        return Engine::GameObject::Create("ball")->AddComponent<BenchBall>();
    };
    std::vector<std::shared_ptr<BenchBall>> out;
    out.reserve(kVolley);
    for (int i = 0; i < kVolley; ++i) out.push_back(f.pool->Get<BenchBall>(make));
    f.rt.Step(1.0 / 60.0);
    for (auto& b : out) f.pool->Return<BenchBall>(b);
    out.clear();
    f.rt.Step(1.0 / 60.0);

    long long excluded = 0;
    long long pairs = 0;
    long long start = BenchSupport::AllocationCount();
    for (auto _ : state) {
        for (int i = 0; i < kVolley; ++i) out.push_back(f.pool->Get<BenchBall>(make));
        for (auto& b : out) f.pool->Return<BenchBall>(b);
        out.clear();
        pairs += kVolley;
        f.Frame(state, excluded);
    }
    Report(state, BenchSupport::AllocationCount() - start - excluded, pairs);
}
BENCHMARK(BM_PoolTypedVolley);

// The engine part of a typed pair alone: moving an object with one component under an inactive
// parent and back to the scene root, as Return and Get do. What this allocates is the engine's.
void BM_EngineReparentWithComponent(benchmark::State& state) {
    PoolFixture f;
    auto parked = Engine::GameObject::Create("parked");
    parked->SetActive(false);
    auto ball = Engine::GameObject::Create("ball")->AddComponent<BenchBall>();
    f.rt.Step(1.0 / 60.0);
    long long excluded = 0;
    long long pairs = 0;
    long long start = BenchSupport::AllocationCount();
    for (auto _ : state) {
        ball->transform().SetParent(&parked->transform(), false);
        ball->transform().SetParent(nullptr);
        if (++pairs % kFrameEvery == 0) f.Frame(state, excluded);
    }
    Report(state, BenchSupport::AllocationCount() - start - excluded, pairs);
}
BENCHMARK(BM_EngineReparentWithComponent);

}  // namespace
