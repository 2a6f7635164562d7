/*
 * Exercises the static service container, the base classes that fetch their logger and storage
 * through it, and the cached device identifier. The current container is global state, so the
 * fixture clears it before and after a test, and tests that need one install an adapter and build
 * it before they register anything. Lookups that find nothing give null, and the base classes then
 * hand out shared empty services. The small types below exist to make identity, address and
 * construction count observable.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "CommonTestSupport.h"
#include "common/IocContainer.h"
#include "common/LocalStorage.h"
#include "common/Logging.h"
#include "common/TessikApplication.h"
#include "common/TessikBase.h"
#include "platform/DiContainer.h"
#include "platform/GameObject.h"
#include "platform/Runtime.h"
#include "platform/SystemInfo.h"
#include "support/TestSupport.h"

using namespace Tessik::Common;

namespace {

class IGreeter {
public:
    virtual ~IGreeter() = default;
    virtual std::string Greet() const = 0;
};

class IOther {
public:
    virtual ~IOther() = default;
    int other = 7;
};

// A second base first, so the service view sits at a different address than the object.
class Greeter : public IOther, public IGreeter {
public:
    std::string Greet() const override { return "hi"; }
};

// Counts its constructions in a static shared by the whole program, so the fixture sets it back to
// zero before each test.
class Counter {
public:
    Counter() { ++made; }
    static inline int made = 0;
};

class ContainerTest : public TestSupport::QuietLogTest {
protected:
    void SetUp() override {
        QuietLogTest::SetUp();
        IocContainer::SetContainer(nullptr);
        Counter::made = 0;
    }
    void TearDown() override {
        IocContainer::SetContainer(nullptr);
        QuietLogTest::TearDown();
    }
    // The order matters: the adapter must be current before Build reaches it, and it must be built
    // before registration, since an unbuilt adapter throws DiException on Register.
    static void SetUpContainer() {
        IocContainer::SetContainer(std::make_shared<DiContainerAdapter>());
        IocContainer::Build();
    }
};

TEST_F(ContainerTest, WithoutCurrentEverythingIsNone) {
    IocContainer::Register<IGreeter, Greeter>();  // does nothing
    IocContainer::RegisterInstance<IGreeter>(std::make_shared<Greeter>());
    EXPECT_EQ(IocContainer::Resolve<IGreeter>(), nullptr);
    // Starts non-null so that the check below proves a failed lookup clears the caller's pointer
    // instead of leaving the old object in it.
    std::shared_ptr<IGreeter> found = std::make_shared<Greeter>();
    EXPECT_FALSE(IocContainer::TryResolve(found));
    EXPECT_EQ(found, nullptr);
    std::shared_ptr<void> untyped;
    EXPECT_FALSE(IocContainer::TryResolveNamed("n", TypeOf<IGreeter>(), untyped));
    EXPECT_EQ(IocContainer::ResolveNamed<IGreeter>("n"), nullptr);
}

TEST_F(ContainerTest, TryResolveOfUnregisteredIsFalseAndNone) {
    SetUpContainer();
    std::shared_ptr<IGreeter> found;
    EXPECT_FALSE(IocContainer::TryResolve(found));
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(IocContainer::Resolve<IGreeter>(), nullptr);
}

TEST_F(ContainerTest, TypedRegistrationResolvesTheServiceView) {
    SetUpContainer();
    IocContainer::Register<IGreeter, Greeter>();
    auto g = IocContainer::Resolve<IGreeter>();
    ASSERT_NE(g, nullptr);
    // The virtual call goes through the IGreeter part of Greeter, which lies behind IOther. It
    // works only if the container adjusted the pointer to that part.
    EXPECT_EQ(g->Greet(), "hi");
    EXPECT_NE(std::dynamic_pointer_cast<Greeter>(g), nullptr);
}

TEST_F(ContainerTest, SingletonAndTransient) {
    SetUpContainer();
    IocContainer::Register<Counter, Counter>(std::nullopt, LifeStyle::Singleton);
    auto a = IocContainer::Resolve<Counter>();
    EXPECT_EQ(a, IocContainer::Resolve<Counter>());
    // Two lookups gave the same pointer and the constructor ran once, whether that happened at
    // registration or at the first lookup.
    EXPECT_EQ(Counter::made, 1);

    IocContainer::Register<IGreeter, Greeter>(std::nullopt, LifeStyle::Transient);
    // Both results are held at once, so different pointers mean two objects and not one address
    // used twice.
    auto x = IocContainer::Resolve<IGreeter>();
    auto y = IocContainer::Resolve<IGreeter>();
    EXPECT_NE(x, y);
}

TEST_F(ContainerTest, NamedBindingsAreSeparate) {
    SetUpContainer();
    // The implementation's type is given together with its service, here and below, so both names
    // bind the same class under the same interface.
    IocContainer::RegisterType(TypeOf<IGreeter>(), TypeOf<Greeter, IGreeter>(), "first");
    IocContainer::RegisterType(TypeOf<IGreeter>(), TypeOf<Greeter, IGreeter>(), "second");
    auto first = IocContainer::ResolveNamed<IGreeter>("first");
    auto second = IocContainer::ResolveNamed<IGreeter>("second");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // A singleton belongs to its named binding, not to its class: two names for Greeter give two
    // objects, each kept for its own name.
    EXPECT_NE(first, second);
    EXPECT_EQ(first, IocContainer::ResolveNamed<IGreeter>("first"));  // singleton by default
    EXPECT_EQ(IocContainer::Resolve<IGreeter>(), nullptr);            // no unnamed binding
    EXPECT_EQ(IocContainer::ResolveNamed<IGreeter>("third"), nullptr);

    std::shared_ptr<void> untyped;
    EXPECT_TRUE(IocContainer::TryResolveNamed("second", TypeOf<IGreeter>(), untyped));
    // Casting back from void is valid only because the container stored the address of the
    // IGreeter part. The address of the whole Greeter would give a wrong pointer here.
    EXPECT_EQ(std::static_pointer_cast<IGreeter>(untyped), second);
}

TEST_F(ContainerTest, RuntimeTypesAndInstances) {
    SetUpContainer();
    IocContainer::RegisterType(TypeOf<Counter>());  // as itself
    EXPECT_NE(IocContainer::Resolve<Counter>(), nullptr);

    auto mine = std::make_shared<Greeter>();
    IocContainer::RegisterInstance<IGreeter>(mine);
    // The upcast on the right yields the address of the IGreeter part, which is what the container
    // returns for this service.
    EXPECT_EQ(IocContainer::Resolve<IGreeter>().get(), static_cast<IGreeter*>(mine.get()));
    // A later registration replaces the earlier one.
    IocContainer::Register<IGreeter, Greeter>();
    // The instance is still alive in mine, so a different address proves the new binding built
    // another object.
    EXPECT_NE(IocContainer::Resolve<IGreeter>().get(), static_cast<IGreeter*>(mine.get()));
}

// Uses the adapter directly, without making it current, because the static front ignores
// registrations when no container is set.
TEST_F(ContainerTest, BadRegistrationsThrow) {
    auto adapter = std::make_shared<DiContainerAdapter>();
    // Before Build.
    EXPECT_THROW((adapter->Register<IGreeter, Greeter>()), Engine::DiException);
    // Before Build a lookup quietly gives null, while a registration throws.
    EXPECT_EQ(adapter->Resolve<IGreeter>(), nullptr);
    adapter->Build();
    // An interface cannot be constructed; an unrelated type cannot stand for it.
    EXPECT_THROW(adapter->RegisterType(TypeOf<IGreeter>()), Engine::DiException);
    EXPECT_THROW(adapter->RegisterType(TypeOf<IGreeter>(), TypeOf<Counter>()), Engine::DiException);
    EXPECT_THROW(adapter->RegisterInstance(TypeOf<IGreeter>(), nullptr), Engine::DiException);
}

// ---------------------------------------------------------------- base objects

class A : public TessikBase {};
class B : public TessikBase {};

template <class T>
class Generic : public TessikBase {};

class Renamed : public TessikBase {
public:
    std::string ClassName() const override { return "Custom"; }
};

class ComponentUser : public TessikComponentBase {};

// A logger without a tag, or a null one, gives a marker text, so a failed expectation shows a
// readable difference.
std::string TagOf(const std::shared_ptr<ILogger>& logger) {
    auto tagged = std::dynamic_pointer_cast<LoggerAbstract>(logger);
    return tagged ? tagged->Tag() : "<untagged>";
}

// The short name drops namespaces and template arguments, so Generic<std::string> becomes Generic.
// An override of ClassName replaces it.
TEST_F(ContainerTest, ShortClassNames) {
    EXPECT_EQ(A().ClassName(), "A");
    EXPECT_EQ(Generic<std::string>().ClassName(), "Generic");
    EXPECT_EQ(Renamed().ClassName(), "Custom");
    EXPECT_EQ(ShortTypeName(typeid(Tessik::Common::EngineLogger)), "EngineLogger");
}

TEST_F(ContainerTest, EachObjectTagsItsOwnTransientLogger) {
    SetUpContainer();
    // Transient is needed here: a single shared logger could not carry the tag A and the tag B at
    // the same time.
    IocContainer::Register<ILogger, EngineLogger>(std::nullopt, LifeStyle::Transient);
    A a;
    B b;
    auto la = a.Logger();
    auto lb = b.Logger();
    EXPECT_NE(la, lb);
    EXPECT_EQ(la, a.Logger());  // stored
    EXPECT_EQ(TagOf(la), "A");
    EXPECT_EQ(TagOf(lb), "B");
    la->LogWarning("from {0}", "a");
    lb->LogWarning("from b");
    EXPECT_EQ(log.Messages(Engine::LogType::Warning),
              (std::vector<std::string>{"[A] from a", "[B] from b"}));
}

// The same object is asked before and after a container exists. If it stored the empty fallback
// from the first call, it would stay silent for the rest of its life.
TEST_F(ContainerTest, FallbacksAreNotStored) {
    A a;
    EXPECT_EQ(a.Logger(), EmptyLogger::Instance());
    EXPECT_EQ(a.LocalStorage(), EmptyLocalStorage::Instance());

    SetUpContainer();
    IocContainer::Register<ILogger, EngineLogger>(std::nullopt, LifeStyle::Transient);
    // A second EmptyLocalStorage, distinct from the shared fallback instance, so the pointer
    // comparison at the end can tell the registered object from the fallback.
    auto storage = std::make_shared<EmptyLocalStorage>();
    IocContainer::RegisterInstance<ILocalStorage>(storage);

    auto logger = a.Logger();
    EXPECT_NE(logger, EmptyLogger::Instance());
    logger->LogError("now works");
    EXPECT_EQ(log.Messages(Engine::LogType::Error), (std::vector<std::string>{"[A] now works"}));
    EXPECT_EQ(a.LocalStorage(), storage);
}

// The component is made while no container is set and gets the empty logger. Once one is
// registered, the same component finds it and tags it with its own class name.
TEST_F(ContainerTest, ComponentBaseResolvesLikeThePlainBase) {
    Engine::Runtime rt(std::make_shared<Engine::ManualClock>());
    auto go = Engine::GameObject::Create("holder");
    auto c = go->AddComponent<ComponentUser>();
    EXPECT_EQ(c->Logger(), EmptyLogger::Instance());

    SetUpContainer();
    IocContainer::Register<ILogger, EngineLogger>(std::nullopt, LifeStyle::Transient);
    EXPECT_EQ(TagOf(c->Logger()), "ComponentUser");
}

// ---------------------------------------------------------------- application facts

class DeviceIdTest : public CommonTest::DataFolderTest {
protected:
    void TearDown() override {
        TessikApplication::SetDeviceIdProvider(nullptr);  // forgets the cached identifier
        DataFolderTest::TearDown();
    }
};

TEST_F(DeviceIdTest, ReadOnceAndCached) {
    int calls = 0;
    // Each call would return a new number, so reading device-1 twice shows that the second answer
    // came from the cache.
    TessikApplication::SetDeviceIdProvider([&calls] {
        ++calls;
        return std::string("device-") + std::to_string(calls);
    });
    auto first = TessikApplication::GetDeviceId();
    ASSERT_TRUE(first.IsCompleted());
    EXPECT_EQ(first.Result(), "device-1");
    EXPECT_EQ(TessikApplication::GetDeviceId().Result(), "device-1");
    EXPECT_EQ(calls, 1);

    // Setting a provider drops the cached device-1, otherwise the lookup would succeed without
    // calling it. The exception comes back as a faulted task and is not thrown at the caller.
    TessikApplication::SetDeviceIdProvider([]() -> std::string { throw std::runtime_error("no"); });
    EXPECT_TRUE(TessikApplication::GetDeviceId().IsFaulted());

    TessikApplication::SetDeviceIdProvider(nullptr);  // the engine's own identifier
    auto engineId = TessikApplication::GetDeviceId().Result();
    EXPECT_EQ(engineId, Engine::SystemInfo::deviceUniqueIdentifier());
    EXPECT_EQ(engineId.size(), 32u);
    // The engine's identifier stays the same on a repeated read.
    EXPECT_EQ(TessikApplication::GetDeviceId().Result(), engineId);
}

TEST_F(ContainerTest, PlatformNameOnThisBuild) {
    EXPECT_EQ(TessikApplication::PlatfromName(), "Others");
}

}  // namespace
