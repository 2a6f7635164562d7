// The cost of building one instance of a compiled template: 20 objects carrying 10 components
// with numbers, vectors, strings and references to other objects of the instance; and, for
// comparison, the one-time cost of compiling that template from its JSON.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/ComponentRegistry.h"
#include "platform/Debug.h"
#include "platform/GameObject.h"
#include "platform/Runtime.h"
#include "platform/Template.h"

namespace {

class BenchMover : public Engine::Component {
public:
    // The keys bound here are the ones BenchTemplate writes under "fields", so a key renamed on
    // one side must be renamed on the other.
    static void Reflect(Engine::TypeBuilder<BenchMover>& t) {
        t.Field("_speed", &BenchMover::_speed)
            .Field("_direction", &BenchMover::_direction)
            .Field("_target", &BenchMover::_target);
    }
    float _speed = 0;
    Engine::Vector2 _direction;
    Engine::Ref<Engine::GameObject> _target;
};

class BenchLabel : public Engine::Component {
public:
    static void Reflect(Engine::TypeBuilder<BenchLabel>& t) {
        t.Field("_text", &BenchLabel::_text)
            .Field("_color", &BenchLabel::_color)
            .Field("_mover", &BenchLabel::_mover);
    }
    std::string _text;
    Engine::Color _color;
    // Refers to a component, while BenchMover::_target refers to a game object, so the template
    // carries both kinds of reference.
    Engine::Ref<BenchMover> _mover;
};

// 20 objects: a root, four groups of three leaves and three more; 10 components in all.
std::string BenchTemplate() {
    // The root's target path goes through the group because every group names its leaves L0, L1
    // and L2.
    std::string json = R"({"name": "Root", "components": [
        {"type": "Bench.Mover", "fields": {"_speed": 3.5, "_direction": [0, 1],
                                           "_target": {"ref": "G0/L0"}}}], "children": [)";
    int components = 1;
    // Objects add up as 1 root + 4 groups + 12 leaves + 3 extras = 20.
    for (int g = 0; g < 4; ++g) {
        json += (g ? "," : "") + std::string(R"({"name": "G)") + std::to_string(g) +
                R"(", "transform": {"position": [1, 2, 0]}, "children": [)";
        for (int l = 0; l < 3; ++l) {
            json += (l ? "," : "") + std::string(R"({"name": "L)") + std::to_string(l) + "\"";
            // Leaves 0 and 2 of each group get a component, a mover and a label in turn. The count
            // goes from 1 to 9 over the four groups, and E0's label below makes 10.
            if (components < 10 && l % 2 == 0) {
                ++components;
                json += l == 0 ? R"(, "components": [{"type": "Bench.Mover", "fields": {
                                    "_speed": 1, "_target": {"ref": ""}}}])"
                               : R"(, "components": [{"type": "Bench.Label", "fields": {
                                    "_text": "x10", "_color": [1, 1, 1, 0.7],
                                    "_mover": {"ref": ""}}}])";
            }
            json += "}";
        }
        json += "]}";
    }
    json +=
        R"(, {"name": "E0", "components": [{"type": "Bench.Label", "fields": {"_text": "a"}}]})";
    json += R"(, {"name": "E1"}, {"name": "E2"}]})";
    return json;
}

// Both types are registered before parsing because the JSON names them by these strings. A failed
// parse is logged and comes back as null, which callers must check.
std::shared_ptr<Engine::Prefab> CompileBenchTemplate() {
    Engine::ComponentRegistry::Register<BenchMover>("Bench.Mover");
    Engine::ComponentRegistry::Register<BenchLabel>("Bench.Label");
    std::string error;
    auto prefab = Engine::Prefab::Parse(BenchTemplate(), "Bench/Template", error);
    if (!prefab) Engine::Debug::LogError(error);
    return prefab;
}

void BM_TemplateInstantiate(benchmark::State& state) {
    Engine::Debug::SetStderrEnabled(false);
    Engine::Runtime rt(std::make_shared<Engine::ManualClock>());
    auto prefab = CompileBenchTemplate();
    size_t components = 0;
    if (prefab)
        for (const auto& o : prefab->tree().objects) components += o.components.size();
    // Guards the figures against edits to the template. The null test comes first because
    // objectCount() is called through the pointer.
    if (!prefab || prefab->objectCount() != 20 || components != 10) {
        state.SkipWithError("the benchmark template is not 20 objects with 10 components");
        return;
    }
    std::vector<std::shared_ptr<Engine::GameObject>> made;
    // Room for a full batch up front keeps vector growth out of the timed loop.
    made.reserve(64);
    for (auto _ : state) {
        made.push_back(prefab->Instantiate());
        // Instances are destroyed in batches of 64 with the clock paused, so neither the teardown
        // nor the frame step is measured. With 150 iterations this runs twice, and the last 22 are
        // released when the vector goes out of scope.
        if (made.size() == 64) {
            state.PauseTiming();
            for (auto& go : made) Engine::Destroy(go);
            made.clear();
            rt.Step(1.0 / 60.0);
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TemplateInstantiate)->Unit(benchmark::kMicrosecond);

void BM_TemplateCompile(benchmark::State& state) {
    Engine::Debug::SetStderrEnabled(false);
    // Called for its registrations; the prefab it returns is dropped.
    CompileBenchTemplate();
    // Built once outside the loop, so only parsing is timed and not the string assembly.
    const std::string text = BenchTemplate();
    for (auto _ : state) {
        std::string error;
        auto prefab = Engine::Prefab::Parse(text, "Bench/Template", error);
        benchmark::DoNotOptimize(prefab);
    }
}
BENCHMARK(BM_TemplateCompile)->Unit(benchmark::kMicrosecond);

}  // namespace
