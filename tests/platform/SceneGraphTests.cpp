/*
 * Drives the scene graph through a Runtime on a manual clock and checks callback order, activity,
 * destruction, transforms, scene loading and teardown. Recorder components append their callbacks
 * to one global list; a test acts, steps a frame, then takes the list and compares it with the
 * expected order. Hooks on a Recorder let a test destroy, create, deactivate or load from inside a
 * callback, while the engine is in the middle of its own pass. Destroy is deferred to the end of
 * the frame, so tests of it step once before they look at the result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Debug.h"
#include "platform/GameObject.h"
#include "platform/PlayerLoop.h"
#include "platform/Runtime.h"
#include "platform/SceneManager.h"
#include "platform/Task.h"

using namespace Engine;

namespace {

// One list for all recorders, so the order between different objects can be checked as well as the
// order within one. Being global, it also keeps the entries of components that are already gone.
std::vector<std::string> g_calls;

/// Records its callbacks as "<object>.<callback>"; hooks let a test act from inside them.
struct Recorder : Component {
    // Each hook receives its own recorder, so a test need not capture the component and thereby
    // keep it alive. An empty hook is skipped.
    std::function<void(Recorder&)> onAwake, onEnable, onUpdate, onDestroy;
    void Awake() override { Note("Awake", onAwake); }
    void OnEnable() override { Note("OnEnable", onEnable); }
    void Start() override { Note("Start", nullptr); }
    void Update() override { Note("Update", onUpdate); }
    void LateUpdate() override { Note("LateUpdate", nullptr); }
    void OnDisable() override { Note("OnDisable", nullptr); }
    void OnDestroy() override { Note("OnDestroy", onDestroy); }

private:
    // The entry is written before the hook runs, so callbacks set off by the hook appear after the
    // one that caused them.
    void Note(const char* what, const std::function<void(Recorder&)>& hook) {
        g_calls.push_back(gameObject().name() + "." + what);
        if (hook) hook(*this);
    }
};

class SceneGraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        Debug::SetStderrEnabled(false);
        g_calls.clear();
    }
    void TearDown() override { Debug::SetStderrEnabled(true); }

    // Empties the list as it returns it, so each expectation covers just the calls made since the
    // previous Take.
    std::vector<std::string> Take() { return std::exchange(g_calls, {}); }

    LogCapture log;
    // Built with the fixture, so the test bodies can create objects at once. It is declared after
    // the log capture and therefore destroyed before it, which lets the capture see the teardown.
    Runtime rt{std::make_shared<ManualClock>()};
};

using Calls = std::vector<std::string>;

}  // namespace

TEST_F(SceneGraphTest, CallbacksRunInLifecycleOrder) {
    auto go = GameObject::Create("a");
    auto rec = go->AddComponent<Recorder>();
    // Awake and OnEnable run inside AddComponent because the object is active. Start waits for the
    // first frame.
    EXPECT_EQ(Take(), (Calls{"a.Awake", "a.OnEnable"}));
    rt.Step(0.02);
    EXPECT_EQ(Take(), (Calls{"a.Start", "a.Update", "a.LateUpdate"}));
    rt.Step(0.02);
    EXPECT_EQ(Take(), (Calls{"a.Update", "a.LateUpdate"}));
    rec->SetEnabled(false);
    // A whole frame passes while the component is disabled. It leaves no entry, so the list below
    // holds only the two switches.
    rt.Step(0.02);
    rec->SetEnabled(true);
    EXPECT_EQ(Take(), (Calls{"a.OnDisable", "a.OnEnable"}));  // Start only once
    Destroy(go);
    EXPECT_TRUE(Take().empty());  // deferred
    rt.Step(0.02);
    // An object marked for destruction still gets its full frame. OnDisable and OnDestroy follow
    // after LateUpdate.
    EXPECT_EQ(Take(), (Calls{"a.Update", "a.LateUpdate", "a.OnDisable", "a.OnDestroy"}));
    rt.Step(0.02);
    EXPECT_TRUE(Take().empty());
}

TEST_F(SceneGraphTest, InactiveParentHoldsBackAwakeUntilActivation) {
    auto parent = GameObject::Create("parent");
    // Switched off before the child exists, so the child's component is added to an object that is
    // inactive in the hierarchy though its own flag is on.
    parent->SetActive(false);
    auto child = GameObject::Create("child", &parent->transform());
    auto rec = child->AddComponent<Recorder>();
    rt.Step(0.02);
    EXPECT_TRUE(Take().empty());
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
    EXPECT_FALSE(rec->isActiveAndEnabled());

    parent->SetActive(true);
    // The callbacks held back run inside SetActive itself, before any frame is stepped. Start
    // still waits for the next frame.
    EXPECT_EQ(Take(), (Calls{"child.Awake", "child.OnEnable"}));
    rt.Step(0.02);
    EXPECT_EQ(Take(), (Calls{"child.Start", "child.Update", "child.LateUpdate"}));

    // Never awoken: destroyed without OnDestroy.
    auto sleeper = GameObject::Create("sleeper");
    // This has to come before AddComponent, which would otherwise call Awake at once and so earn
    // the component an OnDestroy.
    sleeper->SetActive(false);
    sleeper->AddComponent<Recorder>();
    Destroy(sleeper);
    rt.Step(0.02);
    // A search backwards from position 0 can match only at the very start, so this tests for the
    // name as a prefix.
    for (const auto& c : Take()) EXPECT_EQ(c.rfind("sleeper", 0), std::string::npos) << c;
}

TEST_F(SceneGraphTest, ActivityPropagatesThroughTheHierarchy) {
    struct Case {
        bool root, middle, leaf;
        // True only when all three flags are true, since one inactive ancestor is enough to switch
        // the leaf off.
        bool leafInHierarchy;
    };
    // The rows are applied one after another to the same three objects, each starting from the
    // state the row before left.
    const Case cases[] = {
        {true, true, true, true},   {false, true, true, false},   {true, false, true, false},
        {true, true, false, false}, {false, false, false, false},
    };
    auto root = GameObject::Create("root");
    auto middle = GameObject::Create("middle", &root->transform());
    auto leaf = GameObject::Create("leaf", &middle->transform());
    auto rec = leaf->AddComponent<Recorder>();
    // Drops Awake and the first OnEnable, so the list starts from an enabled leaf and its first
    // entry must be OnDisable.
    Take();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.root << c.middle << c.leaf);
        // The flags change one at a time from the top, so a row can pass through a state in
        // between. In the third row the root comes on while the middle is still active, which
        // enables the leaf for a moment before the middle goes off.
        root->SetActive(c.root);
        middle->SetActive(c.middle);
        leaf->SetActive(c.leaf);
        EXPECT_EQ(leaf->activeInHierarchy(), c.leafInHierarchy);
        EXPECT_EQ(rec->isActiveAndEnabled(), c.leafInHierarchy);
        EXPECT_EQ(middle->activeInHierarchy(), c.root && c.middle);
    }
    // OnDisable and OnEnable strictly alternate, never twice in a row; it ends disabled.
    Calls calls = Take();
    // The leaf starts enabled and ends disabled, so the number of switches is odd. Here it is
    // five: the second row disables it, the third and the fourth each enable and disable it again,
    // and the last changes nothing.
    ASSERT_EQ(calls.size() % 2, 1u);
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i], i % 2 == 0 ? "leaf.OnDisable" : "leaf.OnEnable") << i;
}

TEST_F(SceneGraphTest, ACallbackThatDeactivatesItsObjectLeavesNoComponentLive) {
    auto go = GameObject::Create("a");
    // Inactive while the components and the hook are put in place, so that no OnEnable runs before
    // the hook is set.
    go->SetActive(false);
    auto first = go->AddComponent<Recorder>();
    auto second = go->AddComponent<Recorder>();
    first->onEnable = [](Recorder& r) { r.gameObject().SetActive(false); };
    // The first recorder turns the object off again while this call is still activating it. The
    // second must not be left enabled by the outer activation as it carries on.
    go->SetActive(true);
    EXPECT_FALSE(go->activeInHierarchy());
    EXPECT_FALSE(first->isActiveAndEnabled());
    EXPECT_FALSE(second->isActiveAndEnabled());
    // Counted over the whole Runtime, so a component left behind in the bookkeeping would show
    // even if its own flags looked right.
    EXPECT_EQ(rt.scenes().liveComponentCount(), 0);
    rt.Step(0.02);
    for (const auto& c : Take()) EXPECT_NE(c, "a.Update");
}

TEST_F(SceneGraphTest, DestroyIsDeferredAndRefsReadNullAfterwards) {
    auto go = GameObject::Create("victim");
    auto rec = go->AddComponent<Recorder>();
    // The plain handles go and rec keep the memory alive, while a Ref follows the engine's view of
    // the object and reads null once it is destroyed.
    Ref<GameObject> goRef = go;
    Ref<Recorder> recRef = rec;
    // Converted from another Ref to the base type. It must turn null together with the one it was
    // made from.
    Ref<Component> asBase = recRef;
    rt.Step(0.02);
    Take();

    Destroy(go);
    Destroy(go);  // twice is once
    EXPECT_TRUE(goRef);
    // Until the frame ends, an object marked for destruction keeps its components and can be used
    // as before.
    EXPECT_EQ(go->GetComponent<Recorder>(), rec);
    rt.Step(0.02);
    // One OnDisable and one OnDestroy, although Destroy was called twice.
    EXPECT_EQ(Take(), (Calls{"victim.Update", "victim.LateUpdate", "victim.OnDisable",
                             "victim.OnDestroy"}));
    EXPECT_FALSE(goRef);
    EXPECT_FALSE(recRef);
    EXPECT_FALSE(asBase);
    EXPECT_TRUE(goRef == nullptr);
    // Going through a dead Ref throws, even though the memory behind it is still held by go.
    EXPECT_THROW(goRef->name(), NullReferenceException);
    EXPECT_TRUE(IsNull(go));
    EXPECT_EQ(rt.scenes().activeScene().rootCount(), 0);
    // What the test still holds stays readable memory.
    EXPECT_EQ(go->name(), "victim");
    // A destroyed object takes neither components nor children, since nothing would ever tear them
    // down again.
    EXPECT_THROW(go->AddComponent<Recorder>(), NullReferenceException);
    EXPECT_THROW(GameObject::Create("orphan", &go->transform()), NullReferenceException);
}

TEST_F(SceneGraphTest, DestroyFromUpdateOfAnotherOrOfItself) {
    auto killer = GameObject::Create("killer");
    auto victim = GameObject::Create("victim");
    auto suicidal = GameObject::Create("suicidal");
    Ref<GameObject> victimRef = victim;
    // The hook runs in every frame, so in the second one it calls Destroy with a Ref that already
    // reads null. That has to be harmless.
    killer->AddComponent<Recorder>()->onUpdate = [&](Recorder&) { Destroy(victimRef); };
    victim->AddComponent<Recorder>();
    suicidal->AddComponent<Recorder>()->onUpdate = [](Recorder& r) {
        // Names the component and not its object, so just the recorder goes and the object stays
        // in the scene.
        Destroy(r.self<Component>());
    };
    victim.reset();  // only the scene owns it now
    rt.Step(0.02);
    // The victim is marked during the killer's Update and yet gets its own Update and LateUpdate
    // in the same frame. The destructions then follow in the order they were asked for.
    const Calls expected = {
        "killer.Start",        "victim.Start",     "suicidal.Start",    "killer.Update",
        "victim.Update",       "suicidal.Update",  "killer.LateUpdate", "victim.LateUpdate",
        "suicidal.LateUpdate", "victim.OnDisable", "victim.OnDestroy",  "suicidal.OnDisable",
        "suicidal.OnDestroy",
    };
    Calls calls = Take();
    // Three objects with two callbacks each make the six entries dropped here.
    calls.erase(calls.begin(), calls.begin() + 6);  // Awake/OnEnable at creation
    EXPECT_EQ(calls, expected);
    EXPECT_FALSE(victimRef);
    EXPECT_TRUE(suicidal->GetComponents<Recorder>().empty());  // the object itself stays
    EXPECT_FALSE(suicidal->IsDestroyed());
    rt.Step(0.02);
    EXPECT_EQ(Take(), (Calls{"killer.Update", "killer.LateUpdate"}));
}

TEST_F(SceneGraphTest, ComponentsAddedDuringUpdateStartNextFrame) {
    auto host = GameObject::Create("host");
    bool added = false;
    host->AddComponent<Recorder>()->onUpdate = [&](Recorder&) {
        // The hook runs on each Update of the host. Without the guard the second frame would
        // create another batch.
        if (added) return;
        added = true;
        auto other = GameObject::Create("late");
        other->AddComponent<Recorder>();
        // Fifty more components arrive while the update pass is under way, so the pass must cope
        // with its collection growing beneath it.
        for (int i = 0; i < 50; ++i) GameObject::Create("filler")->AddComponent<Recorder>();
    };
    rt.Step(0.02);
    Calls first = Take();
    // Awake does not wait: it runs during the first frame, inside AddComponent. Only Start and
    // Update are put off to the next one.
    EXPECT_EQ(std::count(first.begin(), first.end(), "late.Awake"), 1);
    EXPECT_EQ(std::count(first.begin(), first.end(), "late.Update"), 0);
    rt.Step(0.02);
    Calls second = Take();
    EXPECT_EQ(std::count(second.begin(), second.end(), "late.Start"), 1);
    EXPECT_EQ(std::count(second.begin(), second.end(), "late.Update"), 1);
    EXPECT_EQ(std::count(second.begin(), second.end(), "filler.Update"), 50);
}

TEST_F(SceneGraphTest, SiblingOrderAndPaths) {
    auto root = GameObject::Create("Root");
    Transform& r = root->transform();
    auto a = GameObject::Create("A", &r);
    auto b = GameObject::Create("B", &r);
    auto c = GameObject::Create("C", &r);
    // Joins the children's names in order, so a whole arrangement compares as one short string.
    auto order = [&] {
        std::string s;
        for (int i = 0; i < r.childCount(); ++i) s += r.GetChild(i).gameObject().name();
        return s;
    };
    struct Case {
        std::function<void()> act;
        std::string order;
    };
    // Each row acts on the order the previous one left. From ABC, index 1 for A gives BAC; 99 is
    // cut to the last place and gives BCA; -5 is cut to the first and gives ABC again. Taking B
    // out closes the gap to AC.
    const Case cases[] = {
        {[] {}, "ABC"},
        {[&] { c->transform().SetAsFirstSibling(); }, "CAB"},
        {[&] { c->transform().SetAsLastSibling(); }, "ABC"},
        {[&] { a->transform().SetSiblingIndex(1); }, "BAC"},
        {[&] { a->transform().SetSiblingIndex(99); }, "BCA"},
        {[&] { a->transform().SetSiblingIndex(-5); }, "ABC"},
        {[&] { b->transform().SetParent(nullptr); }, "AC"},
    };
    for (const auto& k : cases) {
        k.act();
        EXPECT_EQ(order(), k.order);
        // The index a child reports must agree with its place in the list after every move, with
        // no gaps or stale values.
        for (int i = 0; i < r.childCount(); ++i) EXPECT_EQ(r.GetChild(i).GetSiblingIndex(), i);
    }
    EXPECT_THROW(r.GetChild(5), std::out_of_range);
    EXPECT_EQ(b->transform().parent(), nullptr);
    EXPECT_EQ(b->transform().GetSiblingIndex(), 1);  // second root of the scene

    auto content = GameObject::Create("Content", &r);
    auto top = GameObject::Create("Top", &content->transform());
    auto graphics = GameObject::Create("Graphics", &top->transform());
    struct PathCase {
        const char* path;
        Transform* found;
    };
    // Each part of a path names a direct child of the object reached so far, and nothing is
    // searched for deeper down. Top is a grandchild, so its bare name finds nothing, and neither
    // does a path that skips it. The empty path gives the starting transform.
    const PathCase paths[] = {
        {"Content/Top/Graphics", &graphics->transform()},
        {"Content/Top", &top->transform()},
        {"Content", &content->transform()},
        {"Content/Graphics", nullptr},
        {"Top", nullptr},
        {"Content/Top/Graphics/Deeper", nullptr},
        {"", &r},
    };
    for (const auto& p : paths) EXPECT_EQ(r.Find(p.path), p.found) << p.path;
    // Graphics lies below Content, so this would close a loop in the hierarchy. The checks after
    // it show that the tree is unchanged.
    EXPECT_THROW(content->transform().SetParent(&graphics->transform()), std::invalid_argument);
    EXPECT_TRUE(graphics->transform().IsChildOf(r));
    EXPECT_EQ(&graphics->transform().root(), &r);
}

TEST_F(SceneGraphTest, WorldAndLocalPoseUnderARotatedScaledParent) {
    auto parent = GameObject::Create("parent");
    Transform& p = parent->transform();
    p.SetLocalPosition({1, 2, 0});
    p.SetLocalEulerAngles({0, 0, 90});
    p.SetLocalScale({2, 2, 1});
    auto child = GameObject::Create("child", &p);
    Transform& c = child->transform();

    struct Case {
        Vector3 local;
        Vector3 world;
    };
    // A local point is scaled, then turned, then moved. For (1.5, -0.5, 3) scaling gives (3, -1,
    // 3), the quarter turn gives (1, 3, 3), and adding (1, 2, 0) gives (2, 5, 3).
    const Case cases[] = {
        {{0, 0, 0}, {1, 2, 0}},
        {{1, 0, 0}, {1, 4, 0}},   // x → rotated to +y, scaled by 2
        {{0, 1, 0}, {-1, 2, 0}},  // y → -x
        {{1.5f, -0.5f, 3}, {2, 5, 3}},
    };
    auto near = [](Vector3 a, Vector3 b) {
        return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f &&
               std::fabs(a.z - b.z) < 1e-4f;
    };
    for (const auto& k : cases) {
        c.SetLocalPosition(k.local);
        EXPECT_TRUE(near(c.position(), k.world)) << k.local.x << "," << k.local.y;
        EXPECT_TRUE(near(p.TransformPoint(k.local), k.world));
        EXPECT_TRUE(near(p.InverseTransformPoint(k.world), k.local));
        // The way back: setting the world position must give the local one again, under the same
        // turn and scale.
        c.SetPosition(k.world);
        EXPECT_TRUE(near(c.localPosition(), k.local));
    }
    c.SetLocalEulerAngles({0, 0, 30});
    // The parent's 90 degrees and the child's own 30 add up.
    EXPECT_NEAR(c.eulerAngles().z, 120, 1e-3);
    c.SetEulerAngles({0, 0, 45});
    // The world angle 45 less the parent's 90 is -45, which is reported as 315.
    EXPECT_NEAR(c.localEulerAngles().z, 315, 1e-3);
    EXPECT_TRUE(near(c.lossyScale(), {2, 2, 1}));
    // A direction is turned but not scaled or moved, so its length stays 1 under a parent scaled
    // by 2.
    EXPECT_TRUE(near(p.TransformDirection({1, 0, 0}), {0, 1, 0}));

    // Re-parenting keeps the world pose unless told otherwise.
    c.SetLocalPosition({1, 0, 0});
    c.SetParent(nullptr, true);
    EXPECT_TRUE(near(c.position(), {1, 4, 0}));
    EXPECT_NEAR(c.eulerAngles().z, 45, 1e-3);
    // With false the local values stay and the world pose changes. Local (1, 4, 0) is scaled to
    // (2, 8, 0), turned to (-8, 2, 0) and moved by (1, 2, 0) to (-7, 4, 0).
    c.SetParent(&p, false);
    EXPECT_TRUE(near(c.localPosition(), {1, 4, 0}));
    EXPECT_TRUE(near(c.position(), {-7, 4, 0}));

    // Different angle triples can describe the same rotation, so the angles read back are not
    // compared directly. Both rotations are applied to one vector and the results compared.
    for (Vector3 e : {Vector3{10, 20, 30}, Vector3{0, 270, 0}, Vector3{300, 45, 180}}) {
        Vector3 back = Quaternion::Euler(e).eulerAngles();
        Vector3 v{0.3f, -1.2f, 2.5f};
        EXPECT_TRUE(near(Quaternion::Euler(back) * v, Quaternion::Euler(e) * v));
    }
}

// World matrices are cached: every change above a transform must reach it, however deep.
TEST_F(SceneGraphTest, CachedWorldPosesFollowEveryChangeAbove) {
    auto top = GameObject::Create("top");
    auto middle = GameObject::Create("middle", &top->transform());
    auto leaf = GameObject::Create("leaf", &middle->transform());
    auto other = GameObject::Create("other");
    other->transform().SetLocalPosition({100, 0, 0});
    Transform& t = top->transform();
    Transform& m = middle->transform();
    Transform& l = leaf->transform();
    m.SetLocalPosition({0, 10, 0});
    l.SetLocalPosition({1, 0, 0});
    auto near = [](Vector3 a, Vector3 b) {
        return std::fabs(a.x - b.x) < 1e-3f && std::fabs(a.y - b.y) < 1e-3f &&
               std::fabs(a.z - b.z) < 1e-3f;
    };
    struct Step {
        const char* what;
        std::function<void()> change;
        Vector3 leafWorld;
    };
    // The changes build on each other, and each row gives the leaf's world position after all
    // changes so far. At the start this is the middle's (0, 10) plus the leaf's (1, 0).
    const Step steps[] = {
        {"nothing yet", [] {}, {1, 10, 0}},
        {"top moved",
         [&] {
             t.SetLocalPosition({5, 0, 0});
         },
         {6, 10, 0}},
        {"top turned",
         [&] {
             // The leaf lies at (1, 10) as seen from top. A quarter turn makes that (-10, 1), and
             // top's x of 5 brings it to (-5, 1).
             t.SetLocalEulerAngles({0, 0, 90});
         },
         {-5, 1, 0}},
        {"top scaled",
         [&] {
             // The offset doubles from (-10, 1) to (-20, 2) before top's x of 5 is added.
             t.SetLocalScale({2, 2, 1});
         },
         {-15, 2, 0}},
        {"middle moved in world",
         [&] {
             // The leaf's (1, 0) below it is doubled and turned to (0, 2). The middle's local
             // position becomes (0, 2.5), which explains the next two rows: with top turned back
             // the middle stands at (5, 5) and the leaf at (7, 5), and under the other parent the
             // same local value gives (101, 2.5).
             m.SetPosition({0, 0, 0});
         },
         {0, 2, 0}},
        {"top turned back", [&] { t.SetRotation(Quaternion::identity()); }, {7, 5, 0}},
        {"middle re-parented", [&] { m.SetParent(&other->transform(), false); }, {101, 2.5f, 0}},
        {"other moved",
         [&] {
             // Neither the middle nor the leaf is touched here. The change has to reach the leaf
             // through its new chain of parents.
             other->transform().SetLocalPosition({0, 0, 3});
         },
         {1, 2.5f, 3}},
        {"leaf re-parented, world kept", [&] { l.SetParent(&t, true); }, {1, 2.5f, 3}},
        {"top moved again",
         [&] {
             // Keeping the world pose gave the leaf the local position (-2, 1.25, 3) under top's
             // scale of 2. With top at the origin that becomes (-4, 2.5, 3).
             t.SetLocalPosition({0, 0, 0});
         },
         {-4, 2.5f, 3}},
    };
    for (const auto& step : steps) {
        step.change();
        // Asking after every step also fills the cache, so the next change meets a stored pose
        // that it must make out of date.
        EXPECT_TRUE(near(l.position(), step.leafWorld)) << step.what;
        EXPECT_TRUE(near(l.localToWorldMatrix().MultiplyPoint({0, 0, 0}), step.leafWorld))
            << step.what;
    }
    // A scale change above reaches a pose cached below before the parent's own was asked.
    auto a = GameObject::Create("a");
    auto b = GameObject::Create("b", &a->transform());
    auto c = GameObject::Create("c", &b->transform());
    // Asks only the deepest transform, so its pose is worked out before anyone has asked a or b
    // directly.
    EXPECT_TRUE(near(c->transform().lossyScale(), {1, 1, 1}));
    a->transform().SetLocalScale({3, 3, 3});
    EXPECT_TRUE(near(c->transform().lossyScale(), {3, 3, 3}));
    b->transform().SetLocalEulerAngles({0, 0, 90});
    EXPECT_NEAR(c->transform().eulerAngles().z, 90, 1e-3);
    // The turns of a and b add up to 180 degrees, so this second change must not stop at b, whose
    // own angles stay the same.
    a->transform().SetLocalEulerAngles({0, 0, 90});
    EXPECT_NEAR(c->transform().eulerAngles().z, 180, 1e-3);

    // A new child starts from its parent's current pose.
    auto child = GameObject::Create("child", &other->transform());
    // The parent already stands at (0, 0, 3) when this child is made, hence z = 4 in the world.
    child->transform().SetLocalPosition({1, 1, 1});
    EXPECT_TRUE(near(child->transform().position(), {1, 1, 4}));
}

TEST_F(SceneGraphTest, SingleLoadKeepsOnlyDontDestroyOnLoadObjects) {
    std::vector<std::string> events;
    // The two handlers write to one list, so the order of unloading against loading can be checked
    // too.
    rt.scenes().sceneLoaded.Add([&](Scene& s, LoadSceneMode m) {
        events.push_back("loaded " + s.name() + (m == LoadSceneMode::Single ? " single" : " add"));
    });
    rt.scenes().sceneUnloaded.Add([&](Scene& s) { events.push_back("unloaded " + s.name()); });

    auto keeper = GameObject::Create("keeper");
    auto keeperChild = GameObject::Create("keeperChild", &keeper->transform());
    DontDestroyOnLoad(*keeperChild);  // moves its root
    keeper->AddComponent<Recorder>();
    // Only a Ref is kept, so the scene is the owner and the load can really destroy the object.
    Ref<GameObject> doomed = GameObject::Create("doomed");
    doomed->AddComponent<Recorder>()->onDestroy = [](Recorder&) {
        GameObject::Create("spawned")->AddComponent<Recorder>();  // during the unload
    };
    Take();

    // The load happens within the call: the old scene is gone and the last argument has filled the
    // new one before it returns. No frame has to be stepped.
    Scene& first = rt.scenes().LoadScene("First", LoadSceneMode::Single,
                                         [](Scene&) { GameObject::Create("inFirst"); });
    EXPECT_FALSE(doomed);
    EXPECT_EQ(keeper->scene(), &rt.scenes().dontDestroyOnLoadScene());
    EXPECT_EQ(keeperChild->scene(), &rt.scenes().dontDestroyOnLoadScene());
    EXPECT_EQ(&rt.scenes().activeScene(), &first);
    auto roots = first.GetRootGameObjects();
    // The hook on the doomed object ran while the old scene was unloaded, before the new one was
    // filled, so its object comes first.
    ASSERT_EQ(roots.size(), 2u);
    EXPECT_EQ(roots[0]->name(), "spawned");  // landed in the scene being loaded
    EXPECT_EQ(roots[1]->name(), "inFirst");

    rt.scenes().LoadScene("Second", LoadSceneMode::Single);
    // An additive load unloads nothing and leaves Second as the active scene.
    rt.scenes().LoadScene("Extra", LoadSceneMode::Additive);
    EXPECT_EQ(rt.scenes().activeScene().name(), "Second");
    EXPECT_EQ(events, (std::vector<std::string>{"unloaded SampleScene", "loaded First single",
                                                "unloaded First", "loaded Second single",
                                                "loaded Extra add"}));
    EXPECT_EQ(rt.scenes().sceneCount(), 3);  // DontDestroyOnLoad, Second, Extra
    EXPECT_EQ(rt.scenes().GetSceneByName("First"), nullptr);
    rt.Step(0.02);
    Calls calls = Take();
    // The keeper has come through two single loads and is still updated exactly once per frame.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "keeper.Update"), 1);
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "spawned.Update"), 0);  // gone with First
}

TEST_F(SceneGraphTest, LoadingASceneFromInsideUpdateIsSafe) {
    auto go = GameObject::Create("loader");
    int after = 0;
    go->AddComponent<Recorder>()->onUpdate = [&after](Recorder& r) {
        // A single load destroys the object whose Update is running right now. The engine must
        // keep the component's memory until the callback has returned.
        SceneManager::Instance().LoadScene("Next", LoadSceneMode::Single);
        after = r.isActiveAndEnabled() ? 1 : 2;  // the component is still valid memory
    };
    Ref<GameObject> ref = go;
    // Gives up the test's own hold, so that it is not what keeps the component's memory alive
    // during the load.
    go.reset();
    rt.Step(0.02);
    // 2 means the hook went on after the load and found its component no longer active; 0 would
    // mean it never got that far.
    EXPECT_EQ(after, 2);
    EXPECT_FALSE(ref);
    Calls calls = Take();
    // The destroyed component gets no LateUpdate in the frame that loaded the scene.
    EXPECT_EQ(calls.back(), "loader.OnDestroy");
}

namespace {

/// Ticks every frame through a member coroutine that stops when the component is destroyed.
struct Ticker : Component {
    int ticks = 0;
    Task<void> loop;
    void Start() override { loop = Run(GetCancellationTokenOnDestroy()); }
    // The coroutine keeps a bare pointer to the component. The token is passed by value and so
    // lives in the coroutine's frame, where it can still be read after the component is gone.
    Task<void> Run(CancellationToken token) {
        while (true) {
            // With the token cancelled, the await ends the coroutine by an exception instead of
            // returning, so the increment below is not reached.
            co_await NextFrame(PlayerLoopTiming::Update, token);
            ++ticks;  // touches `this`: only ever reached while the component lives
        }
    }
};

}  // namespace

TEST_F(SceneGraphTest, DestroyTokenStopsACoroutineWithoutTouchingTheFreedComponent) {
    auto go = GameObject::Create("ticker");
    Ref<Ticker> ticker = go->AddComponent<Ticker>();
    rt.StepFrames(4);
    // The first frame runs Start, which gets as far as the first wait. The three frames after it
    // give one tick each.
    EXPECT_EQ(ticker->ticks, 3);
    // A copy of the handle, since the member disappears together with the component.
    Task<void> loop = ticker->loop;
    Destroy(go);
    go.reset();
    rt.Step(0.02);  // destroyed (and freed) at the end of this frame
    EXPECT_FALSE(ticker);
    // Destroying the component cancels the token at the end of the frame, but the wait looks at it
    // only when its turn comes in the next one.
    EXPECT_FALSE(loop.IsCompleted());
    rt.Step(0.02);  // the wait sees the cancelled token
    EXPECT_TRUE(loop.IsCanceled());
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(SceneGraphTest, TeardownDestroysEverythingEvenWhatOnDestroySpawns) {
    int spawned = 0;
    auto go = GameObject::Create("a");
    go->AddComponent<Recorder>()->onDestroy = [&spawned](Recorder&) {
        // The first object's OnDestroy counts 1 and creates another, whose own hook counts 2 and
        // creates nothing. DestroyAll must come round again for that late arrival.
        if (++spawned < 5)
            GameObject::Create("again")->AddComponent<Recorder>()->onDestroy =
                [&spawned](Recorder&) { ++spawned; };
    };
    // This object survives scene loads, but not DestroyAll.
    DontDestroyOnLoad(*GameObject::Create("persistent"));
    rt.scenes().DestroyAll();
    EXPECT_FALSE(rt.scenes().HasObjects());
    EXPECT_EQ(spawned, 2);
}

namespace {
// Each one destroyed creates the next, so the chain has no end of its own. The count is static
// because it must outlast every instance.
struct Spawner : Component {
    static inline int made = 0;
    void OnDestroy() override {
        ++made;
        GameObject::Create("spawn")->AddComponent<Spawner>();
    }
};
}  // namespace

// Uses no fixture, because the Runtime has to end inside the test body for the count to be checked
// afterwards.
TEST(SceneGraphTeardown, AnEndlessOnDestroySpawnChainStillEndsWithTheRuntime) {
    Debug::SetStderrEnabled(false);
    {
        Runtime rt(std::make_shared<ManualClock>());
        GameObject::Create("first")->AddComponent<Spawner>();
        rt.Step(0.02);
    }
    // The exact number is up to the engine. What matters is that it tried many rounds and that the
    // Runtime's destructor returned at all.
    EXPECT_GT(Spawner::made, 100);
    // What is left when the engine gives up is only marked gone; nothing leaks (LeakSanitizer).
    Debug::SetStderrEnabled(true);
}
