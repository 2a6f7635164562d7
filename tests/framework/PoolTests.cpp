/*
 * Exercises a self-creating singleton component and the game object pool that lives on one, with
 * the pointer set from the pool storage header tested by itself in between. The singleton fixture
 * starts a new run for each test and clears the test component's static records; the pool fixture
 * builds on it, fetches the pool and supplies constructors that count what they make. Tests park
 * objects with PreCreate or Return, take them back with Get, and read the count to tell a reused
 * object from a new one. Where a test destroys something, it steps the runtime before checking the
 * effect.
 */
#include <gtest/gtest.h>

#include "support/TestSupport.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/Res/GameObjectPool.h"
#include "framework/Res/MonoSingleton.h"
#include "framework/Res/PoolStorage.h"
#include "platform/Clock.h"
#include "platform/Component.h"
#include "platform/Debug.h"
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Runtime.h"
#include "platform/SceneManager.h"

using namespace OFramework::Res;
using Engine::GameObject;
using Engine::LogType;
using Engine::Vector3;

namespace Game::Fx {
/// A component without a TypeName: its pool goes by the C++ class name.
class Spark : public Engine::Component {};
}  // namespace Game::Fx

namespace {

// Counts its enable and disable calls, so a test can tell how often a ball went through the
// inactive pool container and back.
class Ball : public Engine::Component {
public:
    // The dotted name matters to the typed pools: they are expected to use its last segment, so
    // this type's pool is "Ball".
    static constexpr std::string_view TypeName = "Game.BVB.Ball";
    int enables = 0;
    int disables = 0;

protected:
    void OnEnable() override { ++enables; }
    void OnDisable() override { ++disables; }
};

// Its records are static because they are read after the instance has been destroyed. They
// therefore outlive a test too, and the fixture has to clear them in SetUp.
class TestSingleton : public OFramework::MonoSingleton<TestSingleton> {
public:
    static constexpr std::string_view TypeName = "Tests.Res.TestSingleton";
    static inline int destroyHooks = 0;
    static inline TestSingleton* seenInAwake = nullptr;

protected:
    // Asks for the instance from inside Awake, which can run while an outer Instance() call is
    // still creating this component. Only the raw pointer is kept, so the record does not prolong
    // the component's life.
    void Awake() override { seenInAwake = Instance().get(); }
    void OnSingletonDestory() override { ++destroyHooks; }
};

Engine::Scene& ActiveScene() {
    return Engine::SceneManager::Instance().activeScene();
}
Engine::Scene& PersistentScene() {
    return Engine::SceneManager::Instance().dontDestroyOnLoadScene();
}

class SingletonTest : public TestSupport::QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        // The last run's instance and quitting flag ended with it: rt is a new run.
        TestSingleton::destroyHooks = 0;
        // Drops the pointer an earlier test may have left, since the component it referred to
        // belonged to a run that is over.
        TestSingleton::seenInAwake = nullptr;
    }
    // As a member it is constructed before SetUp runs, so a derived fixture can already ask for
    // singletons there.
    Engine::Runtime rt{std::make_shared<Engine::ManualClock>()};
};

// ---------------------------------------------------------------- MonoSingleton

TEST_F(SingletonTest, CreatesOneNamedObjectThatSurvivesSceneLoads) {
    auto first = TestSingleton::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameObject().name(), "(singleton) Tests.Res.TestSingleton");
    EXPECT_EQ(first->gameObject().scene(), &PersistentScene());
    // Awake asked for the instance while it was being made and got this same component.
    EXPECT_EQ(TestSingleton::seenInAwake, first.get());
    // The same pointer and a root count of one together show that neither the nested call in Awake
    // nor this later one made a second object.
    EXPECT_EQ(TestSingleton::Instance(), first);
    EXPECT_EQ(PersistentScene().rootCount(), 1);

    Engine::SceneManager::Instance().LoadScene("Next", Engine::LoadSceneMode::Single);
    EXPECT_EQ(TestSingleton::Instance(), first);
}

TEST_F(SingletonTest, AdoptsAnActiveComponentAlreadyInTheScene) {
    auto holder = GameObject::Create("Holder");
    auto child = GameObject::Create("Child", &holder->transform());
    auto existing = child->AddComponent<TestSingleton>();
    EXPECT_EQ(TestSingleton::Instance(), existing);
    // The component sits on the child, yet the holder is what must move: the whole tree goes to
    // the persistent scene from its root. The active scene is then left with no roots, which also
    // rules out a child detached from its parent.
    EXPECT_EQ(holder->scene(), &PersistentScene());
    EXPECT_EQ(ActiveScene().rootCount(), 0);
}

TEST_F(SingletonTest, IgnoresAnInactiveComponentAndCreatesItsOwn) {
    auto hidden = GameObject::Create("Hidden");
    hidden->SetActive(false);
    auto inactive = hidden->AddComponent<TestSingleton>();
    auto instance = TestSingleton::Instance();
    ASSERT_NE(instance, nullptr);
    // An inactive component does not count as existing, so a second one is created under the
    // generated name instead of the hidden one being switched on.
    EXPECT_NE(instance, inactive);
    EXPECT_EQ(instance->gameObject().name(), "(singleton) Tests.Res.TestSingleton");
}

TEST_F(SingletonTest, ReturnsNullOnceTheInstanceIsDestroyed) {
    auto instance = TestSingleton::Instance();
    auto stray = GameObject::Create("Stray");
    stray->AddComponent<TestSingleton>();
    Engine::Destroy(stray);  // never the instance: changes nothing
    rt.Step(0.01);
    // The stray is a duplicate added after the instance was chosen. Its destruction must neither
    // raise the quitting flag nor run the hook, or one leftover copy would disable the singleton
    // for the rest of the run.
    EXPECT_FALSE(TestSingleton::ApplicationIsQuitting());
    EXPECT_EQ(TestSingleton::destroyHooks, 0);

    Engine::Destroy(instance->gameObjectPtr());
    rt.Step(0.01);
    EXPECT_TRUE(TestSingleton::ApplicationIsQuitting());
    EXPECT_EQ(TestSingleton::destroyHooks, 1);
    // Once the real instance is gone, a request gives null and makes no replacement. The root
    // count is read after this call, so an object created by it would show up there.
    EXPECT_EQ(TestSingleton::Instance(), nullptr);
    EXPECT_EQ(PersistentScene().rootCount(), 0);

    // Clears the quitting state, after which the next request creates an instance again.
    TestSingleton::ResetForTests();
    EXPECT_NE(TestSingleton::Instance(), nullptr);
}

// ---------------------------------------------------------------- pool storage

TEST(PoolStorageTest, SetSurvivesChurnAcrossWrapAndGrowth) {
    // The vector owns the integers for the whole test while the set is given raw pointers, so the
    // addresses stay valid and distinct through every round.
    std::vector<std::shared_ptr<int>> items;
    for (int i = 0; i < 200; ++i) items.push_back(std::make_shared<int>(i));
    ObjectSet set;
    // Repeating the cycle on the same set makes later rounds insert into storage that has already
    // grown and been emptied.
    for (int round = 0; round < 3; ++round) {
        for (auto& p : items) EXPECT_TRUE(set.insert(p.get()));
        for (auto& p : items) EXPECT_FALSE(set.insert(p.get()));
        // Remove every other one, check the rest are still found, then remove them too.
        for (size_t i = 0; i < items.size(); i += 2) EXPECT_TRUE(set.erase(items[i].get()));
        // With the even indexes erased, item 0 must be missing and item 1 present. An erase that
        // broke the search path to a remaining entry would fail here.
        for (size_t i = 0; i < items.size(); ++i)
            EXPECT_EQ(set.contains(items[i].get()), i % 2 == 1) << i;
        for (size_t i = 1; i < items.size(); i += 2) EXPECT_TRUE(set.erase(items[i].get()));
        EXPECT_EQ(set.size(), 0u);
        EXPECT_FALSE(set.erase(items[0].get()));
    }
}

// ---------------------------------------------------------------- GameObjectPool

class PoolTest : public SingletonTest {
protected:
    void SetUp() override {
        SingletonTest::SetUp();
        // Fetched after the base SetUp has cleared the records, so each pool test starts with the
        // pool of its own run.
        pool = GameObjectPool::Instance();
    }

    // The counter goes up before the name is built, so numbering starts at 1: the first object
    // from Maker("b") is "b1". The name is captured by value because the constructor is called
    // after this method returns; the captured fixture must outlive it.
    GameObjectPool::Constructor Maker(const std::string& name) {
        return [this, name] {
            ++made;
            return GameObject::Create(name + std::to_string(made));
        };
    }
    GameObjectPool::TypedConstructor<Ball> BallMaker() {
        return [this] {
            ++made;
            return GameObject::Create("Ball" + std::to_string(made))->AddComponent<Ball>();
        };
    }

    std::shared_ptr<GameObjectPool> pool;
    // Shared by both makers, so it is the total number of objects they have created since it was
    // last set to zero.
    int made = 0;
};

TEST_F(PoolTest, LivesOnASingletonObjectWithAnInactiveContainer) {
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->gameObject().name(), "(singleton) OFramework.Res.GameObjectPool");
    auto container = pool->PoolContainer();
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->name(), "PoolContainer");
    EXPECT_EQ(container->transform().parent(), &pool->transform());
    EXPECT_FALSE(container->activeSelf());
}

TEST_F(PoolTest, PreCreateParksInactiveObjectsUnderThePoolsNode) {
    pool->PreCreate("Effects", Maker("fx"), 3);
    EXPECT_EQ(made, 3);
    EXPECT_EQ(pool->ParkedCount("Effects"), 3u);
    auto parent = pool->PoolParent("Effects");
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->name(), "Effects");
    EXPECT_EQ(parent->transform().parent(), &pool->PoolContainer()->transform());
    ASSERT_EQ(parent->transform().childCount(), 3);
    // Checks the state in the hierarchy, because a parked object is switched off by the inactive
    // container above it.
    EXPECT_FALSE(parent->transform().GetChild(0).gameObject().activeInHierarchy());
}

TEST_F(PoolTest, WithoutAConstructorFailsOnlyWhenOneIsNeeded) {
    EXPECT_THROW(
        {
            try {
                pool->PreCreate("Empty", nullptr, 2);
            } catch (const std::invalid_argument& e) {
                EXPECT_STREQ(e.what(), "Missing Create Function");
                // The inner catch checks the message; rethrowing lets the surrounding EXPECT_THROW
                // check the type. Without it the outer check would see no exception and fail.
                throw;
            }
        },
        std::invalid_argument);
    EXPECT_TRUE(pool->HasPool("Empty"));  // the pool was made first
    EXPECT_THROW(pool->Get("Empty", nullptr), std::invalid_argument);
    EXPECT_THROW(pool->Get<Ball>(nullptr), std::invalid_argument);

    pool->Return("Empty", GameObject::Create("parked"));
    // A null constructor is acceptable while something is parked, because it is needed only when
    // the pool has nothing to give.
    auto got = pool->Get("Empty", nullptr);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->name(), "parked");
}

TEST_F(PoolTest, NamedGetTakesTheOldestAndLeavesItUnderThePoolNode) {
    pool->PreCreate("Blocks", Maker("b"), 2);
    auto first = pool->Get("Blocks", Maker("b"));
    auto second = pool->Get("Blocks", Maker("b"));
    EXPECT_EQ(first->name(), "b1");
    EXPECT_EQ(second->name(), "b2");
    // A named Get does not move the object, so the caller has to reparent it before it can become
    // active in the scene.
    EXPECT_EQ(first->transform().parent(), &pool->PoolParent("Blocks")->transform());
    EXPECT_EQ(pool->Get("Blocks", Maker("b"))->name(), "b3");  // empty: a new one
    EXPECT_EQ(made, 3);
}

TEST_F(PoolTest, ReturningTwiceParksOnceSoTheNextGetsCreate) {
    auto go = GameObject::Create("twice");
    int returns = 0;
    auto counted = [&](const std::shared_ptr<GameObject>&) { ++returns; };
    pool->Return("Balls", go, counted);
    pool->Return("Balls", go, counted);
    EXPECT_EQ(pool->ParkedCount("Balls"), 1u);
    // The second Return is dropped before its callback, so cleanup done there does not run twice
    // on one object.
    EXPECT_EQ(returns, 1);
    EXPECT_EQ(pool->Get("Balls", Maker("new")), go);
    EXPECT_EQ(made, 0);
    // If the object had been parked twice, this take would hand the same object to a second user.
    auto fresh = pool->Get("Balls", Maker("new"));
    EXPECT_NE(fresh, go);
    EXPECT_EQ(made, 1);
}

TEST_F(PoolTest, ReturnIgnoresNullAndDestroyedObjects) {
    pool->Return("Gone", nullptr);
    auto dead = GameObject::Create("dead");
    Engine::Destroy(dead);
    rt.Step(0.01);
    pool->Return("Gone", dead);
    // Null and destroyed objects are turned away before a pool is made, unlike a PreCreate without
    // a constructor, which leaves an empty pool behind.
    EXPECT_FALSE(pool->HasPool("Gone"));
}

TEST_F(PoolTest, ADestroyedParkedObjectCountsAsAnEmptyPool) {
    struct Case {
        const char* name;
        bool typed;
    };
    for (const Case& c : {Case{"Named", false}, Case{"Typed", true}}) {
        SCOPED_TRACE(c.name);
        made = 0;
        auto ball = BallMaker()();
        // Making the ball by hand raised the counter to 1. Starting again from zero means the
        // final count covers only what Get creates.
        made = 0;
        if (c.typed) {
            pool->Return<Ball>(ball);
        } else {
            pool->Return("Shots", ball->gameObjectPtr());
        }
        // Destroyed while parked, so the pool is left with an entry for a dead object; Get must
        // pass over it and call the constructor.
        Engine::Destroy(ball->gameObjectPtr());
        rt.Step(0.01);
        if (c.typed) {
            auto got = pool->Get<Ball>(BallMaker());
            ASSERT_NE(got, nullptr);
            EXPECT_NE(got, ball);
            EXPECT_FALSE(got->IsDestroyed());
        } else {
            auto got = pool->Get("Shots", Maker("shot"));
            ASSERT_NE(got, nullptr);
            EXPECT_FALSE(got->IsDestroyed());
        }
        EXPECT_EQ(made, 1);
    }
}

TEST_F(PoolTest, TypedPoolsGoByTheShortClassName) {
    EXPECT_EQ(GameObjectPool::PoolName<Ball>(), "Ball");
    EXPECT_EQ(GameObjectPool::PoolName<Game::Fx::Spark>(), "Spark");
    pool->PreCreate<Ball>(BallMaker(), 2);
    // A typed pool can be reached by its plain name, so typed and named calls with the same name
    // share one pool.
    EXPECT_EQ(pool->ParkedCount("Ball"), 2u);
    EXPECT_EQ(pool->PoolParent("Ball")->name(), "Ball");
}

TEST_F(PoolTest, TypedGetMovesToTheSceneRootAndReactivates) {
    pool->PreCreate<Ball>(BallMaker(), 1);
    std::shared_ptr<Ball> seen;
    auto ball = pool->Get<Ball>(BallMaker(), [&](const std::shared_ptr<Ball>& b) { seen = b; });
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(seen, ball);
    EXPECT_EQ(made, 1);
    // Unlike the named form, a typed Get detaches the object from the pool's node, which is what
    // makes it active again.
    EXPECT_EQ(ball->transform().parent(), nullptr);
    EXPECT_TRUE(ball->gameObject().activeInHierarchy());
    EXPECT_EQ(ball->enables, 2);  // made active, parked, taken again
    EXPECT_EQ(ball->disables, 1);
}

TEST_F(PoolTest, TypedGetTreatsAParkedObjectWithoutTheComponentAsEmpty) {
    // Parked by name in the pool that typed balls use, this object has no Ball to hand out, so the
    // typed Get must construct one.
    pool->Return("Ball", GameObject::Create("not a ball"));
    auto ball = pool->Get<Ball>(BallMaker());
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(made, 1);
}

TEST_F(PoolTest, TypedReturnResetsLocalPlacementNamedReturnKeepsWorldPlacement) {
    // Moves the pool away from the origin so that local and world positions of parked objects
    // differ and the two forms of Return can be told apart.
    pool->transform().SetPosition(Vector3{10, 0, 0});
    auto ball = BallMaker()();
    ball->transform().SetPosition(Vector3{3, 4, 0});
    ball->transform().SetLocalScale(Vector3{2, 2, 2});
    bool activeInCallback = false;
    pool->Return<Ball>(ball, [&](const std::shared_ptr<Ball>& b) {
        activeInCallback = b->gameObject().activeInHierarchy();
    });
    EXPECT_TRUE(activeInCallback);  // called before it is parked
    EXPECT_EQ(ball->transform().localPosition(), Vector3::zero());
    EXPECT_EQ(ball->transform().localScale(), Vector3::one());
    // The local position was reset to zero, so the ball now stands where the pool does, at x = 10.
    EXPECT_EQ(ball->transform().position(), (Vector3{10, 0, 0}));
    EXPECT_FALSE(ball->gameObject().activeInHierarchy());

    auto go = GameObject::Create("named");
    go->transform().SetPosition(Vector3{5, 6, 0});
    pool->Return("Named", go);
    EXPECT_EQ(go->transform().position(), (Vector3{5, 6, 0}));
    // The world position is kept, so the local one is worked out against the pool: 5 - 10 = -5 in
    // x, with y unchanged at 6.
    EXPECT_EQ(go->transform().localPosition(), (Vector3{-5, 6, 0}));
}

TEST_F(PoolTest, ACallbackThatThrowsIsLoggedAndTheObjectStillMoves) {
    auto go = GameObject::Create("x");
    pool->Return("Throwing", go, [](const auto&) { throw std::runtime_error("bad return"); });
    EXPECT_EQ(pool->ParkedCount("Throwing"), 1u);
    EXPECT_FALSE(go->activeInHierarchy());
    // The null constructor proves that the object comes from the pool, even though the callback
    // throws.
    auto got =
        pool->Get("Throwing", nullptr, [](const auto&) { throw std::runtime_error("bad get"); });
    EXPECT_EQ(got, go);
    EXPECT_TRUE(log.Contains(LogType::Error, "bad return"));
    EXPECT_TRUE(log.Contains(LogType::Error, "bad get"));
}

TEST_F(PoolTest, ADestroyedPoolNodeIsMadeAgain) {
    pool->PreCreate("Fx", Maker("fx"), 1);
    Engine::Destroy(pool->PoolParent("Fx"));
    rt.Step(0.01);
    EXPECT_EQ(pool->PoolParent("Fx"), nullptr);
    auto go = GameObject::Create("again");
    pool->Return("Fx", go);
    // Return builds a new node for the pool when the old one is gone, and puts the object under
    // it.
    ASSERT_NE(pool->PoolParent("Fx"), nullptr);
    EXPECT_EQ(go->transform().parent(), &pool->PoolParent("Fx")->transform());
    // The object parked first went down with the old node: that take counts as empty.
    auto fresh = pool->Get("Fx", Maker("fx"));
    // PreCreate made "fx1", so the object constructed for this take is "fx2". The dead entry was
    // older than the returned object and is used up first; the next take then finds that object.
    EXPECT_EQ(fresh->name(), "fx2");
    EXPECT_EQ(pool->Get("Fx", Maker("fx")), go);
}

}  // namespace
