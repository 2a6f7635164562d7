/*
 * Runs the asset system against real files in a temporary folder made for each test. The fixture
 * points the shipped and generated roots there, and tests write JSON, text or PNG files before
 * loading them by a path without extension. A load searches the roots in order, picks a loader by
 * extension and type, and caches the result; a failure returns null and logs one error naming the
 * path. Asynchronous loads finish as rt.Step advances the manual clock. The caches and paths are
 * static, so they are reset before and after each test.
 */
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <unistd.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/Application.h"
#include "platform/Assets.h"
#include "platform/Cancellation.h"
#include "platform/ComponentRegistry.h"
#include "platform/Debug.h"
#include "platform/GameObject.h"
#include "platform/Resources.h"
#include "platform/Runtime.h"
#include "platform/SceneManager.h"
#include "platform/Sprite.h"
#include "platform/Task.h"
#include "platform/Template.h"
#include "platform/TextAsset.h"
#include "platform/Texture2D.h"
#include "support/TestSupport.h"

using namespace Engine;
namespace fs = std::filesystem;

namespace {

// Names of the objects whose Marker has awoken, in order. It is global because the engine creates
// the markers, and SetUp clears it for each test.
std::vector<std::string> g_awoken;

class Marker : public Component {
public:
    // Makes the two members settable from the "fields" object of a prefab or scene file.
    static void Reflect(TypeBuilder<Marker>& t) {
        t.Field("partner", &Marker::partner).Field("note", &Marker::note);
    }
    Ref<GameObject> partner;
    std::string note;
    // Tells whether the reference had already been wired when Awake ran. It is left out of Reflect
    // because it is an observation, not data.
    bool partnerSeenInAwake = false;

protected:
    void Awake() override {
        g_awoken.push_back(gameObject().name());
        partnerSeenInAwake = static_cast<bool>(partner);
    }
};

/// An asset kind another layer might add.
class Blob final : public Object {
public:
    explicit Blob(std::string bytes) : bytes(std::move(bytes)) {}
    std::string bytes;
};

// Gives each test its own asset roots on disk, plus helpers to fill them and to count errors about
// a path.
class AssetTest : public TestSupport::QuietLogTest {
protected:
    void SetUp() override {
        TestSupport::QuietLogTest::SetUp();
        savedAssets_ = Application::assetsPath();
        // Process id and test name together keep tests that run in parallel out of each other's
        // folders. Leftovers of an earlier run with the same name are removed first.
        base_ = fs::temp_directory_path() /
                ("bvb-assets-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(base_);
        fs::create_directories(base_ / "assets");
        fs::create_directories(base_ / "generated");
        // Lies beside both roots, for files that lookups must not reach.
        fs::create_directories(base_ / "outside");
        Application::SetAssetsPath(base_ / "assets");
        Application::SetGeneratedAssetsPath(base_ / "generated");
        // Entries cached by a previous test would otherwise answer for files that no longer exist
        // or have other contents.
        Resources::ClearCache();
        Assets::UnloadAll();
        Assets::SetSimulatedLatency(0);
        ComponentRegistry::Register<Marker>("Tests.Assets.Marker");
        g_awoken.clear();
    }
    // Undoes SetUp while the base fixture is still active, and calls the base TearDown last.
    void TearDown() override {
        Assets::UnloadAll();
        Assets::SetSimulatedLatency(0);
        Application::SetAssetsPath(savedAssets_);
        Application::SetGeneratedAssetsPath({});
        Resources::ClearCache();
        fs::remove_all(base_);
        TestSupport::QuietLogTest::TearDown();
    }

    // Creates missing folders and replaces an existing file, so a test can write the same path
    // again with new contents. The temporary stream closes at the end of the statement, so the
    // text is on disk when the call returns.
    void Write(const std::string& relative, const std::string& text,
               const std::string& root = "assets") {
        fs::path p = base_ / root / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    /// A w × h PNG whose pixel (x, y) is (x * 10, y * 10, 7, 200 + x).
    void WritePng(const std::string& path, int w, int h, const std::string& root = "assets") {
        fs::path p = base_ / root / (path + ".png");
        fs::create_directories(p.parent_path());
        // This format stores the bytes in the order R, G, B, A on every platform, which the byte
        // writes below depend on.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(s, nullptr);
        auto* px = static_cast<Uint8*>(s->pixels);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                // Rows are found through pitch because a surface may pad them beyond w * 4 bytes.
                Uint8* p4 = px + y * s->pitch + x * 4;
                // The values differ by column and row, so swapped axes or channels would show up.
                // They wrap at 256, which the small images used here do not reach.
                p4[0] = static_cast<Uint8>(x * 10);
                p4[1] = static_cast<Uint8>(y * 10);
                p4[2] = 7;
                p4[3] = static_cast<Uint8>(200 + x);
            }
        }
        ASSERT_EQ(IMG_SavePNG(s, p.c_str()), 0);
        SDL_FreeSurface(s);
    }
    // The quotes around the path keep it from matching a longer path that merely contains it.
    int ErrorsNaming(const std::string& path) {
        return log.Count(LogType::Error, "\"" + path + "\"");
    }

    Runtime rt{std::make_shared<ManualClock>()};
    fs::path savedAssets_, base_;
};

}  // namespace

// ------------------------------------------------------------------ roots

TEST_F(AssetTest, GeneratedRootIsSearchedAfterTheShippedOne) {
    // The same path exists in both roots, and the shipped copy has to win. The file that exists
    // only in the generated root is still found, both through Resources and through Assets.
    Write("Data/Both.json", R"({"from": "shipped"})");
    Write("Data/Both.json", R"({"from": "generated"})", "generated");
    Write("Data/OnlyGenerated.json", R"({"from": "generated"})", "generated");
    EXPECT_EQ(Resources::LoadJson("Data/Both")->at("from"), "shipped");
    EXPECT_EQ(Resources::LoadJson("Data/OnlyGenerated")->at("from"), "generated");
    EXPECT_EQ(Assets::Load<TextAsset>("Data/OnlyGenerated")->Json()->at("from"), "generated");
    auto roots = Application::assetRoots();
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0], base_ / "assets");
    EXPECT_EQ(roots[1], base_ / "generated");
    // A missing file is answered with where the shipped folder would hold it.
    auto missing = Resources::Resolve("Data/Nowhere");
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->filename(), "Nowhere.json");
}

// Covers a linked file, a linked folder, a parent step and an absolute path. The target of the
// first three exists, so the null results show refusal rather than absence. The three lookups for
// a path together leave a single error.
TEST_F(AssetTest, NoPathLeavesTheRootItIsFoundIn) {
    Write("secret.json", R"({"secret": true})", "outside");
    fs::create_symlink(base_ / "outside" / "secret.json", base_ / "generated" / "Leak.json");
    fs::create_directory_symlink(base_ / "outside", base_ / "generated" / "Linked");
    for (const char* path : {"Leak", "Linked/secret", "../outside/secret", "/etc/passwd"}) {
        SCOPED_TRACE(path);
        log.Clear();
        // At most the place the shipped folder would hold it; never the file outside.
        auto resolved = Resources::Resolve(path);
        if (resolved) {
            EXPECT_EQ(resolved->string().find((base_ / "outside").string()), std::string::npos);
        }
        EXPECT_FALSE(Resources::LoadText(path).has_value());
        EXPECT_EQ(Assets::Load<TextAsset>(path), nullptr);
        EXPECT_EQ(log.Count(LogType::Error), 1);
    }
}

TEST_F(AssetTest, DefaultGeneratedRootComesFromTheEnvironment) {
    const char* previous = std::getenv("BVB_GENERATED_ASSETS_DIR");
    // Copied into a string because the setenv call below may invalidate the pointer from getenv.
    const std::string saved = previous ? previous : "";
    // An empty path returns to the default, which is taken from the environment.
    Application::SetGeneratedAssetsPath({});
    ::setenv("BVB_GENERATED_ASSETS_DIR", (base_ / "generated").c_str(), 1);
    EXPECT_EQ(Application::generatedAssetsPath(), base_ / "generated");
    // A variable that was not set before has to be removed again. Setting it to an empty string
    // would leave it defined.
    if (previous) {
        ::setenv("BVB_GENERATED_ASSETS_DIR", saved.c_str(), 1);
    } else {
        ::unsetenv("BVB_GENERATED_ASSETS_DIR");
    }
    Application::SetGeneratedAssetsPath(base_ / "assets");  // the same folder is searched once
    EXPECT_EQ(Application::assetRoots().size(), 1u);
}

// ------------------------------------------------------------------ kinds

TEST_F(AssetTest, TextAssetsLoadOnceAndParseJsonOnDemand) {
    Write("Cfg/Table.json", R"({"b": 1, "a": 2})");
    Write("Notes/Readme.txt", "plain text");
    Write("Cfg/Broken.json", R"({"open": )");
    auto table = Assets::Load<TextAsset>("Cfg/Table");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->name(), "Table");
    EXPECT_EQ(table->path(), "Cfg/Table");
    // The keys keep the order of the file, with b before a, instead of being sorted.
    EXPECT_EQ(table->Json()->dump(), R"({"b":1,"a":2})");
    // Repeated calls return the same parsed document, so the text is parsed once.
    EXPECT_EQ(table->Json(), table->Json());
    EXPECT_EQ(Assets::Load<TextAsset>("Cfg/Table"), table);
    EXPECT_TRUE(Assets::IsLoaded("Cfg/Table"));
    EXPECT_EQ(Assets::Load<TextAsset>("Notes/Readme")->text(), "plain text");

    auto broken = Assets::Load<TextAsset>("Cfg/Broken");
    ASSERT_NE(broken, nullptr);  // text loads; only the JSON view fails
    EXPECT_EQ(broken->Json(), nullptr);
    // The second call fails too but adds no error, since the count below is still 1.
    EXPECT_EQ(broken->Json(), nullptr);
    EXPECT_EQ(ErrorsNaming("Cfg/Broken"), 1);
}

TEST_F(AssetTest, PngDecodesToRgbaPixels) {
    WritePng("Img/Grad", 3, 2);
    auto tex = Assets::Load<Texture2D>("Img/Grad");
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->width(), 3);
    EXPECT_EQ(tex->height(), 2);
    // 3 x 2 pixels of 4 bytes each, with no padding between rows.
    ASSERT_EQ(tex->pixels().size(), 24u);
    const auto& px = tex->pixels();
    // Pixel (2, 1): row 1 from the top, column 2.
    const size_t at = (1 * 3 + 2) * 4;
    EXPECT_EQ(px[at + 0], 20);
    EXPECT_EQ(px[at + 1], 10);
    EXPECT_EQ(px[at + 2], 7);
    EXPECT_EQ(px[at + 3], 202);
    EXPECT_EQ(tex->GetPixel(2, 1), Color::FromBytes(20, 10, 7, 202));
    // The coordinates are clamped to the nearest pixel, here (2, 0), which is why red is 20 and
    // green is 0.
    EXPECT_EQ(tex->GetPixel(99, -5), Color::FromBytes(20, 0, 7, 202));  // clamped

    // The extension picks the loader, but the contents decide whether it succeeds. The error gives
    // decoding as the reason.
    Write("Img/Garbage.png", "not a png at all");
    EXPECT_EQ(Assets::Load<Texture2D>("Img/Garbage"), nullptr);
    EXPECT_EQ(ErrorsNaming("Img/Garbage"), 1);
    EXPECT_TRUE(log.Contains(LogType::Error, "decode"));
}

TEST_F(AssetTest, LonePngIsAOneSpriteAsset) {
    WritePng("Common/Sprites/coin", 4, 2);
    auto sprite = Assets::Load<Sprite>("Common/Sprites/coin");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->name(), "coin");
    // Without an atlas the sprite covers the whole image and its pivot is the centre.
    EXPECT_EQ(sprite->rect(), Rect(0, 0, 4, 2));
    EXPECT_EQ(sprite->pivot(), Vector2(0.5f, 0.5f));
    // The sprite refers to the same cached texture that a direct load returns, not to a second
    // copy.
    EXPECT_EQ(sprite->texture(), Assets::Load<Texture2D>("Common/Sprites/coin"));
    // By default 100 pixels make one unit, so 4 x 2 pixels measure 0.04 x 0.02.
    EXPECT_EQ(sprite->size(), Vector2(0.04f, 0.02f));
}

TEST_F(AssetTest, SpriteAtlasNamesRectsOnOnePng) {
    WritePng("BVB/Atlas/Blocks", 8, 4);
    // An atlas that names no texture uses the PNG at its own path. The file written below names
    // one and shares that cached texture.
    Write("BVB/Atlas/Blocks.atlas.json", R"({"pixelsPerUnit": 4, "sprites": [
        {"name": "square", "rect": [0, 0, 4, 4]},
        {"name": "circle", "rect": [4, 0, 4, 4], "pivot": [0, 1]}]})");
    WritePng("Shared/Sheet", 2, 2);
    Write("BVB/Atlas/Other.atlas.json",
          R"({"texture": "Shared/Sheet", "sprites": [{"name": "dot", "rect": [1, 1, 1, 1]}]})");
    auto atlas = Assets::Load<SpriteAtlas>("BVB/Atlas/Blocks");
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->spriteCount(), 2);
    auto circle = atlas->GetSprite("circle");
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(circle->rect(), Rect(4, 0, 4, 4));
    EXPECT_EQ(circle->pivot(), Vector2(0, 1));
    // 4 pixels at 4 pixels per unit give a size of 1.
    EXPECT_EQ(circle->size(), Vector2(1, 1));
    EXPECT_EQ(circle->texture(), atlas->texture());
    // An unknown sprite name is an ordinary null answer. It logs nothing, as the error count at
    // the end confirms.
    EXPECT_EQ(atlas->GetSprite("hexagon"), nullptr);
    auto other = Assets::Load<SpriteAtlas>("BVB/Atlas/Other");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->texture(), Assets::Load<Texture2D>("Shared/Sheet"));
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

// The PNG is valid throughout, so each failure comes from the JSON alone. In the first case the
// rectangle ends at 2 + 4 = 6 on a texture 4 pixels wide.
TEST_F(AssetTest, BadAtlasesFailWithOneError) {
    WritePng("Atlas/Bad", 4, 4);
    struct Case {
        const char* json;
        const char* reason;
    } cases[] = {
        {R"({"sprites": [{"name": "a", "rect": [2, 2, 4, 4]}]})", "outside its texture"},
        {R"({"sprites": [{"name": "a", "rect": [0, 0, 1, 1]}, {"name": "a", "rect": [0, 0, 1, 1]}]})",
         "named twice"},
        {R"({"sprites": [{"rect": [0, 0, 1, 1]}]})", "\"name\""},
        {R"({"sprites": [{"name": "a", "rect": [0, 0]}]})", "\"rect\""},
        {R"({"sprites": {}})", "\"sprites\""},
        {R"({"sprites": [], "texture": "Atlas/Missing"})", "Atlas/Missing"},
        {R"({"sprites": [], "pixelsPerUnit": 0})", "pixelsPerUnit"},
        {R"({"sprites": [)", "malformed JSON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        // All cases use one path, so anything cached for it must go before the file is rewritten.
        Assets::UnloadAll();
        log.Clear();
        Write("Atlas/Bad.atlas.json", c.json);
        EXPECT_EQ(Assets::Load<SpriteAtlas>("Atlas/Bad"), nullptr);
        ASSERT_EQ(log.Count(LogType::Error), 1);
        // The error names the atlas even when the real trouble is a missing texture, and the
        // texture gets no error of its own.
        EXPECT_EQ(ErrorsNaming("Atlas/Bad"), 1);
        EXPECT_TRUE(log.Contains(LogType::Error, c.reason)) << log.Messages(LogType::Error)[0];
    }
}

// ------------------------------------------------------------------ lookup and errors

TEST_F(AssetTest, MissingWrongTypeAndInvalidPathsLogOneErrorNamingThePath) {
    WritePng("Img/Only", 1, 1);
    struct Case {
        const char* path;
        // The asset type is a template argument and cannot be stored in a table. Lambdas without
        // captures convert to this plain function pointer, so each case fixes its own type.
        std::shared_ptr<Object> (*load)(std::string_view);
        const char* reason;
    } cases[] = {
        {"Nope/Missing",
         [](std::string_view p) -> std::shared_ptr<Object> { return Assets::Load<Prefab>(p); },
         "not found"},
        {"Img/Only",
         [](std::string_view p) -> std::shared_ptr<Object> { return Assets::Load<Prefab>(p); },
         "is not a Prefab"},
        {"Img/Only",
         [](std::string_view p) -> std::shared_ptr<Object> { return Assets::Load<TextAsset>(p); },
         "Img/Only.png"},
        {"../Img/Only",
         [](std::string_view p) -> std::shared_ptr<Object> { return Assets::Load<Texture2D>(p); },
         "Invalid asset path"},
        {"", [](std::string_view p) -> std::shared_ptr<Object> { return Assets::Load<Object>(p); },
         "Invalid asset path"},
    };
    // The reasons tell apart a path with no file, a file of another type and a path that is
    // refused before any search. The TextAsset case also expects the error to name the file that
    // was found.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        log.Clear();
        EXPECT_EQ(c.load(c.path), nullptr);
        ASSERT_EQ(log.Count(LogType::Error), 1);
        EXPECT_EQ(ErrorsNaming(c.path), 1);
        EXPECT_TRUE(log.Contains(LogType::Error, c.reason)) << log.Messages(LogType::Error)[0];
    }
    // None of the failed loads may leave an object in the scene.
    EXPECT_EQ(SceneManager::Instance().activeScene().rootCount(), 0);
}

// A typed load skips files of other kinds, so the texture is found although a prefab comes earlier
// in the order. A load as Object takes the first extension that exists, here the prefab, and
// shares its cached instance.
TEST_F(AssetTest, TypedLoadsPickTheirOwnFileAndUntypedLoadsFollowTheOrder) {
    const std::vector<std::string> builtIn = {".prefab.json", ".scene.json", ".json",
                                              ".png",         ".atlas.json", ".txt"};
    auto order = Assets::Extensions();
    // At least, not exactly, because registering a loader adds to this list. Only the first six
    // entries are compared.
    ASSERT_GE(order.size(), builtIn.size());
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 6), builtIn);

    Write("Mixed/Thing.prefab.json", R"({"name": "Thing"})");
    WritePng("Mixed/Thing", 1, 1);
    Write("Mixed/Thing.json", R"([1])");
    EXPECT_NE(Assets::Load<Texture2D>("Mixed/Thing"), nullptr);
    EXPECT_NE(Assets::Load<TextAsset>("Mixed/Thing"), nullptr);
    auto any = Assets::Load<Object>("Mixed/Thing");
    EXPECT_NE(std::dynamic_pointer_cast<Prefab>(any), nullptr);
    EXPECT_EQ(any, Assets::Load<Prefab>("Mixed/Thing"));
    EXPECT_EQ(Assets::TypeName(typeid(Prefab)), "Prefab");
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(AssetTest, UnloadForgetsTheCachedAssetsOfAPath) {
    Write("U/Text.json", R"("one")");
    auto first = Assets::Load<TextAsset>("U/Text");
    Write("U/Text.json", R"("two")");
    // The changed file has no effect as long as the cached asset is there.
    EXPECT_EQ(Assets::Load<TextAsset>("U/Text"), first);
    Assets::Unload("U/Text");
    EXPECT_FALSE(Assets::IsLoaded("U/Text"));
    auto second = Assets::Load<TextAsset>("U/Text");
    EXPECT_NE(second, first);
    EXPECT_EQ(second->text(), R"("two")");
    EXPECT_EQ(first->text(), R"("one")");  // holders keep theirs
}

// Results from both roots are merged and ordered by path, so the generated Extra comes before the
// shipped ones. The broken prefab is logged and skipped without stopping the rest.
TEST_F(AssetTest, LoadAllFindsEveryAssetOfATypeBelowAFolderInEveryRoot) {
    Write("Blocks/Square.prefab.json", R"({})");
    Write("Blocks/Round/Circle.prefab.json", R"({})");
    Write("Blocks/Extra.prefab.json", R"({})", "generated");
    Write("Blocks/Bad.prefab.json", R"({"components": [{"type": "No.Such"}]})");
    Write("Blocks/Notes.json", R"({})");
    WritePng("Blocks/Icon", 1, 1);
    auto prefabs = Assets::LoadAll<Prefab>("Blocks");
    ASSERT_EQ(prefabs.size(), 3u);
    EXPECT_EQ(prefabs[0]->path(), "Blocks/Extra");
    EXPECT_EQ(prefabs[1]->path(), "Blocks/Round/Circle");
    EXPECT_EQ(prefabs[2]->path(), "Blocks/Square");
    EXPECT_EQ(ErrorsNaming("Blocks/Bad"), 1);
    EXPECT_EQ(Assets::LoadAll<Texture2D>("Blocks").size(), 1u);
    // Only Notes counts as text. The prefab files also end in .json, but their longer extension
    // claims them.
    EXPECT_EQ(Assets::LoadAll<TextAsset>("Blocks").size(), 1u);
    log.Clear();
    // Three prefabs, one text and one texture. Failures are not cached, so the broken prefab is
    // tried again.
    EXPECT_EQ(Assets::LoadAll<Object>("Blocks").size(), 5u);  // the bad one logged again
    EXPECT_EQ(log.Count(LogType::Error), 1);
    EXPECT_TRUE(Assets::LoadAll<Prefab>("Nowhere").empty());
}

TEST_F(AssetTest, OtherLayersRegisterLoadersForTheirExtensions) {
    int calls = 0;
    // A loader returns the asset, or returns null and puts the reason in error. Both that reason
    // and the message of a thrown exception end up in the log, and Load returns null either way.
    Assets::RegisterLoader<Blob>(
        ".blob",
        [&calls](const AssetLoadRequest& r, std::string& error) -> std::shared_ptr<Object> {
            ++calls;
            std::ifstream in(r.file, std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), {});
            if (bytes == "bad") {
                error = "not a blob";
                return nullptr;
            }
            if (bytes == "throw") throw std::runtime_error("blob reader crashed");
            EXPECT_EQ(r.extension, ".blob");
            return std::make_shared<Blob>(bytes);
        },
        "Blob");
    EXPECT_EQ(Assets::Extensions().back(), ".blob");
    Write("Audio/hit.blob", "ok");
    Write("Audio/bad.blob", "bad");
    Write("Audio/boom.blob", "throw");
    auto blob = Assets::Load<Blob>("Audio/hit");
    ASSERT_NE(blob, nullptr);
    EXPECT_EQ(blob->bytes, "ok");
    // Blob never sets its name. The asset system takes it from the last part of the path.
    EXPECT_EQ(blob->name(), "hit");
    EXPECT_EQ(Assets::Load<Blob>("Audio/hit"), blob);
    EXPECT_EQ(calls, 1);
    // Once registered, the new kind also answers untyped loads, and from the same cached instance.
    EXPECT_EQ(Assets::Load<Object>("Audio/hit"), blob);
    EXPECT_EQ(Assets::Load<Blob>("Audio/bad"), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "not a blob"));
    EXPECT_EQ(Assets::Load<Blob>("Audio/boom"), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "blob reader crashed"));
    EXPECT_EQ(ErrorsNaming("Audio/bad") + ErrorsNaming("Audio/boom"), 2);
    // A lone dot is not an extension and is rejected with an exception, not a logged error.
    EXPECT_THROW(Assets::RegisterLoader(".", typeid(Blob), [](auto&, auto&) { return nullptr; }),
                 std::invalid_argument);
    EXPECT_EQ(Assets::TypeName(typeid(Blob)), "Blob");
}

// ------------------------------------------------------------------ asynchronous loads

TEST_F(AssetTest, LoadAsyncCompletesOnALaterFrame) {
    Write("A/Text.json", R"("x")");
    auto task = Assets::LoadAsync<TextAsset>("A/Text");
    EXPECT_FALSE(task.IsCompleted());
    rt.Step(0.016);
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), Assets::Load<TextAsset>("A/Text"));

    // Even a cached asset is delivered a frame later; a failure completes with null.
    auto cached = Assets::LoadAsync<TextAsset>("A/Text");
    auto missing = Assets::LoadAsync<TextAsset>("A/Missing");
    EXPECT_FALSE(cached.IsCompleted());
    // The error is logged when the load is requested, before any frame has run. Only the null
    // result waits for the next frame, and no second error comes with it.
    EXPECT_EQ(ErrorsNaming("A/Missing"), 1);
    rt.Step(0.016);
    EXPECT_NE(cached.Result(), nullptr);
    EXPECT_EQ(missing.Result(), nullptr);
    EXPECT_EQ(ErrorsNaming("A/Missing"), 1);
}

TEST_F(AssetTest, LoadAsyncHonoursTheSimulatedLatency) {
    Write("A/Slow.json", R"(1)");
    Assets::SetSimulatedLatency(0.5);
    auto task = Assets::LoadAsync<TextAsset>("A/Slow");
    rt.Step(0.2);
    rt.Step(0.2);
    // 0.4 s have passed of the 0.5 s latency. The third step brings it to 0.6 s.
    EXPECT_FALSE(task.IsCompleted());
    rt.Step(0.2);
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_NE(task.Result(), nullptr);
}

TEST_F(AssetTest, LoadAsyncCanBeCancelledAndAwaited) {
    Write("A/One.json", R"(1)");
    CancellationTokenSource cts;
    auto canceled = Assets::LoadAsync<TextAsset>("A/One", cts.Token());
    // Cancelling before the load is delivered makes the task end as canceled instead of with a
    // result.
    cts.Cancel();
    rt.Step(0.016);
    EXPECT_TRUE(canceled.IsCanceled());

    // The path is taken by value, so it lives in the coroutine's frame and stays valid across the
    // co_await. The lambda captures nothing, so the coroutine does not depend on the lambda object
    // either.
    auto consumer = [](std::string path) -> Task<std::string> {
        auto load = Assets::LoadAsync<TextAsset>(std::move(path));
        auto text = co_await load;
        co_return text ? text->text() : std::string("none");
    };
    auto result = consumer("A/One");
    // One frame completes the load, resumes the coroutine and finishes its task as well.
    rt.Step(0.016);
    ASSERT_TRUE(result.IsCompleted());
    EXPECT_EQ(result.Result(), "1");
}

// ------------------------------------------------------------------ instantiate and scenes

TEST_F(AssetTest, InstantiateByTemplateOrPath) {
    Write("T/Ball.prefab.json", R"({"components": [{"type": "Tests.Assets.Marker"}]})");
    auto byPath = Assets::Instantiate("T/Ball");
    ASSERT_NE(byPath, nullptr);
    auto byPrefab = Assets::Instantiate(Assets::Load<Prefab>("T/Ball"));
    ASSERT_NE(byPrefab, nullptr);
    // Both ways use the same prefab, but each call builds a new object.
    EXPECT_NE(byPath, byPrefab);
    // A null prefab and a missing path each return null and log one error, which gives the 2
    // below.
    EXPECT_EQ(Assets::Instantiate(std::shared_ptr<Prefab>()), nullptr);
    EXPECT_EQ(Assets::Instantiate("T/None"), nullptr);
    EXPECT_EQ(log.Count(LogType::Error), 2);
}

TEST_F(AssetTest, LoadSceneBuildsItsRootsAndAnnouncesIt) {
    Write("Scenes/Game.scene.json", R"({"roots": [
        {"name": "Controller", "components": [{"type": "Tests.Assets.Marker", "fields": {
            "partner": {"ref": "Canvas/Page"}, "note": "ctl"}}]},
        {"name": "Canvas", "children": [{"name": "Page", "components": [{"type": "Tests.Assets.Marker"}]}]},
        {"name": "Hidden", "active": false, "components": [{"type": "Tests.Assets.Marker"}]}
    ]})");
    auto keep = GameObject::Create("Old");
    std::vector<std::string> announced;
    // Records the root count at the moment of the event, to show that the scene is already
    // complete when it is announced. The handler refers to a local, so it is removed right after
    // the load.
    int id = SceneManager::Instance().sceneLoaded.Add([&](Scene& s, LoadSceneMode) {
        announced.push_back(s.name() + ":" + std::to_string(s.rootCount()));
    });
    Scene* scene = Assets::LoadScene("Scenes/Game");
    SceneManager::Instance().sceneLoaded.Remove(id);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->name(), "Game");
    EXPECT_EQ(&SceneManager::Instance().activeScene(), scene);
    EXPECT_TRUE(keep->IsDestroyed());  // single mode unloaded the old scene
    EXPECT_EQ(announced, std::vector<std::string>{"Game:3"});
    auto roots = scene->GetRootGameObjects();
    ASSERT_EQ(roots.size(), 3u);
    auto marker = roots[0]->GetComponent<Marker>();
    EXPECT_TRUE(marker->partnerSeenInAwake);  // a reference across roots, wired before Awake
    // The reference "Canvas/Page" was resolved by names from a root down to its child, into the
    // object built for this scene.
    EXPECT_EQ(marker->partner.Get().get(), &roots[1]->transform().Find("Page")->gameObject());
    EXPECT_FALSE(roots[2]->activeSelf());
    // Hidden is missing from the list because the marker of an inactive object does not awake.
    EXPECT_EQ(g_awoken, (std::vector<std::string>{"Controller", "Page"}));
}

// Covers an unknown component type, a file without roots and a missing file. The old object has to
// survive all three, since the default single mode would have destroyed it had unloading begun.
TEST_F(AssetTest, ABadSceneFailsBeforeAnythingIsUnloaded) {
    Write("Scenes/Bad.scene.json", R"({"roots": [{"components": [{"type": "No.Such.Type"}]}]})");
    Write("Scenes/NoRoots.scene.json", R"({"objects": []})");
    auto keep = GameObject::Create("Stays");
    EXPECT_EQ(Assets::LoadScene("Scenes/Bad"), nullptr);
    EXPECT_EQ(Assets::LoadScene("Scenes/NoRoots"), nullptr);
    EXPECT_EQ(Assets::LoadScene("Scenes/Missing"), nullptr);
    EXPECT_FALSE(keep->IsDestroyed());
    EXPECT_EQ(log.Count(LogType::Error), 3);
    EXPECT_TRUE(log.Contains(LogType::Error, "No.Such.Type"));
}

// The old scene stays active and keeps its objects. The second root comes from a prefab: the name
// in the scene file replaces the prefab's own, and its child comes along.
TEST_F(AssetTest, AdditiveSceneKeepsTheActiveScene) {
    Write("T/Piece.prefab.json", R"({"children": [{"name": "Bit"}]})");
    Write("Scenes/Extra.scene.json",
          R"({"roots": [{"name": "ExtraRoot"}, {"prefab": "T/Piece", "name": "Placed"}]})");
    Scene& before = SceneManager::Instance().activeScene();
    auto keep = GameObject::Create("Stays");
    Scene* extra = Assets::LoadScene("Scenes/Extra", LoadSceneMode::Additive);
    ASSERT_NE(extra, nullptr);
    EXPECT_EQ(&SceneManager::Instance().activeScene(), &before);
    ASSERT_EQ(extra->rootCount(), 2);
    EXPECT_EQ(extra->GetRootGameObjects()[1]->name(), "Placed");
    EXPECT_NE(extra->GetRootGameObjects()[1]->transform().Find("Bit"), nullptr);
    EXPECT_FALSE(keep->IsDestroyed());
}

TEST_F(AssetTest, LoadSceneAsyncCompletesLaterAndCanWaitForActivation) {
    Write("Scenes/Level.scene.json", R"({"roots": [
        {"name": "On", "components": [{"type": "Tests.Assets.Marker"}]},
        {"name": "Off", "active": false, "components": [{"type": "Tests.Assets.Marker"}]}]})");
    Assets::SetSimulatedLatency(0.1);
    // The last argument holds back activation, so the scene is built once the latency has passed
    // but its components do not awake yet.
    auto task = Assets::LoadSceneAsync("Scenes/Level", LoadSceneMode::Single, false);
    rt.Step(0.05);
    EXPECT_FALSE(task.IsCompleted());
    EXPECT_EQ(SceneManager::Instance().GetSceneByName("Level"), nullptr);
    rt.Step(0.05);
    ASSERT_TRUE(task.IsCompleted());
    Scene* scene = task.Result();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->rootCount(), 2);
    EXPECT_TRUE(g_awoken.empty());  // held until activation
    // Activation reports true only for a scene that was waiting, so the second call below returns
    // false. An object declared inactive stays inactive and does not awake.
    EXPECT_TRUE(Assets::ActivateScene(*scene));
    EXPECT_EQ(g_awoken, std::vector<std::string>{"On"});
    EXPECT_FALSE(scene->GetRootGameObjects()[1]->activeSelf());
    EXPECT_FALSE(Assets::ActivateScene(*scene));

    // A missing scene does not fault the task. It completes after the latency with a null scene.
    auto failed = Assets::LoadSceneAsync("Scenes/Missing");
    rt.Step(0.2);
    ASSERT_TRUE(failed.IsCompleted());
    EXPECT_EQ(failed.Result(), nullptr);
}
