/*
 * Follows JSON templates from text on disk to live objects: field values are converted and
 * checked, references and assets resolved, nested templates expanded, and then Awake and OnEnable
 * run in tree order. Small components registered by the fixture receive the data, and their
 * lifecycle methods write to a shared event list that the tests compare with the expected order.
 * Failing templates are judged by the logged error, a null result and an empty scene. The fixture
 * registers the component types before a template is loaded and resets the shared globals, so no
 * test depends on an earlier one.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/Assets.h"
#include "platform/Color.h"
#include "platform/ComponentRegistry.h"
#include "platform/Debug.h"
#include "platform/GameObject.h"
#include "platform/Resources.h"
#include "platform/Runtime.h"
#include "platform/SceneManager.h"
#include "platform/Sprite.h"
#include "platform/Template.h"
#include "platform/TextAsset.h"
#include "support/TestSupport.h"

using namespace Engine;
namespace fs = std::filesystem;

namespace {

// A global, because the components are created by the registry and a test has no chance to hand
// them a recorder. SetUp empties it for every test.
std::vector<std::string> g_events;

// The values leave a gap between 1 and 5, so a name has to be mapped to its listed number and not
// to its position.
enum class Shape { Square = 0, Circle = 1, Triangle = 5 };
// Has a one-byte underlying type, and gets its names from RegisterEnum in SetUp, unlike Shape,
// whose names are passed with the field.
enum class Speed : unsigned char { Slow = 1, Fast = 2 };

// The usual target of component references. Its text lets another component prove in Awake that
// the label had already been filled in.
class Label : public Component {
public:
    static void Reflect(TypeBuilder<Label>& t) {
        t.Field("text", &Label::text).Field("color", &Label::color);
    }
    std::string text;
    Color color;

protected:
    void Awake() override { g_events.push_back("Awake " + gameObject().name() + " Label"); }
    void OnEnable() override { g_events.push_back("OnEnable " + gameObject().name() + " Label"); }
};

/// A label that is also something else: found by its base type and by its own name.
class FancyLabel : public Label {
public:
    static void Reflect(TypeBuilder<FancyLabel>& t) {
        // Base<Label>() brings in the inherited fields, which is what lets a template set "text"
        // on a FancyLabel.
        t.Base<Label>().Field("sparkle", &FancyLabel::sparkle);
    }
    int sparkle = 0;
};

// Carries a field for each kind of value the tests put in a template: numbers, text, vectors,
// enums, nested lists, object and component references, and assets. A new kind of field needs a
// member here and a line in Reflect.
class Probe : public Component {
public:
    // The field names are the keys used in the JSON. "shapes" lists just two of the three names,
    // so "Triangle" is accepted by "shape" but is an error in "shapes". "speed" passes no names
    // and depends on the enum registered in SetUp. "doubled" has no member behind it: its setter
    // overwrites i.
    static void Reflect(TypeBuilder<Probe>& t) {
        t.Field("i", &Probe::i)
            .Field("i64", &Probe::i64)
            .Field("u8", &Probe::u8)
            .Field("f", &Probe::f)
            .Field("d", &Probe::d)
            .Field("b", &Probe::b)
            .Field("s", &Probe::s)
            .Field("v2", &Probe::v2)
            .Field("v3", &Probe::v3)
            .Field("rot", &Probe::rot)
            .Field("rect", &Probe::rect)
            .Field("color", &Probe::color)
            .Field("shape", &Probe::shape, EnumNames{{"Square", 0}, {"Circle", 1}, {"Triangle", 5}})
            .Field("shapes", &Probe::shapes, EnumNames{{"Square", 0}, {"Circle", 1}})
            .Field("speed", &Probe::speed)
            .Field("ints", &Probe::ints)
            .Field("grid", &Probe::grid)
            .Field("names", &Probe::names)
            .Field("target", &Probe::target)
            .Field("targetPtr", &Probe::targetPtr)
            .Field("label", &Probe::label)
            .Field("labelPtr", &Probe::labelPtr)
            .Field("anyComponent", &Probe::anyComponent)
            .Field("labels", &Probe::labels)
            .Field("objects", &Probe::objects)
            .Field("sprite", &Probe::sprite)
            .Field("sprites", &Probe::sprites)
            .Field("texture", &Probe::texture)
            .Field("prefab", &Probe::prefab)
            .Field("textAsset", &Probe::textAsset)
            .Field("anyAsset", &Probe::anyAsset)
            .Property<int>("doubled", [](Probe& p, int v) { p.i = v * 2; });
    }

    int i = 0;
    long long i64 = 0;
    unsigned char u8 = 0;
    float f = 0;
    double d = 0;
    bool b = false;
    std::string s;
    Vector2 v2;
    Vector3 v3;
    Quaternion rot;
    Rect rect;
    Color color;
    Shape shape = Shape::Square;
    std::vector<Shape> shapes;
    Speed speed = Speed::Slow;
    std::vector<int> ints;
    std::vector<std::vector<int>> grid;
    std::vector<std::string> names;
    // References come in two forms, Ref and shared_ptr, and the loader has to fill both from the
    // same {"ref": ...} syntax.
    Ref<GameObject> target;
    std::shared_ptr<GameObject> targetPtr;
    Ref<Label> label;
    std::shared_ptr<Label> labelPtr;
    // Typed as the base class, so the C++ type does not narrow the search; a template can name the
    // wanted type with "component".
    Ref<Component> anyComponent;
    std::vector<Ref<Label>> labels;
    std::vector<Ref<GameObject>> objects;
    std::shared_ptr<Sprite> sprite;
    std::vector<std::shared_ptr<Sprite>> sprites;
    std::shared_ptr<Texture2D> texture;
    std::shared_ptr<Prefab> prefab;
    std::shared_ptr<TextAsset> textAsset;
    // Typed as the base of the asset classes, so the kind of asset has to come from what the path
    // holds and not from the field.
    std::shared_ptr<Object> anyAsset;

    // What Awake saw of the wired references.
    std::string labelTextInAwake;
    bool targetAliveInAwake = false;

protected:
    // Copies what the references show at this moment. If wiring were still under way, the label's
    // text would be empty or the target unset, and the tests would see that later.
    void Awake() override {
        g_events.push_back("Awake " + gameObject().name() + " Probe");
        if (auto l = label.Get()) labelTextInAwake = l->text;
        targetAliveInAwake = static_cast<bool>(target);
    }
    void OnEnable() override { g_events.push_back("OnEnable " + gameObject().name() + " Probe"); }
};

// While this is true, constructing a Fragile throws. It is off during registration and loading and
// is raised just before the instantiation that should fail.
bool g_throwOnConstruct = false;

class Fragile : public Component {
public:
    Fragile() {
        if (g_throwOnConstruct) throw std::runtime_error("fragile construction failed");
    }

protected:
    void Awake() override { g_events.push_back("Awake " + gameObject().name() + " Fragile"); }
};

class TemplateTest : public TestSupport::TempAssetsTest {
protected:
    // Names are registered before a template mentions them, because an unknown component type
    // fails the load. Clearing the two globals keeps events or a raised flag from leaking in from
    // a test that stopped early.
    void SetUp() override {
        TempAssetsTest::SetUp();
        ComponentRegistry::Register<Label>("Tests.Label");
        ComponentRegistry::Register<FancyLabel>("Tests.FancyLabel");
        ComponentRegistry::Register<Probe>("Tests.Probe");
        ComponentRegistry::Register<Fragile>("Tests.Fragile");
        ComponentRegistry::RegisterEnum<Speed>({{"Slow", 1}, {"Fast", 2}});
        g_events.clear();
        g_throwOnConstruct = false;
    }

    /// A tiny PNG of one colour, written with SDL2_image.
    void WritePng(const std::string& path, int w, int h) {
        // Callers pass the asset path without an extension, the same form that templates use:
        // "Common/Sprites/coin" becomes assets/Common/Sprites/coin.png.
        fs::path p = base_ / "assets" / (path + ".png");
        fs::create_directories(p.parent_path());
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        // A fatal assertion in a helper returns from the helper alone; the calling test goes on
        // and is marked as failed.
        ASSERT_NE(s, nullptr);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 10, 20, 30, 255));
        ASSERT_EQ(IMG_SavePNG(s, p.c_str()), 0);
        SDL_FreeSurface(s);
    }

    // The usual check that a failed load or instantiation left no object behind in the active
    // scene.
    int RootCount() { return SceneManager::Instance().activeScene().rootCount(); }

    Runtime rt{std::make_shared<ManualClock>()};
};

}  // namespace

// ------------------------------------------------------------------ field values

TEST_F(TemplateTest, EveryPlainFieldKindIsWired) {
    // One template sets every field that needs no other object or asset. "shapes" mixes a name and
    // a number on purpose of coverage: "Circle" and 0 must give Circle and Square.
    WriteTemplate("Kinds", R"({
        "components": [{"type": "Tests.Probe", "fields": {
            "i": -7, "i64": 9000000000, "u8": 255, "f": 1.5, "d": 0.25, "b": true, "s": "hi",
            "v2": [1, 2], "v3": [1, 2, 3], "rot": [0, 0, 90], "rect": [1, 2, 3, 4],
            "color": [1, 0.5, 0], "shape": "Triangle", "shapes": ["Circle", 0], "speed": "Fast",
            "ints": [1, 2, 3], "grid": [[1], [2, 3]], "names": ["a", "b"]
        }}]
    })");
    auto go = Assets::Instantiate("Kinds");
    ASSERT_NE(go, nullptr);
    auto p = go->GetComponent<Probe>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->i, -7);
    // Nine billion does not fit in 32 bits, so a conversion that passed through int would show up
    // here.
    EXPECT_EQ(p->i64, 9000000000LL);
    EXPECT_EQ(p->u8, 255);
    EXPECT_FLOAT_EQ(p->f, 1.5f);
    EXPECT_DOUBLE_EQ(p->d, 0.25);
    EXPECT_TRUE(p->b);
    EXPECT_EQ(p->s, "hi");
    EXPECT_EQ(p->v2, Vector2(1, 2));
    EXPECT_EQ(p->v3, Vector3(1, 2, 3));
    // The three numbers are Euler angles in degrees that were turned into a quaternion and back,
    // hence the tolerance.
    EXPECT_NEAR(p->rot.eulerAngles().z, 90, 1e-3);
    EXPECT_EQ(p->rect, Rect(1, 2, 3, 4));
    // Three components were given, so alpha takes the value 1.
    EXPECT_EQ(p->color, Color(1, 0.5f, 0, 1));
    EXPECT_EQ(p->shape, Shape::Triangle);
    EXPECT_EQ(p->shapes, (std::vector<Shape>{Shape::Circle, Shape::Square}));
    EXPECT_EQ(p->speed, Speed::Fast);
    EXPECT_EQ(p->ints, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(p->grid, (std::vector<std::vector<int>>{{1}, {2, 3}}));
    EXPECT_EQ(p->names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(go->name(), "Kinds");  // the root is named after the template by default
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(TemplateTest, AlternativeSpellingsOfValues) {
    WriteTemplate("Spell", R"({"components": [{"type": "Tests.Probe", "fields": {
        "i": 3.0, "shape": 1, "speed": 2, "color": "#FF000080", "v3": [4, 5], "doubled": 21}}]})");
    // Covers the shorter or looser forms: 3.0 for an integer, numbers in place of enum names, a
    // hex colour, and two components for a Vector3.
    auto go = Assets::Instantiate("Spell");
    ASSERT_NE(go, nullptr);
    auto p = go->GetComponent<Probe>();
    // The integer field first receives 3, then the setter stores 21 * 2 = 42 over it. The other
    // order would leave 3.
    EXPECT_EQ(p->i, 42);  // "doubled" is a property applied after "i"
    EXPECT_EQ(p->shape, Shape::Circle);
    EXPECT_EQ(p->speed, Speed::Fast);
    // The last hex pair is alpha: 80 is 128, and 128 / 255 is about 0.502.
    EXPECT_NEAR(p->color.a, 128.0f / 255.0f, 1e-6);
    EXPECT_EQ(p->color.r, 1.0f);
    // The component left out of the array becomes 0.
    EXPECT_EQ(p->v3, Vector3(4, 5, 0));
}

// Each row puts one bad value into a Probe and names a piece of the expected message. The range
// rows follow from the member types: 3000000000 is above the int limit of 2147483647, -1 is below
// an unsigned char, and 1e300 is beyond float. List items are counted from zero, so "item 1" is
// the second one.
TEST_F(TemplateTest, BadFieldValuesFailTheLoadNamingPathObjectAndField) {
    struct Case {
        const char* field;
        const char* value;
        const char* reason;
    } cases[] = {
        {"i", "\"seven\"", "expected an integer"},
        {"i", "1.5", "expected an integer"},
        {"i", "3000000000", "out of range"},
        {"u8", "-1", "out of range"},
        {"f", "true", "expected a number"},
        {"f", "1e300", "out of range"},
        {"b", "1", "true or false"},
        {"s", "5", "expected a string"},
        {"v2", "[1]", "[x, y]"},
        {"v3", "[1, \"a\", 3]", "[x, y, z]"},
        {"color", "\"red\"", "colour"},
        {"color", "[1, 2]", "colour"},
        {"shape", "\"Hexagon\"", "unknown name \\\"Hexagon\\\""},
        {"shapes", "[0, \"Triangle\"]", "item 1"},
        {"ints", "5", "expected an array"},
        {"ints", "[1, \"x\"]", "item 1"},
        {"target", "\"Child\"", "expected a reference"},
        {"target", "{\"ref\": \"Nowhere\"}", "no object at \\\"Nowhere\\\""},
        {"target", "{\"ref\": \"Child\", \"component\": \"Tests.Label\"}", "takes no"},
        {"label", "{\"ref\": \"Child\"}", "no component of the field's type"},
        {"label", "{\"ref\": \"Labelled\", \"component\": \"Tests.Nope\"}",
         "unknown component type"},
        {"label", "{\"ref\": \"Labelled\", \"component\": \"Tests.Probe\"}", "has no component"},
        {"labels", "[{\"ref\": \"Labelled\"}, {\"ref\": \"Child\"}]", "item 1"},
        {"target", "{\"ref\": \"Child//X\"}", "bad reference path"},
        {"sprite", "{\"asset\": \"Missing/Sprite\"}", "Missing/Sprite"},
        {"sprite", "\"Common/coin\"", "expected an asset"},
        {"texture", "{\"asset\": \"Img\", \"sprite\": \"x\"}", "only sprite fields"},
        {"textAsset", "{\"asset\": \"Img\"}", "is not a TextAsset"},
        {"sprite", "{\"asset\": \"../outside\"}", "Invalid asset path"},
        {"nope", "1", "unknown field \\\"nope\\\""},
    };
    // Written once for all rows: UnloadAll drops loaded assets, not files. The texture and
    // textAsset rows need an image that exists, so that they fail for the reason listed and not
    // for a missing file.
    WritePng("Img", 2, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " = " + c.value);
        // Every row reuses the name "Bad", so nothing from the previous row may stay loaded or
        // logged.
        Assets::UnloadAll();
        log.Clear();
        WriteTemplate("Bad", std::string(R"({"name": "Root", "children": [
            {"name": "Child"},
            {"name": "Labelled", "components": [{"type": "Tests.Label"}]},
            {"name": "Holder", "components": [{"type": "Tests.Probe", "fields": {")") +
                                 c.field + "\": " + c.value + "}}]}]}");
        // Both calls have to report the problem, which means a failed load is not remembered: the
        // second call tries again and logs its own error.
        EXPECT_EQ(Assets::Load<Prefab>("Bad"), nullptr);
        EXPECT_EQ(Assets::Instantiate("Bad"), nullptr);
        ASSERT_EQ(log.Count(LogType::Error), 2);  // one per call
        const std::string message = log.Messages(LogType::Error).front();
        EXPECT_NE(message.find("\"Bad\""), std::string::npos) << message;
        // The message gives the full path from the root's name down to the object that holds the
        // component, not just "Holder".
        EXPECT_NE(message.find("object \"Root/Holder\""), std::string::npos) << message;
        EXPECT_NE(message.find("field \"" + std::string(c.field) + "\""), std::string::npos)
            << message;
        std::string reason = c.reason;
        // The table holds a backslash before each inner quote, while the log message has plain
        // quotes. The loop removes the backslashes one at a time, so unknown field \"nope\"
        // becomes unknown field "nope", and ends when find returns npos.
        for (size_t at; (at = reason.find("\\\"")) != std::string::npos;)
            reason.replace(at, 2, "\"");
        EXPECT_NE(message.find(reason), std::string::npos) << message;
        EXPECT_EQ(RootCount(), 0);
    }
}

// Here the shape of the document is wrong and not a field value. Misspelt keys such as "activ"
// count as errors too, so a typing mistake cannot silently leave a setting at its default.
TEST_F(TemplateTest, BadStructureFailsTheLoadWithOneError) {
    struct Case {
        const char* json;
        const char* reason;
    } cases[] = {
        {R"({"name": )", "malformed JSON"},
        {R"([1, 2])", "must be a JSON object"},
        {R"({"components": [{"type": "Game.Unknown"}]})",
         "unknown component type \"Game.Unknown\""},
        {R"({"components": [{"fields": {}}]})", "\"type\" must be"},
        {R"({"components": [{"type": "Tests.Label", "enabled": "yes"}]})", "\"enabled\""},
        {R"({"components": [{"type": "Tests.Label", "color": 1}]})", "unknown key \"color\""},
        {R"({"components": {"type": "Tests.Label"}})", "\"components\" must be an array"},
        {R"({"children": [{"name": 5}]})", "\"name\" must be a string"},
        {R"({"children": [3]})", "must be a JSON object"},
        {R"({"activ": true})", "unknown key \"activ\""},
        {R"({"layer": "Nope"})", "unknown layer \"Nope\""},
        {R"({"layer": 32})", "\"layer\""},
        {R"({"transform": {"position": [1]}})", "\"position\""},
        {R"({"transform": {"skew": 1}})", "unknown transform key \"skew\""},
        {R"({"children": [{"prefab": "Does/Not/Exist"}]})", "Does/Not/Exist"},
        {R"({"children": [{"prefab": "Other", "components": []}]})", "only overrides"},
        {R"({"children": [{"prefab": 5}]})", "\"prefab\" must be"},
    };
    // Gives the "only overrides" row a prefab that does load, so the failure comes from the extra
    // "components" key.
    WriteTemplate("Other", R"({"name": "Other"})");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        Assets::UnloadAll();
        log.Clear();
        WriteTemplate("Broken", c.json);
        EXPECT_EQ(Assets::Load<Prefab>("Broken"), nullptr);
        // Just one call is made per row, so a second message would mean the same fault was
        // reported twice.
        ASSERT_EQ(log.Count(LogType::Error), 1);
        const std::string message = log.Messages(LogType::Error).front();
        EXPECT_NE(message.find("\"Broken\""), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_EQ(RootCount(), 0);
    }
}

TEST_F(TemplateTest, DeepNestingIsRefusedNotOverflowed) {
    std::string json;
    // Builds 200 levels of {"children": [ around an empty object and then closes them in turn. The
    // text is valid JSON, so a refusal must come from the depth limit and not from a syntax error.
    for (int i = 0; i < 200; ++i) json += R"({"children": [)";
    json += "{}";
    for (int i = 0; i < 200; ++i) json += "]}";
    WriteTemplate("Deep", json);
    EXPECT_EQ(Assets::Load<Prefab>("Deep"), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "nested deeper"));
}

// ------------------------------------------------------------------ wiring and lifecycle

TEST_F(TemplateTest, AwakeRunsOnlyAfterEveryFieldIsWired) {
    // The probe comes first in tree order and refers forward to a label whose text is a field.
    WriteTemplate("Wired", R"({"name": "Root", "children": [
        {"name": "Reader", "components": [{"type": "Tests.Probe", "fields": {
            "label": {"ref": "Content/Top/CashText"}, "target": {"ref": "Content"}}}]},
        {"name": "Content", "children": [{"name": "Top", "children": [
            {"name": "CashText", "components": [{"type": "Tests.Label", "fields": {"text": "$5"}}]}
        ]}]}
    ]})");
    // Reader is first in the tree, yet its label sits three levels down in a later branch. The
    // reference can work in Awake only if all objects and fields are complete before the first
    // Awake runs.
    auto go = Assets::Instantiate("Wired");
    ASSERT_NE(go, nullptr);
    auto probe = go->transform().Find("Reader")->gameObject().GetComponent<Probe>();
    EXPECT_EQ(probe->labelTextInAwake, "$5");
    EXPECT_TRUE(probe->targetAliveInAwake);
    EXPECT_EQ(probe->label.Get(),
              go->transform().Find("Content/Top/CashText")->gameObject().GetComponent<Label>());
    // Awake and OnEnable run as a pair for one component before the next component gets its turn,
    // so Awake on Reader may read CashText's fields but cannot count on CashText having awoken.
    EXPECT_EQ(g_events,
              (std::vector<std::string>{"Awake Reader Probe", "OnEnable Reader Probe",
                                        "Awake CashText Label", "OnEnable CashText Label"}));
}

// The walk is depth first, parent before children: A, B, C, then D. "Off" adds no events, since
// components on an inactive object do not awake.
TEST_F(TemplateTest, ActivationFollowsTreeOrderAndActiveFlags) {
    WriteTemplate("Order", R"({"name": "A", "components": [{"type": "Tests.Label"}], "children": [
        {"name": "B", "components": [{"type": "Tests.Label"}], "children": [
            {"name": "C", "components": [{"type": "Tests.Label"}]}]},
        {"name": "Off", "active": false, "components": [{"type": "Tests.Label"}]},
        {"name": "D", "components": [{"type": "Tests.Label", "enabled": false},
                                     {"type": "Tests.Probe"}]}
    ]})");
    auto go = Assets::Instantiate("Order");
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(g_events, (std::vector<std::string>{
                            "Awake A Label", "OnEnable A Label", "Awake B Label",
                            "OnEnable B Label", "Awake C Label", "OnEnable C Label",
                            "Awake D Label",  // a disabled component awakes but is not enabled
                            "Awake D Probe", "OnEnable D Probe"}));
    // Find still returns an inactive child, and the object was built like the others; it is just
    // not active.
    auto off = go->transform().Find("Off");
    ASSERT_NE(off, nullptr);
    EXPECT_FALSE(off->gameObject().activeSelf());
    EXPECT_FALSE(go->transform().Find("D")->gameObject().GetComponent<Label>()->enabled());
}

// Covers two ways to get a sleeping object: the template says "active": false, or the caller asks
// for it when instantiating.
TEST_F(TemplateTest, InactiveRootsAndDeferredActivation) {
    WriteTemplate("Sleeper", R"({"active": false, "components": [{"type": "Tests.Label"}]})");
    auto asleep = Assets::Instantiate("Sleeper");
    ASSERT_NE(asleep, nullptr);
    EXPECT_FALSE(asleep->activeSelf());
    EXPECT_TRUE(g_events.empty());

    WriteTemplate("Later", R"({"components": [{"type": "Tests.Label"}]})");
    auto prefab = Assets::Load<Prefab>("Later");
    // The second argument holds back activation, so the caller can adjust the object before its
    // Awake runs.
    auto later = prefab->Instantiate(nullptr, false);
    ASSERT_NE(later, nullptr);
    EXPECT_TRUE(g_events.empty());
    // Holding back activation affects the instance alone. The shared template keeps its own flag,
    // so later instances still start active.
    EXPECT_TRUE(prefab->root().active);
    // The first activation delivers the Awake and OnEnable that were held back, in the same order
    // as a normal start.
    later->SetActive(true);
    EXPECT_EQ(g_events, (std::vector<std::string>{"Awake Later Label", "OnEnable Later Label"}));
}

TEST_F(TemplateTest, ReferencesToObjectsComponentsAndLists) {
    WriteTemplate("Refs", R"({"name": "Root", "components": [{"type": "Tests.Probe", "fields": {
            "target": {"ref": ""},
            "targetPtr": {"ref": "A/B"},
            "label": {"ref": "Fancy"},
            "labelPtr": {"ref": "Fancy", "component": "Tests.FancyLabel"},
            "anyComponent": {"ref": "Fancy", "component": "Tests.Label"},
            "labels": [{"ref": "A"}, null, {"ref": "Fancy"}],
            "objects": [{"ref": "A"}, {"ref": "A/B"}]
        }}], "children": [
        {"name": "A", "components": [{"type": "Tests.Label", "fields": {"text": "a"}}],
         "children": [{"name": "B"}]},
        {"name": "Fancy", "components": [{"type": "Tests.Probe"},
            {"type": "Tests.FancyLabel", "fields": {"text": "f", "sparkle": 3}}]}
    ]})");
    // Paths are relative to the template's root, and the empty path is the root itself. Without
    // "component" the field's C++ type picks the component; with it, the registered name does.
    auto go = Assets::Instantiate("Refs");
    ASSERT_NE(go, nullptr);
    auto p = go->GetComponent<Probe>();
    auto a = &go->transform().Find("A")->gameObject();
    auto fancy = go->transform().Find("Fancy")->gameObject().GetComponent<FancyLabel>();
    EXPECT_EQ(p->target.Get(), go);
    EXPECT_EQ(p->targetPtr.get(), &go->transform().Find("A/B")->gameObject());
    EXPECT_EQ(p->label.Get(), fancy);  // found by the field's C++ type, skipping the probe
    EXPECT_EQ(p->labelPtr, fancy);
    EXPECT_EQ(p->anyComponent.Get(), fancy);  // a subclass answers for its base's name
    // The null in the middle must not shift the later items: index 1 is empty and Fancy stays at
    // index 2.
    ASSERT_EQ(p->labels.size(), 3u);
    EXPECT_EQ(p->labels[0].Get(), a->GetComponent<Label>());
    EXPECT_FALSE(p->labels[1]);
    EXPECT_EQ(p->labels[2].Get(), fancy);
    ASSERT_EQ(p->objects.size(), 2u);
    EXPECT_EQ(p->objects[0].Get().get(), a);
    EXPECT_EQ(fancy->text, "f");
    EXPECT_EQ(fancy->sparkle, 3);
}

TEST_F(TemplateTest, AssetReferences) {
    WritePng("Common/Sprites/coin", 4, 2);
    WritePng("BVB/Atlas/Blocks", 8, 8);
    // The atlas file sits beside the image under the same base name and cuts it into named
    // regions. A template then picks one with the "sprite" key.
    Write("BVB/Atlas/Blocks.atlas.json", R"({"sprites": [
        {"name": "square", "rect": [0, 0, 4, 4]}, {"name": "circle", "rect": [4, 0, 4, 4]}]})");
    Write("Data/Info.json", R"({"k": 1})");
    WriteTemplate("Ball", R"({"name": "Ball"})");
    WriteTemplate("Holder", R"({"components": [{"type": "Tests.Probe", "fields": {
        "sprite": {"asset": "BVB/Atlas/Blocks", "sprite": "circle"},
        "sprites": [{"asset": "Common/Sprites/coin"}, {"asset": "BVB/Atlas/Blocks", "sprite": "square"}],
        "texture": {"asset": "Common/Sprites/coin"},
        "prefab": {"asset": "Ball"},
        "textAsset": {"asset": "Data/Info"},
        "anyAsset": {"asset": "Ball"}
    }}]})");
    auto go = Assets::Instantiate("Holder");
    ASSERT_NE(go, nullptr);
    auto p = go->GetComponent<Probe>();
    ASSERT_NE(p->sprite, nullptr);
    EXPECT_EQ(p->sprite->name(), "circle");
    EXPECT_EQ(p->sprite->rect(), Rect(4, 0, 4, 4));
    // Compares pointers, not contents: the field must share the sprite that the asset cache hands
    // out, so no second copy of the image data is made for it.
    EXPECT_EQ(p->sprite, Assets::Load<SpriteAtlas>("BVB/Atlas/Blocks")->GetSprite("circle"));
    ASSERT_EQ(p->sprites.size(), 2u);
    EXPECT_EQ(p->sprites[0], Assets::Load<Sprite>("Common/Sprites/coin"));
    // With no atlas the sprite covers the whole 4 by 2 image.
    EXPECT_EQ(p->sprites[0]->rect(), Rect(0, 0, 4, 2));
    EXPECT_EQ(p->texture, Assets::Load<Texture2D>("Common/Sprites/coin"));
    EXPECT_EQ(p->prefab, Assets::Load<Prefab>("Ball"));
    // The field is declared as a plain Object, yet it ends up with the very same Prefab as the
    // typed field.
    EXPECT_EQ(p->anyAsset, p->prefab);
    EXPECT_EQ(p->textAsset->Json()->at("k"), 1);
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(TemplateTest, NestedTemplatesExpandWithOverridesAndKeepTheirOwnReferences) {
    WriteTemplate("UI/Counter", R"({"name": "Counter", "transform": {"position": [1, 1, 0]},
        "components": [{"type": "Tests.Probe", "fields": {"label": {"ref": "Text"}}}],
        "children": [{"name": "Text", "components": [{"type": "Tests.Label", "fields": {"text": "0"}}]}]})");
    // The same Counter is used twice, with a different name and different overrides each time. The
    // outer references use the names given here, "Cash" and "Coins", because both copies would
    // otherwise be called "Counter".
    WriteTemplate("UI/Page", R"({"name": "Page", "components": [{"type": "Tests.Probe", "fields": {
            "labels": [{"ref": "Top/Cash/Text"}, {"ref": "Top/Coins/Text"}],
            "target": {"ref": "Top/Coins"}}}],
        "children": [{"name": "Top", "children": [
            {"prefab": "UI/Counter", "name": "Cash", "transform": {"scale": 2}},
            {"prefab": "UI/Counter", "name": "Coins", "active": false}
        ]}]})");
    auto page = Assets::Instantiate("UI/Page");
    ASSERT_NE(page, nullptr);
    auto cash = page->transform().Find("Top/Cash");
    auto coins = page->transform().Find("Top/Coins");
    ASSERT_NE(cash, nullptr);
    ASSERT_NE(coins, nullptr);
    EXPECT_EQ(cash->localPosition(), Vector3(1, 1, 0));  // kept from the nested template
    EXPECT_EQ(cash->localScale(), Vector3(2, 2, 2));     // overridden
    EXPECT_FALSE(coins->gameObject().activeSelf());
    // References from outside reach through a nested copy, even into Coins, which is inactive.
    auto p = page->GetComponent<Probe>();
    ASSERT_EQ(p->labels.size(), 2u);
    EXPECT_EQ(p->labels[0].Get(), cash->Find("Text")->gameObject().GetComponent<Label>());
    EXPECT_EQ(p->labels[1].Get(), coins->Find("Text")->gameObject().GetComponent<Label>());
    EXPECT_EQ(p->target.Get().get(), &coins->gameObject());
    // Each nested copy's own reference points inside that copy.
    auto cashProbe = cash->gameObject().GetComponent<Probe>();
    EXPECT_EQ(cashProbe->label.Get(), p->labels[0].Get());
    EXPECT_EQ(cashProbe->labelTextInAwake, "0");
    // Nested objects are counted as part of the outer template: Page, Top, Cash, its Text, Coins
    // and its Text make 6.
    EXPECT_EQ(Assets::Load<Prefab>("UI/Page")->objectCount(), 6);
}

// A cycle can run through nested prefabs, as in A to B to A, or through an asset field, as when
// Loop/Self names itself. Both must end in an error and not in endless loading.
TEST_F(TemplateTest, CyclesOfNestedTemplatesFail) {
    WriteTemplate("Loop/A", R"({"children": [{"prefab": "Loop/B"}]})");
    WriteTemplate("Loop/B", R"({"children": [{"prefab": "Loop/A"}]})");
    WriteTemplate("Loop/Self", R"({"components": [{"type": "Tests.Probe", "fields": {
        "prefab": {"asset": "Loop/Self"}}}]})");
    EXPECT_EQ(Assets::Load<Prefab>("Loop/A"), nullptr);
    // Loading B fails inside the loading of A, but the caller gets one message that shows the
    // whole chain, not one from each level.
    ASSERT_EQ(log.Count(LogType::Error), 1);
    EXPECT_TRUE(log.Contains(LogType::Error, "Loop/A -> Loop/B -> Loop/A"));
    log.Clear();
    EXPECT_EQ(Assets::Load<Prefab>("Loop/Self"), nullptr);
    EXPECT_EQ(log.Count(LogType::Error), 1);
    EXPECT_TRUE(log.Contains(LogType::Error, "cycle"));
    // Neither half of the loop may stay in the cache as a partly compiled template.
    EXPECT_FALSE(Assets::IsLoaded("Loop/A"));
    EXPECT_FALSE(Assets::IsLoaded("Loop/B"));
    EXPECT_EQ(RootCount(), 0);
}

TEST_F(TemplateTest, InstancesAreIndependentClones) {
    WriteTemplate("Clone", R"({"components": [{"type": "Tests.Probe", "fields": {
        "ints": [1, 2], "target": {"ref": "Kid"}}}], "children": [{"name": "Kid"}]})");
    auto prefab = Assets::Load<Prefab>("Clone");
    ASSERT_NE(prefab, nullptr);
    auto one = Assets::Instantiate(prefab);
    auto two = Assets::Instantiate(prefab);
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_NE(one, two);
    auto p1 = one->GetComponent<Probe>();
    auto p2 = two->GetComponent<Probe>();
    // Each clone's reference leads to its own Kid; a pointer stored in the template would make
    // both lead to the same one.
    EXPECT_EQ(p1->target.Get().get(), &one->transform().Find("Kid")->gameObject());
    EXPECT_EQ(p2->target.Get().get(), &two->transform().Find("Kid")->gameObject());
    // Changing a list on one instance must not reach the other, so the values are held per
    // instance and not shared through the template.
    p1->ints.push_back(3);
    EXPECT_EQ(p2->ints, (std::vector<int>{1, 2}));
    Destroy(one);
    rt.Step(0.016);
    // With the first clone gone after the step, the second keeps its target and is the one root
    // left.
    EXPECT_FALSE(p2->target.Get() == nullptr);
    EXPECT_EQ(RootCount(), 1);
}

TEST_F(TemplateTest, PlacementTagsAndLayers) {
    // The name must be known before the template loads, because an unknown layer name is an error.
    // A number, like the child's 5, needs no name.
    Templates::SetLayerName(8, "Block");
    WriteTemplate("Placed", R"({"tag": "Block", "layer": "Block",
        "transform": {"position": [1, 2, 3], "rotation": [0, 0, 45], "scale": [2, 3]},
        "children": [{"name": "Kid", "layer": 5, "transform": {"rotation": 30, "scale": 0.5}}]})");
    auto parent = GameObject::Create("Parent");
    // Moves the parent away from the origin so that local and world positions differ: x is 1
    // locally and 10 + 1 = 11 in the world.
    parent->transform().SetLocalPosition({10, 0, 0});
    auto go = Assets::Instantiate("Placed", &parent->transform());
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->transform().parent(), &parent->transform());
    EXPECT_EQ(go->transform().localPosition(), Vector3(1, 2, 3));  // local placement kept
    EXPECT_EQ(go->transform().position(), Vector3(11, 2, 3));
    EXPECT_NEAR(go->transform().localEulerAngles().z, 45, 1e-3);
    // Two numbers leave z at 1. A single number sets all three axes, as the child's 0.5 does, and
    // a single rotation number is taken as the angle around z.
    EXPECT_EQ(go->transform().localScale(), Vector3(2, 3, 1));
    EXPECT_EQ(go->tag(), "Block");
    EXPECT_EQ(go->layer(), 8);
    auto& kid = go->transform().Find("Kid")->gameObject();
    EXPECT_EQ(kid.layer(), 5);
    // The tag is not inherited: the parent is "Block" while the child keeps the default.
    EXPECT_EQ(kid.tag(), "Untagged");
    EXPECT_NEAR(kid.transform().localEulerAngles().z, 30, 1e-3);
    EXPECT_EQ(kid.transform().localScale(), Vector3(0.5f, 0.5f, 0.5f));
    EXPECT_EQ(Templates::LayerFromName("UI"), 5);
    // An unknown name gives -1, so callers need to test for it before using the result as a layer.
    EXPECT_EQ(Templates::LayerFromName("Nope"), -1);
}

TEST_F(TemplateTest, TemplatesAreCompiledOnceAndCached) {
    WriteTemplate("Cached",
                  R"({"components": [{"type": "Tests.Label", "fields": {"text": "one"}}]})");
    auto first = Assets::Load<Prefab>("Cached");
    ASSERT_NE(first, nullptr);
    // Rewriting the file has no effect while the template is loaded: the same pointer comes back
    // and new instances still say "one". Unload is what makes the next load read the file again.
    WriteTemplate("Cached",
                  R"({"components": [{"type": "Tests.Label", "fields": {"text": "two"}}]})");
    EXPECT_EQ(Assets::Load<Prefab>("Cached"), first);
    EXPECT_EQ(Assets::Instantiate("Cached")->GetComponent<Label>()->text, "one");
    Assets::Unload("Cached");
    EXPECT_EQ(Assets::Instantiate("Cached")->GetComponent<Label>()->text, "two");
    // The unloaded template still works for whoever holds it.
    EXPECT_EQ(first->Instantiate()->GetComponent<Label>()->text, "one");
}

TEST_F(TemplateTest, ObjectKeyExtensionsRunBeforeComponentsAndRectIsKeptRaw) {
    WriteTemplate("Rect",
                  R"({"rect": {"anchorMin": [0, 0]}, "components": [{"type": "Tests.Label"}]})");
    auto plain = Assets::Load<Prefab>("Rect");
    ASSERT_NE(plain, nullptr);
    // With no handler registered for "rect", the key is accepted and its JSON is kept on the
    // object as it was written.
    EXPECT_EQ(plain->root().rect["anchorMin"][1], 0);
    // Keys are handled while a template is compiled, so the cached "Rect" has to go before a newly
    // registered handler can see it.
    Assets::UnloadAll();

    std::vector<std::string> seen;
    // A handler works in two stages. The outer function checks the JSON during loading and can
    // refuse it by filling in error; the action it returns runs on the object during
    // instantiation.
    Templates::RegisterObjectKey(
        "rect", [&seen](const TemplateJson& value, std::string& error) -> TemplateObjectAction {
            if (!value.is_object()) {
                error = "must be an object";
                return {};
            }
            return [&seen](GameObject& go) {
                seen.push_back(go.name() + (go.components().empty() ? " bare" : " dressed"));
            };
        });
    auto go = Assets::Instantiate("Rect");
    ASSERT_NE(go, nullptr);
    // "bare" shows that the action ran while the object had no components yet, so a component's
    // Awake can rely on what the action set up. One entry also means it ran once.
    EXPECT_EQ(seen, std::vector<std::string>{"Rect bare"});
    WriteTemplate("BadRect", R"({"rect": 5})");
    EXPECT_EQ(Assets::Load<Prefab>("BadRect"), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "\"rect\": must be an object"));
    // The registration outlives this test while the lambda refers to the local list seen, so it
    // has to be removed before that list goes out of scope.
    Templates::UnregisterObjectKey("rect");
}

TEST_F(TemplateTest, RootComponentsCanBeInspectedWithoutInstantiating) {
    WriteTemplate("Page", R"({"components": [{"type": "Tests.Probe"},
        {"type": "Tests.FancyLabel", "fields": {"text": "x"}}]})");
    auto prefab = Assets::Load<Prefab>("Page");
    ASSERT_NE(prefab, nullptr);
    // The search goes by C++ type and accepts subclasses, so it passes over the Probe and finds
    // the FancyLabel. What it returns describes the component; no object is built.
    const TemplateComponent* label = prefab->FindRootComponent<Label>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->type->name(), "Tests.FancyLabel");
    // The values are still the JSON from the file, not converted members.
    EXPECT_EQ(label->fields["text"], "x");
    EXPECT_EQ(prefab->FindRootComponent<Fragile>(), nullptr);
    EXPECT_EQ(RootCount(), 0);
}

TEST_F(TemplateTest, AFailingInstantiationLeavesNothingAwake) {
    WriteTemplate("Frail", R"({"components": [{"type": "Tests.Label"}],
        "children": [{"name": "Kid", "components": [{"type": "Tests.Fragile"}]}]})");
    auto prefab = Assets::Load<Prefab>("Frail");
    ASSERT_NE(prefab, nullptr);
    // Raised after the load has succeeded, so that the failure happens while objects are being
    // built.
    g_throwOnConstruct = true;
    EXPECT_EQ(prefab->Instantiate(), nullptr);
    EXPECT_EQ(log.Count(LogType::Error, "fragile construction failed"), 1);
    // The root's Label comes before the Fragile in tree order, yet it has not awoken: everything
    // is constructed before the first Awake, so a late failure can be undone unseen.
    EXPECT_TRUE(g_events.empty());
    // Gives the clean-up of the partly built tree a step to finish before the roots are counted.
    rt.Step(0.016);
    EXPECT_EQ(RootCount(), 0);
    EXPECT_TRUE(g_events.empty());  // no Awake, no OnDestroy
    g_throwOnConstruct = false;
}

TEST_F(TemplateTest, ParseCompilesTextWithoutCaching) {
    std::string error;
    auto prefab =
        Prefab::Parse(R"({"name": "Inline", "children": [{"name": "K"}]})", "Mem/Inline", error);
    ASSERT_NE(prefab, nullptr) << error;
    EXPECT_EQ(prefab->objectCount(), 2);
    EXPECT_FALSE(Assets::IsLoaded("Mem/Inline"));
    // Problems are returned through the error string next to a null result, which leaves reporting
    // to the caller.
    EXPECT_EQ(Prefab::Parse("{", "Mem/Bad", error), nullptr);
    EXPECT_NE(error.find("malformed JSON"), std::string::npos);
}

TEST_F(TemplateTest, RegistryLookups) {
    auto type = ComponentRegistry::Find("Tests.Probe");
    ASSERT_NE(type, nullptr);
    // Looking up by name and by C++ type must give the same description object.
    EXPECT_EQ(ComponentRegistry::Find<Probe>(), type);
    EXPECT_NE(type->FindField("labels"), nullptr);
    EXPECT_EQ(type->FindField("nope"), nullptr);
    auto fancy = ComponentRegistry::Find("Tests.FancyLabel");
    // A field declared by Label is found through the FancyLabel type, because Reflect named Label
    // as its base.
    EXPECT_NE(fancy->FindField("text"), nullptr);  // from the base
    auto made = ComponentRegistry::Create("Tests.Label");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(ComponentRegistry::NameOf(*made), "Tests.Label");
    EXPECT_EQ(ComponentRegistry::Create("Tests.Nope"), nullptr);
    // Uses an extra name for an already registered class. Unregister reports whether the name was
    // there, so the second call returns false, and after that the lookup gives null.
    ComponentRegistry::Register<Label>("Tests.Temporary");
    EXPECT_TRUE(ComponentRegistry::Unregister("Tests.Temporary"));
    EXPECT_FALSE(ComponentRegistry::Unregister("Tests.Temporary"));
    EXPECT_EQ(ComponentRegistry::Find("Tests.Temporary"), nullptr);
}
