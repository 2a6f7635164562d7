// libFuzzer target for templates: the input is the text of a template file, compiled as a
// prefab and as a scene, then instantiated under a running engine for two frames. Companion
// assets (a nested template, an atlas with its PNG, a text asset) sit in a scratch assets folder
// so nested templates, references and asset references are all reachable. A load may fail; it
// must fail cleanly: one error, no crash, nothing half built left active.

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/Assets.h"
#include "platform/ComponentRegistry.h"
#include "platform/Debug.h"
#include "platform/GameObject.h"
#include "platform/Resources.h"
#include "platform/Runtime.h"
#include "platform/SceneManager.h"
#include "platform/Sprite.h"
#include "platform/Template.h"
#include "platform/TextAsset.h"

namespace {

namespace fs = std::filesystem;

enum class Kind { A = 0, B = 1, C = 7 };

class FuzzLabel : public Engine::Component {
public:
    static void Reflect(Engine::TypeBuilder<FuzzLabel>& t) {
        t.Field("text", &FuzzLabel::text).Field("color", &FuzzLabel::color);
    }
    std::string text;
    Engine::Color color;
};

class FuzzProbe : public Engine::Component {
public:
    static void Reflect(Engine::TypeBuilder<FuzzProbe>& t) {
        t.Field("i", &FuzzProbe::i)
            .Field("u8", &FuzzProbe::u8)
            .Field("i64", &FuzzProbe::i64)
            .Field("f", &FuzzProbe::f)
            .Field("b", &FuzzProbe::b)
            .Field("s", &FuzzProbe::s)
            .Field("v2", &FuzzProbe::v2)
            .Field("v3", &FuzzProbe::v3)
            .Field("rect", &FuzzProbe::rect)
            .Field("kind", &FuzzProbe::kind, Engine::EnumNames{{"A", 0}, {"B", 1}, {"C", 7}})
            .Field("kinds", &FuzzProbe::kinds)
            .Field("grid", &FuzzProbe::grid)
            .Field("target", &FuzzProbe::target)
            .Field("label", &FuzzProbe::label)
            .Field("labels", &FuzzProbe::labels)
            .Field("any", &FuzzProbe::any)
            .Field("sprite", &FuzzProbe::sprite)
            .Field("prefab", &FuzzProbe::prefab)
            .Field("text", &FuzzProbe::textAsset);
    }
    int i = 0;
    unsigned char u8 = 0;
    long long i64 = 0;
    float f = 0;
    bool b = false;
    std::string s;
    Engine::Vector2 v2;
    Engine::Vector3 v3;
    Engine::Rect rect;
    Kind kind = Kind::A;
    std::vector<Kind> kinds;
    std::vector<std::vector<int>> grid;
    Engine::Ref<Engine::GameObject> target;
    Engine::Ref<FuzzLabel> label;
    std::vector<Engine::Ref<FuzzLabel>> labels;
    Engine::Ref<Engine::Component> any;
    std::shared_ptr<Engine::Sprite> sprite;
    std::shared_ptr<Engine::Prefab> prefab;
    std::shared_ptr<Engine::TextAsset> textAsset;

protected:
    // Touch what was wired, as game code would.
    void Awake() override {
        if (auto l = label.Get()) s += l->text;
        for (auto& r : labels)
            if (auto l = r.Get()) s += l->text;
        if (auto t = target.Get()) t->SetActive(t->activeSelf());
        if (sprite) f += sprite->rect().width;
    }
};

void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

void Setup() {
    Engine::Debug::SetStderrEnabled(false);
    fs::path root = fs::temp_directory_path() / ("bvb-fuzz-template-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::path assets = root / "assets";
    Write(assets / "Fuzz/Other.prefab.json",
          R"({"name": "Other", "components": [{"type": "Fuzz.Label", "fields": {"text": "o"}}],
              "children": [{"name": "Kid", "components": [{"type": "Fuzz.Probe",
                  "fields": {"label": {"ref": ""}}}]}]})");
    Write(assets / "Fuzz/Input.prefab.json", R"({"name": "Input"})");
    Write(assets / "Fuzz/Text.json", R"({"k": [1, 2]})");
    Write(
        assets / "Fuzz/Atlas.atlas.json",
        R"({"sprites": [{"name": "a", "rect": [0, 0, 2, 2]}, {"name": "b", "rect": [2, 2, 2, 2]}]})");
    if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 4, 4, 32, SDL_PIXELFORMAT_RGBA32)) {
        IMG_SavePNG(s, (assets / "Fuzz/Atlas.png").c_str());
        SDL_FreeSurface(s);
    }
    Engine::Application::SetAssetsPath(assets);
    Engine::Application::SetGeneratedAssetsPath(root / "none");
    Engine::Resources::ClearCache();
    Engine::ComponentRegistry::Register<FuzzLabel>("Fuzz.Label");
    Engine::ComponentRegistry::Register<FuzzProbe>("Fuzz.Probe");
    Engine::Templates::SetLayerName(8, "Block");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    static const bool ready = (Setup(), true);
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);
    Engine::Runtime rt(std::make_shared<Engine::ManualClock>());
    {
        std::string error;
        auto prefab = Engine::Prefab::Parse(text, "Fuzz/Case", error);
        if (!prefab && error.empty()) std::abort();  // a failure must say why
        if (prefab) {
            auto first = prefab->Instantiate();
            auto second = prefab->Instantiate(first ? &first->transform() : nullptr);
            rt.Step(0.02);
            if (first) Engine::Destroy(first);
            rt.Step(0.02);
        }
        auto scene = Engine::SceneAsset::Parse(text, "Fuzz/Scene", error);
        if (scene) {
            scene->Build(true);
            rt.Step(0.02);
        }
    }
    // Nested templates and assets loaded meanwhile are cached; start every case afresh.
    Engine::Assets::UnloadAll();
    return 0;
}
