/*
 * Checks the life cycle of game systems under GameManager: adding, initialising, starting,
 * un-initialising and replacing them, together with their disposables and failures. The tests
 * define systems through one class template whose hooks write to a shared journal, so the order of
 * steps across several systems can be compared as a single list. The manager is created by name
 * through Orrin, and the fixture resets Orrin and the journal around every test. System instances
 * and the template's static members outlive a test, which is why each test uses its own class
 * names and clears the hooks it sets.
 */
#include <gtest/gtest.h>

#include "support/TestSupport.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "framework/GameSystem/GameManager.h"
#include "framework/GameSystem/GameSystemBase.h"
#include "framework/GameSystem/IGameSystem.h"
#include "framework/Orrin.h"
#include "platform/Debug.h"
#include "platform/Disposable.h"

using namespace Marrowby;
using Engine::LogCapture;
using Engine::LogType;
using OFramework::Orrin;

namespace {

using TestSupport::FixedString;

/// What the test systems did, in order: "<name>.Init", "<name>.Start", "<name>.UnInit".
std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

/// A system whose hooks journal their calls and then run the class's optional extra action.
template <FixedString Name>
class TestSystem : public GameSystemBase<TestSystem<Name>> {
public:
    using Hook = std::function<void(TestSystem&)>;
    // Each Name gives a separate class with its own hooks, counters and Instance. Being static, a
    // hook stays set after its test, and the tests' lambdas capture locals by reference, so a test
    // has to set its hook back to null before it ends.
    static inline Hook onInit, onStart, onUnInit;
    // Grows for the life of the process, so tests compare it with a value taken beforehand instead
    // of expecting an absolute number.
    static inline int constructed = 0;
    static inline int alive = 0;

    TestSystem() {
        ++constructed;
        ++alive;
    }
    ~TestSystem() override { --alive; }

    static std::string Label(std::string_view step) {
        return std::string(Name.View()).append(step);
    }

protected:
    void OnSystemInit() override { Run(".Init", onInit); }
    void OnSystemStart() override { Run(".Start", onStart); }
    void OnSystemUnInit() override { Run(".UnInit", onUnInit); }

private:
    // Writes the journal entry before running the hook, so a step whose hook throws is still
    // recorded as having been called.
    void Run(std::string_view step, const Hook& hook) {
        Journal().push_back(Label(step));
        if (hook) hook(*this);
    }
};

class GameManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Debug::SetStderrEnabled(false);
        Orrin::Reset();
        Journal().clear();
        _manager =
            std::dynamic_pointer_cast<GameManager>(Orrin::CreateManager(GameManager::TypeName));
        ASSERT_NE(_manager, nullptr);
    }
    void TearDown() override {
        // Gives up the fixture's own reference first, so that it does not keep the manager alive
        // past the reset.
        _manager.reset();
        Orrin::Reset();
        Engine::Debug::SetStderrEnabled(true);
    }

    GameManager& Manager() { return *_manager; }

    std::shared_ptr<GameManager> _manager;
};

TEST_F(GameManagerTest, IsCreatedByNameAndInitialisedOnce) {
    EXPECT_EQ(GameManager::Instance(), _manager.get());
    EXPECT_FALSE(Manager().IsInitialzed());
    Manager().Initialize();
    Manager().Initialize();
    EXPECT_TRUE(Manager().IsInitialzed());
    EXPECT_FALSE(Manager().IsSystemsInitialized());
}

TEST_F(GameManagerTest, SameClassTwiceKeepsTheFirstObject) {
    using A = TestSystem<"Twice.A">;
    const int before = A::constructed;
    Manager().AddSystem<A>();
    A* first = A::Instance();

    Manager().AddSystem<A>();

    EXPECT_EQ(A::Instance(), first);
    EXPECT_EQ(A::constructed - before, 1);
    EXPECT_EQ(Manager().Systems().size(), 1u);
}

TEST_F(GameManagerTest, RunsEveryInitBeforeAnyStartAndUnInitsInOrder) {
    using A = TestSystem<"Order.A">;
    using B = TestSystem<"Order.B">;
    Manager().AddSystem<A>();
    Manager().AddSystem<B>();

    Manager().InitializeSystems();
    // A repeated call must do nothing, otherwise the journal below would hold each Init and Start
    // twice.
    Manager().InitializeSystems();

    EXPECT_EQ(Journal(), (std::vector<std::string>{"Order.A.Init", "Order.B.Init", "Order.A.Start",
                                                   "Order.B.Start"}));
    EXPECT_TRUE(Manager().IsSystemsInitialized());
    EXPECT_TRUE(A::Instance()->IsInitialized());

    Journal().clear();
    Manager().UnInitializeSystems();

    EXPECT_EQ(Journal(), (std::vector<std::string>{"Order.A.UnInit", "Order.B.UnInit"}));
    EXPECT_FALSE(Manager().IsSystemsInitialized());
    EXPECT_TRUE(Manager().Systems().empty());
    EXPECT_FALSE(A::Instance()->IsInitialized());
}

TEST_F(GameManagerTest, AddSystemAfterInitialisationIsAnError) {
    using A = TestSystem<"Late.A">;
    using Late = TestSystem<"Late.Late">;
    Manager().AddSystem<A>();
    Manager().InitializeSystems();
    // Starts capturing only now, so messages from the setup above cannot enter the comparison.
    LogCapture log;

    Manager().AddSystem<Late>();

    EXPECT_EQ(log.Messages(LogType::Error),
              (std::vector<std::string>{
                  "AddSystem Error : Add After Initialiazed ,Please UnInitSystemsFirst"}));
    EXPECT_EQ(Manager().Systems().size(), 1u);
    // The refused system was not even constructed, or at least never became the Instance.
    EXPECT_EQ(Late::Instance(), nullptr);
}

TEST_F(GameManagerTest, AfterUnInitAddSystemWorksAgainAndReplacesTheInstance) {
    using A = TestSystem<"Again.A">;
    const int before = A::constructed;
    Manager().AddSystem<A>();
    Manager().InitializeSystems();
    Manager().UnInitializeSystems();
    A* old = A::Instance();
    ASSERT_NE(old, nullptr);
    EXPECT_FALSE(old->IsInitialized());  // still readable: kept alive while it is the Instance

    Manager().AddSystem<A>();

    EXPECT_NE(A::Instance(), old);
    EXPECT_EQ(A::constructed - before, 2);
    EXPECT_EQ(A::alive, 1);  // the old object went once replaced
    Manager().InitializeSystems();
    EXPECT_TRUE(A::Instance()->IsInitialized());
}

// A system's Instance owns its object, so it stays usable after both the manager and Orrin are
// gone. It is still marked initialized, which shows that dropping the manager does not
// un-initialise its systems; that takes an explicit UnInitializeSystems.
TEST_F(GameManagerTest, InstanceOutlivesTheManager) {
    using A = TestSystem<"Outlive.A">;
    Manager().AddSystem<A>();
    Manager().InitializeSystems();

    _manager.reset();
    Orrin::Reset();

    ASSERT_NE(A::Instance(), nullptr);
    EXPECT_TRUE(A::Instance()->IsInitialized());
}

TEST_F(GameManagerTest, DisposableAddedDuringStartIsDisposedByTheNextUnInitBeforeTheHook) {
    using A = TestSystem<"Dispose.A">;
    std::shared_ptr<Engine::IDisposable> returned;
    int disposed = 0;
    // Adds the disposable from inside the start step. AddTo returns the object it was given, so
    // creation and registration can be chained.
    A::onStart = [&](A& self) {
        auto d = Engine::MakeDisposable([&] {
            ++disposed;
            Journal().push_back("disposed");
        });
        returned = AddTo(d, self);
        EXPECT_EQ(returned, d);
    };
    Manager().AddSystem<A>();
    Manager().InitializeSystems();
    EXPECT_EQ(A::Instance()->Disposables().size(), 1u);
    Journal().clear();

    Manager().UnInitializeSystems();

    EXPECT_EQ(disposed, 1);
    // Disposal comes before the system's own OnSystemUnInit, so that hook must not use anything it
    // handed over as a disposable.
    EXPECT_EQ(Journal(), (std::vector<std::string>{"disposed", "Dispose.A.UnInit"}));
    EXPECT_TRUE(A::Instance()->Disposables().empty());
    A::onStart = nullptr;
}

TEST_F(GameManagerTest, ThrowingDisposableIsIgnoredAndTheOthersAreStillDisposed) {
    using A = TestSystem<"DisposeThrow.A">;
    std::vector<int> disposed;
    A::onInit = [&](A& self) {
        AddTo(Engine::MakeDisposable([&] { disposed.push_back(1); }), self);
        AddTo(Engine::MakeDisposable([] { throw std::runtime_error("dispose broke"); }), self);
        // A null entry is accepted and skipped, so the disposables on either side of it and of the
        // throwing one are still reached, giving 1 and 3. Unlike a throwing step, a throwing
        // disposable leaves no log entry.
        self.AddDisposeable(nullptr);
        AddTo(Engine::MakeDisposable([&] { disposed.push_back(3); }), self);
    };
    Manager().AddSystem<A>();
    Manager().InitializeSystems();
    LogCapture log;

    Manager().UnInitializeSystems();

    EXPECT_EQ(disposed, (std::vector<int>{1, 3}));
    EXPECT_EQ(log.Entries().size(), 0u);
    EXPECT_TRUE(A::Instance()->Disposables().empty());
    A::onInit = nullptr;
}

TEST_F(GameManagerTest, AThrowingStepIsLoggedAndEveryOtherStepStillRuns) {
    using A = TestSystem<"Throw.A">;
    using B = TestSystem<"Throw.B">;
    const auto fail = [](A&) { throw std::runtime_error("A broke"); };
    // Points at the hook to be broken, so that one loop body can cover all three steps and clear
    // the hook afterwards.
    struct Case {
        const char* name;
        A::Hook* hook;
    };
    for (const Case& c :
         {Case{"Init", &A::onInit}, Case{"Start", &A::onStart}, Case{"UnInit", &A::onUnInit}}) {
        SCOPED_TRACE(c.name);
        *c.hook = fail;
        Journal().clear();
        LogCapture log;
        // Each round can add both systems afresh because the previous one ended with
        // UnInitializeSystems, which empties the manager and allows adding again.
        Manager().AddSystem<A>();
        Manager().AddSystem<B>();

        Manager().InitializeSystems();
        Manager().UnInitializeSystems();

        EXPECT_EQ(log.Messages(LogType::Error), (std::vector<std::string>{"A broke"}));
        // The same six entries are expected whichever step fails: A's failure stops neither B nor
        // A's own later steps.
        EXPECT_EQ(Journal(),
                  (std::vector<std::string>{"Throw.A.Init", "Throw.B.Init", "Throw.A.Start",
                                            "Throw.B.Start", "Throw.A.UnInit", "Throw.B.UnInit"}));
        *c.hook = nullptr;
    }
}

}  // namespace
