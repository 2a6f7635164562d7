// The cost of one frame with 1 000 running tweens: half float tweens, half transform moves, all
// looping forever so that the count stays steady.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/Debug.h"
#include "platform/GameObject.h"
#include "platform/Runtime.h"
#include "platform/Transform.h"
#include "platform/Tween.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

void BM_TweenFrame(benchmark::State& state) {
    Engine::Debug::SetStderrEnabled(false);
    Engine::Runtime rt(std::make_shared<Engine::ManualClock>());
    const auto count = static_cast<int>(state.range(0));
    // Sized once and never grown, because the tweens below keep raw pointers to its elements. With
    // 1000 tweens it holds 500 floats.
    std::vector<float> values(static_cast<size_t>(count / 2));
    std::vector<std::shared_ptr<Engine::GameObject>> objects;
    for (size_t i = 0; i < values.size(); ++i) {
        float* v = &values[i];
        // Durations run from 0.5 s to 0.999 s for 500 tweens, so their loop ends spread over many
        // frames.
        Engine::Tween::To([v] { return *v; }, [v](float x) { *v = x; }, 1.0f,
                          0.5f + 0.001f * static_cast<float>(i))
            ->SetEase(Engine::Ease::OutQuad)
            ->SetLoops(-1, Engine::LoopType::Yoyo);
    }
    for (int i = count / 2; i < count; ++i) {
        auto go = Engine::GameObject::Create("moved");
        Engine::Tween::LocalMove(go->transform(), {1, 2, 3}, 0.75f)
            ->SetLoops(-1, Engine::LoopType::Restart);
        // Holds a shared reference to each moved object for the whole run.
        objects.push_back(go);
    }
    // The first frame after creating the tweens stays outside the measurement.
    rt.Step(kFrame);
    for (auto _ : state) rt.Step(kFrame);
    // One item is one tween advanced by one frame.
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TweenFrame)->Arg(1000);

// The bonus level's shape: flights of a few tweeners in sequences (move, scale, a callback),
// each restarting forever, so that many sequence children render every frame.
void BM_TweenSequenceFrame(benchmark::State& state) {
    Engine::Debug::SetStderrEnabled(false);
    Engine::Runtime rt(std::make_shared<Engine::ManualClock>());
    const auto count = static_cast<int>(state.range(0));
    std::vector<std::shared_ptr<Engine::GameObject>> objects;
    int calls = 0;
    for (int i = 0; i < count; ++i) {
        auto go = Engine::GameObject::Create("bill");
        auto& tf = go->transform();
        auto seq = Engine::Sequence::Create();
        seq->Append(Engine::Tween::Move(tf, {1, 2, 0}, 0.4f + 0.001f * static_cast<float>(i)))
            ->Join(Engine::Tween::Scale(tf, 1.5f, 0.2f)->SetEase(Engine::Ease::OutBack))
            ->Append(Engine::Tween::Scale(tf, 1.0f, 0.2f))
            ->AppendCallback([&calls] { ++calls; })
            ->SetLoops(-1, Engine::LoopType::Restart);
        objects.push_back(go);
    }
    rt.Step(kFrame);
    for (auto _ : state) rt.Step(kFrame);
    state.SetItemsProcessed(state.iterations() * count);
    benchmark::DoNotOptimize(calls);
}
BENCHMARK(BM_TweenSequenceFrame)->Arg(300);

}  // namespace
