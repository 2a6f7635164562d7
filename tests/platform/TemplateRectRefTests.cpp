// Template fields that hold a UI rectangle: resolved from the referenced object's "rect".

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/Assets.h"
#include "platform/ComponentRegistry.h"
#include "platform/EngineComponents.h"
#include "platform/GameObject.h"
#include "platform/Resources.h"
#include "platform/Runtime.h"
#include "platform/SceneManager.h"
#include "platform/Template.h"
#include "platform/UI/RectTransform.h"
#include "support/TestSupport.h"

using namespace Engine;
namespace fs = std::filesystem;

namespace {

// Offers one field for each way a component here can hold a rectangle: a Ref, an owning
// shared_ptr, a list of Refs, and a setter. The loader has to turn a "ref" path into a
// RectTransform for all four.
class RectHolder : public Component {
public:
    static void Reflect(TypeBuilder<RectHolder>& t) {
        t.Field("knob", &RectHolder::knob)
            .Field("self", &RectHolder::self)
            .Field("list", &RectHolder::list)
            .Property<Ref<RectTransform>>("viaSetter",
                                          [](RectHolder& h, Ref<RectTransform> r) { h.set = r; });
    }

    Ref<RectTransform> knob;
    std::shared_ptr<RectTransform> self;
    std::vector<Ref<RectTransform>> list;
    // Has no field name of its own; it is filled through the "viaSetter" property, which shows
    // that a reference is resolved before the setter lambda receives it.
    Ref<RectTransform> set;

    // Written during Awake, because a look at the field after Instantiate could not tell whether
    // the wiring came before or after Awake.
    bool knobWiredInAwake = false;
    Vector2 knobSizeInAwake;

protected:
    void Awake() override {
        if (auto k = knob.Get()) {
            knobWiredInAwake = true;
            knobSizeInAwake = k->sizeDelta();
        }
    }
};

class TemplateRectRefTest : public TestSupport::TempAssetsTest {
protected:
    // Both registrations have to come before a test loads a template, since "rect" and
    // "Tests.RectHolder" are looked up by name during loading.
    void SetUp() override {
        TempAssetsTest::SetUp();
        RegisterEngineComponents();  // the "rect" object key
        ComponentRegistry::Register<RectHolder>("Tests.RectHolder");
    }

    // Looks a rectangle up without going through the template code, so it can serve as the
    // expected value. The empty path means the root itself. Null comes back both for a missing
    // object and for an object without a rectangle, so tests that compare against it also check
    // for null.
    static std::shared_ptr<RectTransform> RectAt(GameObject& root, std::string_view path) {
        Transform* t = path.empty() ? &root.transform() : root.transform().Find(path);
        return t ? RectTransform::Find(t->gameObject()) : nullptr;
    }

    Runtime rt{std::make_shared<ManualClock>()};
};

}  // namespace

TEST_F(TemplateRectRefTest, FieldsTakeTheRectanglesOfTheRootAndOfChildren) {
    WriteTemplate("Switch", R"({"rect": {"sizeDelta": [80, 40]},
        "components": [{"type": "Tests.RectHolder", "fields": {
            "knob": {"ref": "Track/Knob"},
            "self": {"ref": ""},
            "list": [{"ref": "Track"}, null, {"ref": "Track/Knob"}],
            "viaSetter": {"ref": "Track"}
        }}],
        "children": [{"name": "Track", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1]},
            "children": [{"name": "Knob", "rect": {"sizeDelta": [30, 30]}}]}]})");
    auto go = Assets::Instantiate("Switch");
    ASSERT_NE(go, nullptr);
    auto h = go->GetComponent<RectHolder>();
    auto knob = RectAt(*go, "Track/Knob");
    auto track = RectAt(*go, "Track");
    // Without these two checks a failed lookup would let the comparisons below pass as null equal
    // to null.
    ASSERT_NE(knob, nullptr);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(h->knob.Get(), knob);
    EXPECT_EQ(h->self, RectAt(*go, ""));
    // A null item keeps its place in the list: three entries are written, index 1 stays empty and
    // "Track/Knob" is still at index 2.
    ASSERT_EQ(h->list.size(), 3u);
    EXPECT_EQ(h->list[0].Get(), track);
    EXPECT_FALSE(h->list[1]);
    EXPECT_EQ(h->list[2].Get(), knob);
    EXPECT_EQ(h->set.Get(), track);
    // Wired, with the template's rectangle values, before Awake.
    EXPECT_TRUE(h->knobWiredInAwake);
    EXPECT_EQ(h->knobSizeInAwake, Vector2(30, 30));
    EXPECT_EQ(h->self->sizeDelta(), Vector2(80, 40));
    // Each object has exactly one rectangle: the reference adds none.
    EXPECT_EQ(
        go->transform().Find("Track/Knob")->gameObject().GetComponents<RectTransform>().size(), 1u);

    // A second instance refers to its own rectangles.
    auto other = Assets::Instantiate("Switch");
    ASSERT_NE(other, nullptr);
    // Paths are resolved per instance, not once per template, so the second holder must point at
    // its own Knob and differ from the first one's.
    EXPECT_EQ(other->GetComponent<RectHolder>()->knob.Get(), RectAt(*other, "Track/Knob"));
    EXPECT_NE(other->GetComponent<RectHolder>()->knob.Get(), knob);

    // A destroyed rectangle reads as null through the field.
    Destroy(go->transform().Find("Track/Knob")->gameObject().shared_from_this());
    // The destruction is given one step to take effect before the field is read.
    rt.Step(0.02);
    EXPECT_FALSE(h->knob);
}

// An object that exists but has no rectangle is a legal target and gives null without an error.
// That differs from a path that finds no object, which fails the load.
TEST_F(TemplateRectRefTest, AnObjectWithoutARectangleReadsAsNull) {
    WriteTemplate("Mixed", R"({"components": [{"type": "Tests.RectHolder", "fields": {
            "knob": {"ref": "Plain"}, "self": {"ref": ""}, "list": [{"ref": "Plain/Ui"}]}}],
        "children": [{"name": "Plain", "children": [{"name": "Ui", "rect": {}}]}]})");
    auto go = Assets::Instantiate("Mixed");
    ASSERT_NE(go, nullptr);
    auto h = go->GetComponent<RectHolder>();
    EXPECT_FALSE(h->knob);
    EXPECT_EQ(h->self, nullptr);
    ASSERT_EQ(h->list.size(), 1u);
    EXPECT_EQ(h->list[0].Get(), RectAt(*go, "Plain/Ui"));
    EXPECT_NE(h->list[0].Get(), nullptr);
    // No rectangle is made up for the plain objects.
    EXPECT_EQ(RectAt(*go, ""), nullptr);
    EXPECT_EQ(RectAt(*go, "Plain"), nullptr);
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

// A path inside a nested template starts at that template's own root, so "Knob" in Parts/Toggle
// means a different object in each copy. The outer template reaches into a copy by the name it
// gave it: "Row/Sound/Knob", where "Sound" replaces the template's default name.
TEST_F(TemplateRectRefTest, NestedTemplatesKeepTheirOwnRectanglesAndCanBeReachedInto) {
    WriteTemplate("Parts/Toggle", R"({"rect": {"sizeDelta": [80, 40]},
        "components": [{"type": "Tests.RectHolder", "fields": {"knob": {"ref": "Knob"}}}],
        "children": [{"name": "Knob", "rect": {"sizeDelta": [30, 30]}}]})");
    WriteTemplate("Panel", R"({"rect": {},
        "components": [{"type": "Tests.RectHolder", "fields": {
            "knob": {"ref": "Row/Sound/Knob"}, "self": {"ref": "Row/Music"}}}],
        "children": [{"name": "Row", "children": [
            {"prefab": "Parts/Toggle", "name": "Sound"},
            {"prefab": "Parts/Toggle", "name": "Music"}]}]})");
    auto go = Assets::Instantiate("Panel");
    ASSERT_NE(go, nullptr);
    auto outer = go->GetComponent<RectHolder>();
    auto& sound = go->transform().Find("Row/Sound")->gameObject();
    auto& music = go->transform().Find("Row/Music")->gameObject();
    EXPECT_EQ(outer->knob.Get(), RectAt(*go, "Row/Sound/Knob"));
    EXPECT_EQ(outer->self, RectTransform::Find(music));
    EXPECT_EQ(sound.GetComponent<RectHolder>()->knob.Get(), RectAt(sound, "Knob"));
    EXPECT_EQ(music.GetComponent<RectHolder>()->knob.Get(), RectAt(music, "Knob"));
    EXPECT_NE(RectAt(sound, "Knob"), RectAt(music, "Knob"));
}

// In a scene the path begins with the name of a root, so "Canvas/Knob" leaves Holder's tree
// altogether. Holder is also listed before Canvas, so the reference can be resolved only once both
// roots exist.
TEST_F(TemplateRectRefTest, SceneFilesResolveRectanglesAcrossRoots) {
    std::string error;
    auto scene = SceneAsset::Parse(R"({"roots": [
        {"name": "Holder", "components": [{"type": "Tests.RectHolder",
            "fields": {"knob": {"ref": "Canvas/Knob"}}}]},
        {"name": "Canvas", "rect": {}, "children": [{"name": "Knob", "rect": {}}]}]})",
                                   "Scenes/Test", error);
    ASSERT_NE(scene, nullptr) << error;
    std::vector<std::shared_ptr<GameObject>> roots;
    ASSERT_TRUE(scene->Build(true, &roots));
    ASSERT_EQ(roots.size(), 2u);
    // RectAt starts below the root it is given, hence "Knob" here and not "Canvas/Knob".
    EXPECT_EQ(roots[0]->GetComponent<RectHolder>()->knob.Get(), RectAt(*roots[1], "Knob"));
}

// Each value is spliced as raw JSON into the "knob" field of one fixed template that does have a
// child called Knob with a rectangle, so the value itself is what makes the load fail.
TEST_F(TemplateRectRefTest, BadRectangleReferencesFailTheLoadNamingTheField) {
    struct Case {
        const char* value;
        const char* message;
    };
    const Case cases[] = {
        {R"({"ref": "Knobb"})", R"(field "knob": no object at "Knobb")"},
        {R"({"ref": "Knob/"})", R"(field "knob": bad reference path "Knob/")"},
        {R"({"ref": "Knob", "component": "Engine.UI.Image"})",
         R"(field "knob": a reference to a rectangle takes no "component")"},
        {R"("Knob")", R"(field "knob": expected a reference {"ref": "path"} or null)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Messages left from the previous case could satisfy the Contains checks below, and all
        // cases share the template name "Bad", so log and loaded assets are both reset.
        log.Clear();
        Assets::UnloadAll();
        WriteTemplate("Bad", std::string(R"({"name": "Root", "components": [{"type":
            "Tests.RectHolder", "fields": {"knob": )") +
                                 c.value + R"(}}], "children": [{"name": "Knob", "rect": {}}]})");
        EXPECT_EQ(Assets::Instantiate("Bad"), nullptr);
        EXPECT_TRUE(log.Contains(LogType::Error, c.message));
        EXPECT_TRUE(log.Contains(LogType::Error, R"(component "Tests.RectHolder")"));
    }
    // None of the failed loads may leave a partly built object in the scene.
    EXPECT_EQ(SceneManager::Instance().activeScene().rootCount(), 0);
}
