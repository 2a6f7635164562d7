/*
 * Exercises the resource manager through its public calls and checks which handles it keeps, gives
 * back and in what order. Most tests use a recording loader: an asynchronous load stays pending
 * until the test completes its source, and each release is noted with the handle's id, so load
 * order can be compared with release order. A second group runs the manager on the real built-in
 * loaders, where time moves only when the test steps a manually clocked runtime. Each fixture test
 * gets a fresh manager, so expected handle ids start at 1. The rest check a handle node on its own
 * and the shipped settings.
 */
#include <gtest/gtest.h>

#include "support/TestSupport.h"

#include <algorithm>
#include <any>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "framework/ManagerRegistry.h"
#include "framework/Orrin.h"
#include "framework/Res/AAResHandler.h"
#include "framework/Res/AAResManager.h"
#include "framework/Res/AssetDatabaseLoader.h"
#include "framework/Res/BuiltinJsonLoader.h"
#include "framework/Res/IAssetLoader.h"
#include "framework/Res/ResManagerBase.h"
#include "framework/Res/ResSettings.h"
#include "platform/Assets.h"
#include "platform/Clock.h"
#include "platform/Debug.h"
#include "platform/Runtime.h"
#include "platform/SceneManager.h"
#include "platform/Task.h"
#include "platform/TextAsset.h"

using namespace OFramework::Res;
using Engine::LogType;
using ObjectPtr = std::shared_ptr<Engine::Object>;

namespace {

// The asset type that typed requests ask for. OtherAsset shares only the Engine::Object base with
// it, so a cast from one to the other yields null, which the wrong-type cases rely on.
class TestAsset : public Engine::Object {
public:
    explicit TestAsset(std::string n) { SetName(std::move(n)); }
};
class OtherAsset : public Engine::Object {};

/// Records every load and release; asynchronous loads wait until the test completes them.
class FakeLoader : public IAssetLoader {
public:
    struct Load {
        std::string path;
        std::type_index type;
        // LoadAsync returns this source's task, so setting a result or an exception here completes
        // the load that the manager is waiting for.
        Engine::TaskCompletionSource<ObjectPtr> done;
    };
    struct SceneLoad {
        std::string path;
        Engine::LoadSceneMode mode;
        bool activateOnLoad;
        int priority;
        Engine::TaskCompletionSource<Engine::Scene*> done;
    };

    Engine::Task<ObjectPtr> LoadAsync(const std::string& path, std::type_index type) override {
        // Throws before recording, so a load that fails this way leaves the loads list empty and
        // has no source to complete.
        if (throwOnLoad) throw std::runtime_error("loader broke");
        loads.push_back(Load{path, type, {}});
        return loads.back().done.GetTask();
    }
    // Ignores the requested type and returns a TestAsset named after the path. Asking the manager
    // for another type therefore tests the manager's own type check.
    ObjectPtr LoadSync(const std::string& path, std::type_index type) override {
        syncLoads.emplace_back(path, type);
        return std::make_shared<TestAsset>(path);
    }
    // Puts an OtherAsset between two TestAssets, so an untyped listing has three entries and a
    // listing of TestAsset has two.
    std::vector<ObjectPtr> LoadAllSync(const std::string& folder, std::type_index) override {
        return {std::make_shared<TestAsset>(folder + "/a"), std::make_shared<OtherAsset>(),
                std::make_shared<TestAsset>(folder + "/b")};
    }
    Engine::Task<Engine::Scene*> LoadSceneAsync(const std::string& path, Engine::LoadSceneMode mode,
                                                bool activateOnLoad, int priority) override {
        scenes.push_back(SceneLoad{path, mode, activateOnLoad, priority, {}});
        return scenes.back().done.GetTask();
    }
    // Keeps handles in arrival order, which is what makes the release order checkable through
    // ReleasedIds.
    void Release(LoadHandle handle) override { released.push_back(std::move(handle)); }

    std::vector<std::uint64_t> ReleasedIds() const {
        std::vector<std::uint64_t> ids;
        for (auto& h : released) ids.push_back(h.id);
        return ids;
    }

    bool throwOnLoad = false;
    // deque-like stability is not needed: completions go through copies of the sources.
    std::vector<Load> loads;
    std::vector<std::pair<std::string, std::type_index>> syncLoads;
    std::vector<SceneLoad> scenes;
    std::vector<LoadHandle> released;
};

// The factory's result is cast to the concrete type; the cast gives null if the factory built
// something else.
std::shared_ptr<AAResManager> MakeManager() {
    return std::dynamic_pointer_cast<AAResManager>(
        OFramework::ManagerFactory::Create<AAResManager>());
}

class ResManagerTest : public TestSupport::QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        res = MakeManager();
        loader = std::make_shared<FakeLoader>();
        // The loader must be swapped in before the first load, otherwise requests and releases
        // would go to the default loader and not be recorded.
        res->SetLoader(loader);
    }

    /// Starts `n` untyped loads of `path`; the loads stay pending.
    void LoadTimes(const std::string& path, int n) {
        // The returned task is dropped on purpose: these tests look only at the handle, which is
        // filed when the load starts and not when it completes.
        for (int i = 0; i < n; ++i) res->LoadAsync(path).Forget();
    }
    // Returns 0 both for a path without a node and for a node that holds no handles itself. Tests
    // that need to tell these apart call FindHandler directly.
    std::size_t HandlesAt(std::string_view path) const {
        const AAResHandler* node = res->FindHandler(path);
        return node ? node->HandleCount() : 0;
    }

    // Declared before the manager and loader, so it is constructed first and destroyed after both
    // of them.
    Engine::Runtime rt{std::make_shared<Engine::ManualClock>()};
    std::shared_ptr<AAResManager> res;
    std::shared_ptr<FakeLoader> loader;
};

// ---------------------------------------------------------------- manager identity

TEST_F(ResManagerTest, IsTheResourceManagerAndRegistersByName) {
    // SetUp created the manager through the factory, and both the base and the concrete accessor
    // must now lead to that same object.
    EXPECT_EQ(ResManagerBase::Instance(), res.get());
    EXPECT_EQ(AAResManager::Instance(), res.get());
    EXPECT_EQ(res->ToString(), "OFramework.Res.AAResManager");

    OFramework::ManagerRegistry registry;
    registry.Register<AAResManager>();
    const auto* info = registry.Find("OFramework.Res.AAResManager");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isManager);
    EXPECT_TRUE(info->hasParameterlessConstructor);
}

// ---------------------------------------------------------------- the handle tree

TEST_F(ResManagerTest, EveryAsyncLoadFilesOneHandleAlongThePathSegments) {
    LoadTimes("BVB/Prefabs/UI/GamePage", 2);
    // Loading one path twice reaches the loader twice; requests are not merged, so each has its
    // own handle to give back.
    ASSERT_EQ(loader->loads.size(), 2u);
    // An untyped load asks the loader for the common base type.
    EXPECT_EQ(loader->loads[0].type, std::type_index(typeid(Engine::Object)));

    const AAResHandler* root = res->FindRootHandler("BVB");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->key(), "BVB");
    const AAResHandler* prefabs = root->FindChild("Prefabs");
    ASSERT_NE(prefabs, nullptr);
    const AAResHandler* ui = prefabs->FindChild("UI");
    ASSERT_NE(ui, nullptr);
    const AAResHandler* page = ui->FindChild("GamePage");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->HandleCount(), 2u);
    // Handles sit on the node of the last segment only. UI holds none itself but still counts as
    // active because GamePage below it holds two.
    EXPECT_EQ(ui->HandleCount(), 0u);
    EXPECT_TRUE(ui->IsActive());
}

TEST_F(ResManagerTest, ReleasesOneHandlePerCallOldestFirstThenRemovesTheEmptyLeaf) {
    const std::string path = "BVB/Prefabs/UI/GamePage";
    LoadTimes(path, 3);
    res->Release(path);
    res->Release(path);
    // Ids follow load order, so three loads get 1, 2 and 3, and two releases must return 1 and 2
    // while 3 stays filed.
    EXPECT_EQ(loader->ReleasedIds(), (std::vector<std::uint64_t>{1, 2}));
    EXPECT_EQ(HandlesAt(path), 1u);

    res->Release(path);
    EXPECT_EQ(loader->ReleasedIds(), (std::vector<std::uint64_t>{1, 2, 3}));
    EXPECT_EQ(loader->released[2].path, path);
    EXPECT_EQ(loader->released[2].kind, LoadKind::Asset);
    // The emptied chain is pruned up to the root, which stays.
    EXPECT_EQ(res->FindHandler("BVB/Prefabs"), nullptr);
    ASSERT_NE(res->FindRootHandler("BVB"), nullptr);
    EXPECT_EQ(res->FindRootHandler("BVB")->ChildCount(), 0u);

    res->Release(path);  // nothing left to give back
    EXPECT_EQ(loader->released.size(), 3u);
}

TEST_F(ResManagerTest, ReleasingAFolderReleasesEverythingBelowItAndKeepsTheRoot) {
    LoadTimes("BVB/Prefabs/UI/GamePage", 1);
    LoadTimes("BVB/Prefabs/UI/SuccessPopup", 1);
    LoadTimes("Common/Audios/block_hit", 1);

    // BVB has no handles of its own, so the release goes down the whole subtree and returns ids 1
    // and 2. Id 3 belongs to the Common root and must survive.
    res->Release("BVB");
    EXPECT_EQ(loader->ReleasedIds(), (std::vector<std::uint64_t>{1, 2}));
    const AAResHandler* root = res->FindRootHandler("BVB");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->ChildCount(), 0u);
    // The root node remains as an object, but with no handles in it or below it, it reports itself
    // inactive.
    EXPECT_FALSE(root->IsActive());
    EXPECT_EQ(HandlesAt("Common/Audios/block_hit"), 1u);
}

TEST_F(ResManagerTest, ANodeWithItsOwnHandlesGivesThoseBackBeforeItsChildren) {
    LoadTimes("A/B", 1);    // id 1
    LoadTimes("A/B/C", 2);  // ids 2, 3
    // A/B holds id 1 itself, so this call returns only that handle and leaves the two on C alone.
    res->Release("A/B");
    EXPECT_EQ(loader->ReleasedIds(), (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(HandlesAt("A/B/C"), 2u);
    // Now A/B has no handles of its own, so the same call acts as a folder release: it returns 2
    // and 3 together, and the emptied A/B node is removed.
    res->Release("A/B");
    EXPECT_EQ(loader->ReleasedIds(), (std::vector<std::uint64_t>{1, 2, 3}));
    EXPECT_EQ(res->FindHandler("A/B"), nullptr);
}

TEST_F(ResManagerTest, ReleasingWhatWasNeverLoadedDoesNothing) {
    LoadTimes("BVB/Prefabs/UI/GamePage", 1);
    // Covers an unknown root, an unknown child, a path that goes deeper than a leaf, an empty path
    // and a leading slash. None may fall back to the nearest existing node, or GamePage would lose
    // its handle.
    for (const char* path :
         {"Nope/Path", "BVB/Prefabs/Other", "BVB/Prefabs/UI/GamePage/Deeper", "", "/BVB"}) {
        res->Release(path);
    }
    EXPECT_TRUE(loader->released.empty());
    EXPECT_EQ(HandlesAt("BVB/Prefabs/UI/GamePage"), 1u);
}

TEST_F(ResManagerTest, APathStartingWithASlashIsLoadedButNotFiled) {
    res->LoadAsync("/Abs/Thing").Forget();
    ASSERT_EQ(loader->loads.size(), 1u);
    EXPECT_EQ(loader->loads[0].path, "/Abs/Thing");
    // The leading slash makes the first segment empty, so no root is created. The load still runs,
    // but no later release can return its handle.
    EXPECT_EQ(res->RootCount(), 0u);
    res->Release("/Abs/Thing");
    // Shows that the slash is not stripped when filing: the asset cannot be found under Abs
    // either.
    res->Release("Abs");
    EXPECT_TRUE(loader->released.empty());
}

TEST_F(ResManagerTest, ReleaseAcceptsEveryKindOfStringAndRefusesAnythingElse) {
    // Four loads for the four string forms below, so each form must release exactly one handle.
    LoadTimes("P/x", 4);
    res->Release(std::string("P/x"));
    res->Release("P/x");
    res->Release(std::string_view("P/x"));
    char buffer[] = "P/x";
    // A mutable char pointer is a different type from a const one once type-erased, so it needs
    // its own check.
    res->Release(static_cast<char*>(buffer));
    EXPECT_EQ(loader->released.size(), 4u);
    EXPECT_EQ(log.Count(LogType::Error), 0);

    LoadTimes("P/x", 1);
    // An integer and an empty any each log the same error and release nothing; the fifth handle
    // stays filed.
    res->Release(42);
    res->Release(std::any());
    EXPECT_EQ(loader->released.size(), 4u);
    EXPECT_EQ(log.Count(LogType::Error, "Error param is not string! 本模块只支持通过路径卸载资源"),
              2);
}

TEST(AAResHandlerTest, IgnoresPathsOfOtherNodesAndTrailingSlashes) {
    auto loader = std::make_shared<FakeLoader>();
    AAResHandler node("BVB");
    // A node accepts only paths whose first segment is its own key, so Other/x and the empty path
    // are dropped. BVB/ matches the key but has an empty segment after the slash and is dropped
    // too.
    node.AddHandle("Other/x", LoadHandle{1, "Other/x"}, loader);
    node.AddHandle("", LoadHandle{2, ""}, loader);
    node.AddHandle("BVB/", LoadHandle{3, "BVB/"}, loader);
    EXPECT_FALSE(node.IsActive());
    node.AddHandle("BVB", LoadHandle{4, "BVB"}, loader);
    node.AddHandle("BVB/x", LoadHandle{5, "BVB/x"}, loader);
    // Id 4 lands on the node itself and id 5 on its child x. HandleCount covers only the node's
    // own handles, hence 1 and not 2.
    EXPECT_EQ(node.HandleCount(), 1u);
    // Releases the node's own handles before those of its children, giving 4 and then 5.
    node.ReleaseAllHandles();
    EXPECT_EQ(loader->ReleasedIds(), (std::vector<std::uint64_t>{4, 5}));
    EXPECT_FALSE(node.IsActive());
}

// ---------------------------------------------------------------- asynchronous loads

TEST_F(ResManagerTest, LoadAsyncCompletesFirstThenCallsTheCallbackWithTheSameAsset) {
    std::vector<std::string> order;
    // Declared before the load because the callback reads it by reference. The load must still be
    // pending when the assignment happens, or the callback would see an unassigned task.
    Engine::Task<std::shared_ptr<TestAsset>> task;
    task = res->LoadAsync<TestAsset>("Game/Icon", [&](const std::shared_ptr<TestAsset>& asset) {
        order.push_back(task.IsCompleted() ? "callback after completion" : "callback early");
        order.push_back(asset ? asset->name() : "null");
    });
    ASSERT_EQ(loader->loads.size(), 1u);
    EXPECT_EQ(loader->loads[0].type, std::type_index(typeid(TestAsset)));
    EXPECT_FALSE(task.IsCompleted());

    auto asset = std::make_shared<TestAsset>("icon");
    // Completion runs straight through to the manager's task and the callback; no runtime step is
    // needed with this loader.
    loader->loads[0].done.TrySetResult(asset);
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), asset);
    EXPECT_EQ(order, (std::vector<std::string>{"callback after completion", "icon"}));
}

TEST_F(ResManagerTest, AFailedLoadCompletesWithNullAndItsHandleIsStillFiled) {
    // The errors field is the number of error logs expected. A faulted task or a throwing loader
    // logs one, while a null result or an asset of the wrong type quietly turns into null.
    struct Case {
        const char* name;
        bool loaderThrows;
        bool completesWithError;
        bool wrongType;
        int errors;
    };
    for (const Case& c :
         {Case{"NullResult", false, false, false, 0}, Case{"FaultedTask", false, true, false, 1},
          Case{"LoaderThrows", true, false, false, 1},
          Case{"AssetOfAnotherType", false, false, true, 0}}) {
        SCOPED_TRACE(c.name);
        log.Clear();
        // The checks below use index 0 and exact counts, so records from the previous case must go
        // first.
        loader->loads.clear();
        loader->released.clear();
        loader->throwOnLoad = c.loaderThrows;
        int calls = 0;
        // Starts as a non-null asset, so finding null afterwards proves that the callback ran and
        // was handed null.
        std::shared_ptr<TestAsset> seen = std::make_shared<TestAsset>("sentinel");
        auto task = res->LoadAsync<TestAsset>("Fail/Asset", [&](const auto& a) {
            ++calls;
            seen = a;
        });
        // When the loader throws there is no source to complete; the task must already be finished
        // when LoadAsync returns.
        if (!c.loaderThrows) {
            ASSERT_EQ(loader->loads.size(), 1u);
            if (c.completesWithError) {
                loader->loads[0].done.TrySetException(
                    std::make_exception_ptr(std::runtime_error("disk on fire")));
            } else {
                loader->loads[0].done.TrySetResult(
                    c.wrongType ? ObjectPtr(std::make_shared<OtherAsset>()) : nullptr);
            }
        }
        ASSERT_TRUE(task.IsCompleted());
        // A failure reaches the caller as a null result and not as a faulted task, so code waiting
        // on the task needs no exception handling for it.
        EXPECT_FALSE(task.IsFaulted());
        EXPECT_EQ(task.Result(), nullptr);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(seen, nullptr);
        EXPECT_EQ(log.Count(LogType::Error), c.errors);
        EXPECT_EQ(HandlesAt("Fail/Asset"), 1u);
        // Callers must release failed loads as well. It also empties the path, so the next case
        // again expects exactly one handle.
        res->Release("Fail/Asset");
        EXPECT_EQ(loader->released.size(), 1u);
    }
    loader->throwOnLoad = false;
}

TEST_F(ResManagerTest, ACallbackThatThrowsIsLoggedAndTheTaskStillSucceeds) {
    auto task = res->LoadAsync("X/y", [](const ObjectPtr&) { throw std::runtime_error("oops"); });
    loader->loads[0].done.TrySetResult(std::make_shared<TestAsset>("y"));
    ASSERT_TRUE(task.IsCompleted());
    // The callback's exception is caught and logged apart from the load, so the loaded asset still
    // reaches whoever waits on the task.
    EXPECT_NE(task.Result(), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Error, "oops"));
}

TEST_F(ResManagerTest, LoadAllAsyncKeepsPathOrderAndCallsBackAfterAllHaveCompleted) {
    const std::vector<std::string> paths = {"B/one", "B/two", "B/three"};
    std::vector<std::shared_ptr<TestAsset>> fromCallback;
    int calls = 0;
    Engine::Task<std::vector<std::shared_ptr<TestAsset>>> task;
    bool completedBeforeCallback = false;
    task = res->LoadAllAsync<TestAsset>(paths, [&](const auto& list) {
        ++calls;
        completedBeforeCallback = task.IsCompleted();
        fromCallback = list;
    });
    // All loads start at once.
    ASSERT_EQ(loader->loads.size(), 3u);
    for (size_t i = 0; i < paths.size(); ++i) EXPECT_EQ(loader->loads[i].path, paths[i]);
    EXPECT_EQ(HandlesAt("B/two"), 1u);

    auto three = std::make_shared<TestAsset>("three");
    auto one = std::make_shared<TestAsset>("one");
    // Completes in the order three, one, two. The result must still follow the order of the paths,
    // with index 2 holding the asset that finished first.
    loader->loads[2].done.TrySetResult(three);
    loader->loads[0].done.TrySetResult(one);
    // Two of three loads are done, so neither the task nor the callback may have fired yet.
    EXPECT_FALSE(task.IsCompleted());
    EXPECT_EQ(calls, 0);
    loader->loads[1].done.TrySetResult(nullptr);  // a failed load leaves its slot null

    ASSERT_TRUE(task.IsCompleted());
    const std::vector<std::shared_ptr<TestAsset>> expected = {one, nullptr, three};
    EXPECT_EQ(task.Result(), expected);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(completedBeforeCallback);
    EXPECT_EQ(fromCallback, expected);
}

TEST_F(ResManagerTest, LoadAllAsyncOfNoPathsCompletesEmpty) {
    int calls = 0;
    auto task = res->LoadAllAsync(
        {}, [&](const std::vector<ObjectPtr>& list) { calls += list.empty() ? 1 : 100; });
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_TRUE(task.Result().empty());
    EXPECT_EQ(calls, 1);
}

TEST_F(ResManagerTest, LoadSceneAsyncForwardsItsDefaultsAndFilesASceneHandle) {
    // Leaves out mode, activation and priority, so the values checked below are the manager's own
    // defaults.
    auto task = res->LoadSceneAsync("Scenes/Game");
    ASSERT_EQ(loader->scenes.size(), 1u);
    EXPECT_EQ(loader->scenes[0].mode, Engine::LoadSceneMode::Single);
    EXPECT_TRUE(loader->scenes[0].activateOnLoad);
    EXPECT_EQ(loader->scenes[0].priority, 100);
    EXPECT_EQ(HandlesAt("Scenes/Game"), 1u);

    Engine::Scene& scene = Engine::SceneManager::Instance().activeScene();
    loader->scenes[0].done.TrySetResult(&scene);
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), &scene);

    res->LoadSceneAsync("Scenes/Extra", Engine::LoadSceneMode::Additive, false, 7).Forget();
    EXPECT_EQ(loader->scenes[1].mode, Engine::LoadSceneMode::Additive);
    EXPECT_FALSE(loader->scenes[1].activateOnLoad);
    EXPECT_EQ(loader->scenes[1].priority, 7);

    // Both scene handles lie under the Scenes folder. Extra is released although its load is still
    // pending, since its handle was filed at the start.
    res->Release("Scenes");
    ASSERT_EQ(loader->released.size(), 2u);
    EXPECT_EQ(loader->released[0].kind, LoadKind::Scene);
}

// ---------------------------------------------------------------- synchronous loads

TEST_F(ResManagerTest, SyncLoadsGoToTheLoaderAreTypedAndAreNotFiled) {
    auto any = res->LoadSync("Cfg/Table");
    ASSERT_NE(any, nullptr);
    EXPECT_EQ(any->name(), "Cfg/Table");
    EXPECT_NE(res->LoadSync<TestAsset>("Cfg/Table"), nullptr);
    // The loader did return an object, but it is a TestAsset, so the typed call gives null. The
    // count of three below shows that this request still reached the loader.
    EXPECT_EQ(res->LoadSync<OtherAsset>("Cfg/Table"), nullptr);
    ASSERT_EQ(loader->syncLoads.size(), 3u);
    EXPECT_EQ(loader->syncLoads[1].second, std::type_index(typeid(TestAsset)));

    EXPECT_EQ(res->LoadAllSync("Cfg").size(), 3u);
    // Entries that fail the cast are left out and not returned as null: two of the three objects
    // remain.
    EXPECT_EQ(res->LoadAllSync<TestAsset>("Cfg").size(), 2u);
    EXPECT_EQ(res->RootCount(), 0u);
}

// ---------------------------------------------------------------- the built-in loader

class BuiltinLoaderTest : public TestSupport::QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        res = MakeManager();
        res->SetLoader(std::make_shared<BuiltinJsonLoader>());
        // Read back from the manager and cast, so it is null if the manager is not really using
        // the loader it was given.
        builtin = std::dynamic_pointer_cast<BuiltinJsonLoader>(res->Loader());
    }
    Engine::Runtime rt{std::make_shared<Engine::ManualClock>()};
    std::shared_ptr<AAResManager> res;
    std::shared_ptr<BuiltinJsonLoader> builtin;
};

TEST_F(BuiltinLoaderTest, ServesJsonAssetsSynchronously) {
    ASSERT_NE(builtin, nullptr);
    auto asset = res->LoadSync<JsonAsset>("Orrin/Settings/ResSettings");
    ASSERT_NE(asset, nullptr);
    // The asset's name is only the last path segment; the full path is available separately
    // through path().
    EXPECT_EQ(asset->name(), "ResSettings");
    EXPECT_EQ(asset->json().at("netResCachePath"), "NetResources");
    EXPECT_NE(res->LoadSync("Orrin/Settings/ResSettings"), nullptr);
    EXPECT_EQ(res->LoadSync<TestAsset>("Orrin/Settings/ResSettings"), nullptr);
    EXPECT_EQ(res->LoadSync("Orrin/Settings/Missing"), nullptr);
    // A path that climbs out of the asset root yields null, just like a missing asset.
    EXPECT_EQ(res->LoadSync("../outside"), nullptr);
}

TEST_F(BuiltinLoaderTest, LoadAllSyncListsAFolderInPathOrder) {
    auto all = res->LoadAllSync<JsonAsset>("Orrin/Settings");
    std::vector<std::string> paths;
    for (auto& a : all) paths.push_back(a->path());
    EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end()));
    EXPECT_NE(std::find(paths.begin(), paths.end(), "Orrin/Settings/OrrinSettings"), paths.end());
    EXPECT_NE(std::find(paths.begin(), paths.end(), "Orrin/Settings/ResSettings"), paths.end());
    // Folders get the same treatment as single assets: one that leads outside the root lists
    // nothing, as does one that does not exist.
    EXPECT_TRUE(res->LoadAllSync("Orrin/../..").empty());
    EXPECT_TRUE(res->LoadAllSync("No/Such/Folder").empty());
    EXPECT_TRUE(res->LoadAllSync<TestAsset>("Orrin/Settings").empty());
}

TEST_F(BuiltinLoaderTest, LoadAsyncCompletesInALaterFrameAfterTheSimulatedLatency) {
    auto task = res->LoadAsync<JsonAsset>("Orrin/Settings/ResSettings");
    EXPECT_FALSE(task.IsCompleted());
    // With the default latency one small step is enough, but the load never completes inside the
    // LoadAsync call itself.
    rt.Step(0.01);
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_NE(task.Result(), nullptr);

    builtin->SetSimulatedLatency(0.5);
    auto slow = res->LoadAsync("Orrin/Settings/OrrinSettings");
    // With a latency of 0.5, the steps add up to 0.25 + 0.2 = 0.45, still too early. The next 0.1
    // brings 0.55 and completes the load.
    rt.Step(0.25);
    rt.Step(0.2);
    EXPECT_FALSE(slow.IsCompleted());
    rt.Step(0.1);
    ASSERT_TRUE(slow.IsCompleted());
    EXPECT_NE(slow.Result(), nullptr);

    auto missing = res->LoadAsync("Orrin/Settings/Missing");
    // Steps 0.9 in total, past the 0.5 latency, so the missing asset has had time to finish with
    // null.
    for (int i = 0; i < 3; ++i) rt.Step(0.3);
    ASSERT_TRUE(missing.IsCompleted());
    EXPECT_EQ(missing.Result(), nullptr);

    res->Release("Orrin");
    // Three loads were started under Orrin, and the one for the missing asset also filed a handle,
    // so three come back.
    EXPECT_EQ(builtin->ReleasedCount(), 3);
}

TEST_F(BuiltinLoaderTest, HasNoScenes) {
    auto task = res->LoadSceneAsync("Scenes/Game");
    // Completes at once with null, without a runtime step, and leaves a warning that names the
    // requested scene.
    ASSERT_TRUE(task.IsCompleted());
    EXPECT_EQ(task.Result(), nullptr);
    EXPECT_TRUE(log.Contains(LogType::Warning, "Scenes/Game"));
}

TEST_F(BuiltinLoaderTest, SetLoaderNullRestoresTheBuiltinOne) {
    res->SetLoader(std::make_shared<FakeLoader>());
    res->SetLoader(nullptr);
    // The next test finds an AssetDatabaseLoader after the same call, so the default loader can be
    // cast to both types.
    EXPECT_NE(std::dynamic_pointer_cast<BuiltinJsonLoader>(res->Loader()), nullptr);
}

TEST_F(BuiltinLoaderTest, TheDefaultLoaderServesTheAssetDatabaseAndUnloadsOnTheLastRelease) {
    res->SetLoader(nullptr);
    ASSERT_NE(std::dynamic_pointer_cast<AssetDatabaseLoader>(res->Loader()), nullptr);
    const std::string path = "Orrin/Settings/ResSettings";
    auto first = res->LoadAsync<Engine::TextAsset>(path);
    auto second = res->LoadAsync<Engine::TextAsset>(path);
    rt.Step(0.01);
    ASSERT_TRUE(first.IsCompleted() && second.IsCompleted());
    ASSERT_NE(first.Result(), nullptr);
    // Both loads yield the same object, yet each filed its own handle, so it takes two releases to
    // unload the asset.
    EXPECT_EQ(first.Result(), second.Result());
    EXPECT_NE(res->LoadSync<JsonAsset>(path), nullptr);  // data records stay available as JSON

    res->Release(std::string(path));
    EXPECT_TRUE(Engine::Assets::IsLoaded(path));  // one handle left
    res->Release(std::string(path));
    // Loaded state follows the handles: the asset counts as unloaded although both finished tasks
    // still hold a pointer to it.
    EXPECT_FALSE(Engine::Assets::IsLoaded(path));
}

// ---------------------------------------------------------------- settings

TEST(ResSettingsTest, ShipsWithTheCacheFolder) {
    auto settings = OFramework::Orrin::GetSettings<ResSettings>();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->netResCachePath, "NetResources");
    EXPECT_EQ(settings->SettingsName(), "资源管理器设置");
    // A default-constructed object carries the same folder as the loaded settings, so the two
    // values must be changed together.
    EXPECT_EQ(ResSettings().netResCachePath, "NetResources");
    EXPECT_EQ(OFramework::SettingsBase::ResourcePath(ResSettings::TypeName),
              "Orrin/Settings/ResSettings");
}

}  // namespace
