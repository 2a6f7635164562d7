/*
 * Tests Orrin's start-up from JSON settings, the registry that builds managers by name, the
 * settings records and PDebug's message formatting. The test managers append their construction
 * and initialisation to one shared journal, while a LogCapture collects what was logged, so a test
 * can compare both the order of events and the exact error text. The OrrinTest fixture points the
 * assets path at a fresh temporary directory; a test then registers its manager types, writes the
 * settings JSON, and only after both calls Orrin::Initialize. Registrations outlive Orrin::Reset,
 * which is why the tests give their managers names of their own.
 */
#include <gtest/gtest.h>

#include "support/TestSupport.h"

#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "config/CfgManager.h"
#include "framework/ManagerBase.h"
#include "framework/ManagerRegistry.h"
#include "framework/Orrin.h"
#include "framework/OrrinSettings.h"
#include "framework/PDebug.h"
#include "framework/SettingsBase.h"
#include "gameserver/ServerManager.h"
#include "platform/Application.h"
#include "platform/Debug.h"
#include "platform/Resources.h"

using namespace OFramework;
using Engine::LogCapture;
using Engine::LogType;
namespace fs = std::filesystem;

namespace {

using TestSupport::FixedString;

/// What the test managers did, in order: "new <name>", "init <name>".
std::vector<std::string>& Journal() {
    // One static vector serves every TestManager instantiation, which is what makes the order
    // between different manager types comparable.
    static std::vector<std::string> journal;
    return journal;
}

// The fault is a template argument rather than a constructor argument because the factory builds
// managers with no arguments, so the behaviour has to be part of the registered type.
enum class Fault { None, OnInitialize, OnConstruct };

// Each distinct Name yields a distinct class, and through ManagerBase's template argument a
// distinct base with its own Instance(). TestManager<"Tests.Orrin.Order.A"> and
// TestManager<"Tests.Orrin.Order.B"> can therefore live side by side as separate managers.
template <FixedString Name, Fault F = Fault::None>
class TestManager : public ManagerBase<TestManager<Name, F>> {
    // The constructor below is private, so the factory can reach it only through this friendship.
    // Without it the type would be reported as having no constructor, as UnfriendlyManager is.
    friend class OFramework::ManagerFactory;

public:
    static constexpr std::string_view TypeName = Name.View();
    void Initialize() override {
        // Written before the throw, so a manager whose Initialize fails still leaves its "init"
        // entry in the journal.
        Journal().push_back("init " + std::string(TypeName));
        if (F == Fault::OnInitialize) throw std::runtime_error("init failed");
    }

private:
    TestManager() {
        // Throws before the journal entry is made, so a failed construction leaves no trace there.
        // CreateManagerFailures relies on this when it expects an empty journal.
        if (F == Fault::OnConstruct) throw std::runtime_error("ctor failed");
        Journal().push_back("new " + std::string(TypeName));
    }
};

// Covers the case where the factory needs no friendship because the default constructor is public.
class PublicCtorManager : public ManagerBase<PublicCtorManager> {
public:
    static constexpr std::string_view TypeName = "Tests.Orrin.PublicCtor";
    PublicCtorManager() = default;
    void Initialize() override {}
};

// Declaring the int constructor suppresses the implicit default one, so this is a genuine manager
// that cannot be created by name.
class NoDefaultCtorManager : public ManagerBase<NoDefaultCtorManager> {
public:
    static constexpr std::string_view TypeName = "Tests.Orrin.NoDefaultCtor";
    explicit NoDefaultCtorManager(int) {}
    void Initialize() override {}
};

// Same shape as TestManager but without the friend declaration, so its default constructor exists
// yet cannot be reached from outside the class.
class UnfriendlyManager : public ManagerBase<UnfriendlyManager> {
public:
    static constexpr std::string_view TypeName = "Tests.Orrin.Unfriendly";
    void Initialize() override {}

private:
    UnfriendlyManager() = default;  // the factory is not a friend
};

// Default-constructible but not derived from ManagerBase. The journal entry in its constructor
// would give away any attempt to build it.
struct NotAManager {
    NotAManager() { Journal().push_back("new NotAManager"); }
};

// Isolates each test from process-wide state: the assets path, the resource cache, Orrin itself
// and the journal. Anything changed in SetUp is put back in TearDown.
class OrrinTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Debug::SetStderrEnabled(false);
        // Has to be read before SetAssetsPath below, or TearDown would have nothing to restore.
        _oldAssets = Engine::Application::assetsPath();
        static std::atomic<int> counter{0};
        // The process id keeps parallel test processes apart and the counter keeps tests within
        // one process apart, giving names such as orrin-tests-4711-1 and then orrin-tests-4711-2.
        _assets = fs::temp_directory_path() /
                  ("orrin-tests-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        fs::create_directories(_assets / "Orrin" / "Settings");
        Engine::Application::SetAssetsPath(_assets);
        // The cache is emptied after the path switch so that records loaded from the previous
        // assets directory are not served to this test.
        Engine::Resources::ClearCache();
        Orrin::Reset();
        Journal().clear();
    }
    // Managers are destroyed while the temporary assets are still in place; only then is the old
    // path restored and the directory deleted.
    void TearDown() override {
        Orrin::Reset();
        Engine::Application::SetAssetsPath(_oldAssets);
        Engine::Resources::ClearCache();
        // The error_code overload reports a failed removal through ec instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(_assets, ec);
        Engine::Debug::SetStderrEnabled(true);
    }

    // Writes <short name>.json under Orrin/Settings. The temporary stream is destroyed at the end
    // of its statement, so the file is flushed and closed before the cache is cleared and the next
    // load sees the new content.
    void WriteSettings(std::string_view shortName, std::string_view json) {
        std::ofstream(_assets / "Orrin" / "Settings" / (std::string(shortName) + ".json")) << json;
        Engine::Resources::ClearCache();
    }
    void WriteOrrinSettings(std::string_view json) { WriteSettings("OrrinSettings", json); }

    fs::path _oldAssets;
    fs::path _assets;
};

// ---- Start-up ----------------------------------------------------------------------------

TEST_F(OrrinTest, EmptyOtherManagersCreatesAndInitialisesOnlyTheResourceManager) {
    using Res = TestManager<"Tests.Orrin.OnlyRes">;
    // Registration comes before Initialize because the names in the settings are looked up in this
    // registry.
    Orrin::Registry().Register<Res>();
    WriteOrrinSettings(R"({"resManager": "Tests.Orrin.OnlyRes", "otherManagers": []})");
    LogCapture log;

    Orrin::Initialize();

    EXPECT_TRUE(Orrin::IsInitilized());
    // Must be an ASSERT: the next line indexes element 0, which would be out of bounds if no
    // manager had been kept.
    ASSERT_EQ(Orrin::Managers().size(), 1u);
    EXPECT_EQ(Orrin::Managers()[0].get(), Res::Instance());
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"new Tests.Orrin.OnlyRes", "init Tests.Orrin.OnlyRes"}));
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(OrrinTest, DefaultResourceManagerNameLogsOneErrorAndStartUpContinues) {
    Orrin::Registry().Register<TestManager<"Tests.Orrin.Default.A">>();
    // Leaves out resManager, so the record keeps its default, Orrin.Res.ResManager. No type is
    // registered under that name here, which produces the single error, and the listed manager
    // still starts.
    WriteOrrinSettings(R"({"otherManagers": ["Tests.Orrin.Default.A"]})");
    LogCapture log;

    Orrin::Initialize();

    EXPECT_EQ(log.Messages(LogType::Error),
              (std::vector<std::string>{
                  "Add Manager Orrin.Res.ResManager Failed! Detaile : Manager type is null "
                  "exception"}));
    EXPECT_EQ(Journal(), (std::vector<std::string>{"new Tests.Orrin.Default.A",
                                                   "init Tests.Orrin.Default.A"}));
    EXPECT_TRUE(Orrin::IsInitilized());
}

TEST_F(OrrinTest, ConstructsAllInListOrderThenResourceManagerThenInitialisesInTheSameOrder) {
    auto& registry = Orrin::Registry();
    registry.Register<TestManager<"Tests.Orrin.Order.Res">>();
    registry.Register<TestManager<"Tests.Orrin.Order.B">>();
    registry.Register<TestManager<"Tests.Orrin.Order.A">>();
    // The order is chosen so that only the list can explain the result: B stands before A, against
    // the alphabet, and Res is registered first but has to come last.
    WriteOrrinSettings(R"({"resManager": "Tests.Orrin.Order.Res",
                           "otherManagers": ["Tests.Orrin.Order.B", "Tests.Orrin.Order.A"]})");

    Orrin::Initialize();

    // Start-up runs in two passes. All three managers are constructed before the first Initialize,
    // so an Initialize can count on the other managers existing already.
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"new Tests.Orrin.Order.B", "new Tests.Orrin.Order.A",
                                        "new Tests.Orrin.Order.Res", "init Tests.Orrin.Order.B",
                                        "init Tests.Orrin.Order.A", "init Tests.Orrin.Order.Res"}));
}

TEST_F(OrrinTest, ThrowingInitializeIsLoggedAndTheRestStillInitialise) {
    auto& registry = Orrin::Registry();
    registry.Register<TestManager<"Tests.Orrin.Throw.Bad", Fault::OnInitialize>>();
    registry.Register<TestManager<"Tests.Orrin.Throw.Good">>();
    registry.Register<TestManager<"Tests.Orrin.Throw.Res">>();
    // The failing manager is placed first, so both managers after it show that the loop carries on
    // past the exception.
    WriteOrrinSettings(R"({"resManager": "Tests.Orrin.Throw.Res",
                           "otherManagers": ["Tests.Orrin.Throw.Bad", "Tests.Orrin.Throw.Good"]})");
    LogCapture log;

    Orrin::Initialize();

    // Comparing the whole list also proves that the exception was logged once and that nothing
    // else was reported as an error.
    EXPECT_EQ(log.Messages(LogType::Error),
              (std::vector<std::string>{"Tests.Orrin.Throw.Bad Initialize error : init failed"}));
    EXPECT_EQ(Journal().back(), "init Tests.Orrin.Throw.Res");
    EXPECT_NE(std::find(Journal().begin(), Journal().end(), "init Tests.Orrin.Throw.Good"),
              Journal().end());
    EXPECT_TRUE(Orrin::IsInitilized());
}

TEST_F(OrrinTest, SecondInitializeCreatesNothing) {
    Orrin::Registry().Register<TestManager<"Tests.Orrin.Twice">>();
    WriteOrrinSettings(R"({"resManager": "Tests.Orrin.Twice"})");
    Orrin::Initialize();
    // This must be a copy. Journal() returns a reference to the live vector, and holding that
    // reference would compare the vector with itself below.
    const auto journal = Journal();

    Orrin::Initialize();

    EXPECT_EQ(Journal(), journal);
    EXPECT_EQ(Orrin::Managers().size(), 1u);
}

TEST_F(OrrinTest, MissingSettingsRecordStartsWithTheDefaults) {
    // No settings file is written in this test. Orrin logs the missing record, falls back to the
    // default resource manager name, and fails to find that too. It still counts as initialised,
    // with an empty manager list.
    LogCapture log;

    Orrin::Initialize();

    EXPECT_EQ(Orrin::Settings(), nullptr);
    EXPECT_TRUE(Orrin::IsInitilized());
    EXPECT_EQ(log.Count(LogType::Error, "Orrin/Settings/OrrinSettings not found"), 1);
    EXPECT_EQ(log.Count(LogType::Error, "Add Manager Orrin.Res.ResManager Failed!"), 1);
    EXPECT_TRUE(Orrin::Managers().empty());
}

TEST_F(OrrinTest, ResetDestroysTheManagersAndAllowsAnotherStart) {
    using M = TestManager<"Tests.Orrin.Reset">;
    Orrin::Registry().Register<M>();
    WriteOrrinSettings(R"({"resManager": "Tests.Orrin.Reset"})");
    Orrin::Initialize();
    ASSERT_NE(M::Instance(), nullptr);

    // Reset drops the managers that Orrin owns, and Instance() goes back to null with them.
    Orrin::Reset();

    EXPECT_EQ(M::Instance(), nullptr);
    EXPECT_FALSE(Orrin::IsInitilized());
    EXPECT_TRUE(Orrin::Managers().empty());
    // Nothing is registered or written again: the registration survives Reset and the settings
    // file is still on disk, so a second start finds both.
    Orrin::Initialize();
    EXPECT_NE(M::Instance(), nullptr);
}

// ---- CreateManager -----------------------------------------------------------------------

TEST_F(OrrinTest, CreateManagerFailures) {
    auto& registry = Orrin::Registry();
    registry.Register<NoDefaultCtorManager>();
    registry.Register<UnfriendlyManager>();
    registry.Register<TestManager<"Tests.Orrin.CtorThrows", Fault::OnConstruct>>();
    // The name is passed explicitly because NotAManager has no TypeName to take it from.
    registry.Register<NotAManager>("Tests.Orrin.NotAManager");

    struct Case {
        std::string typeName;
        std::string error;  // empty: no message at all
    };
    // The empty name leaves two spaces in "Add Manager  Failed!", since the name is inserted
    // between them. A missing default constructor and an unreachable private one give the same
    // message, while a throwing constructor passes on its own text. The type that is not a manager
    // yields null silently.
    const Case cases[] = {
        {"", "Add Manager  Failed! Detaile : Empty typeName exception"},
        {"Tests.Orrin.Unknown",
         "Add Manager Tests.Orrin.Unknown Failed! Detaile : Manager type is null exception"},
        {"Tests.Orrin.NoDefaultCtor",
         "Add Manager Tests.Orrin.NoDefaultCtor Failed! Detaile : Non-Public Constructor() not "
         "found! in Tests.Orrin.NoDefaultCtor"},
        {"Tests.Orrin.Unfriendly",
         "Add Manager Tests.Orrin.Unfriendly Failed! Detaile : Non-Public Constructor() not "
         "found! in Tests.Orrin.Unfriendly"},
        {"Tests.Orrin.CtorThrows",
         "Add Manager Tests.Orrin.CtorThrows Failed! Detaile : ctor failed"},
        {"Tests.Orrin.NotAManager", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typeName);
        // A new capture for each case, so messages from earlier rows do not add to the counts.
        LogCapture log;
        EXPECT_EQ(Orrin::CreateManager(c.typeName), nullptr);
        auto expected =
            c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error};
        EXPECT_EQ(log.Messages(LogType::Error), expected);
        // Counts entries of every type, so a stray warning or plain log message fails the case as
        // well.
        EXPECT_EQ(log.Entries().size(), expected.size());
    }
    // None of the failures leaves a half-made manager in Orrin's list.
    EXPECT_TRUE(Orrin::Managers().empty());
    EXPECT_TRUE(Journal().empty());  // the non-manager was never constructed
}

TEST_F(OrrinTest, CreateManagerMakesTheInstanceAndKeepsTheManager) {
    Orrin::Registry().Register<PublicCtorManager>();
    using Private = TestManager<"Tests.Orrin.Private">;
    Orrin::Registry().Register<Private>();

    auto pub = Orrin::CreateManager("Tests.Orrin.PublicCtor");
    auto priv = Orrin::CreateManager("Tests.Orrin.Private");

    // The returned pointer and the static Instance() must name the same object, whether the
    // constructor is public or reached through friendship.
    EXPECT_EQ(pub.get(), PublicCtorManager::Instance());
    EXPECT_EQ(priv.get(), Private::Instance());
    EXPECT_EQ(priv->ToString(), "Tests.Orrin.Private");
    // Gives up the test's own references, so that whatever keeps the instances alive afterwards is
    // Orrin's list.
    pub.reset();
    priv.reset();
    EXPECT_NE(PublicCtorManager::Instance(), nullptr);  // Orrin still owns it
    EXPECT_EQ(Orrin::Managers().size(), 2u);
}

TEST(ManagerRegistryTest, KnowsManagersAndReachableConstructors) {
    // A local registry, separate from Orrin's shared one. The names given here take the place of
    // the types' TypeName: PublicCtorManager is found as "R.Public".
    ManagerRegistry registry;
    registry.Register<TestManager<"R.Private">>();
    registry.Register<PublicCtorManager>("R.Public");
    registry.Register<NoDefaultCtorManager>("R.NoDefault");
    registry.Register<UnfriendlyManager>("R.Unfriendly");
    registry.Register<NotAManager>("R.NotAManager");

    struct Case {
        const char* name;
        bool isManager;
        bool hasCtor;
    };
    // The two flags are independent of each other. NoDefaultCtorManager is a manager without a
    // usable constructor, and NotAManager has a usable constructor without being a manager.
    for (const Case& c : {Case{"R.Private", true, true}, Case{"R.Public", true, true},
                          Case{"R.NoDefault", true, false}, Case{"R.Unfriendly", true, false},
                          Case{"R.NotAManager", false, true}}) {
        SCOPED_TRACE(c.name);
        const ManagerTypeInfo* info = registry.Find(c.name);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->isManager, c.isManager);
        EXPECT_EQ(info->hasParameterlessConstructor, c.hasCtor);
        // A creation function is present only if both flags are true. "R.NotAManager" has a
        // reachable constructor and still gets none.
        EXPECT_EQ(static_cast<bool>(info->create), c.isManager && c.hasCtor);
    }
    EXPECT_EQ(registry.Find("R.Missing"), nullptr);
    registry.Unregister("R.Public");
    EXPECT_FALSE(registry.Contains("R.Public"));
}

TEST(ManagerRegistryTest, FrameworkManagersAreRegistered) {
    // This test registers nothing itself, so it passes only if the shared registry already holds
    // the type when the test runs.
    const ManagerTypeInfo* info = Orrin::Registry().Find("Marrowby.GameManager");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->isManager);
    EXPECT_TRUE(info->hasParameterlessConstructor);
}

// ---- Settings records --------------------------------------------------------------------

class SampleSettings : public SettingsBase {
public:
    static constexpr std::string_view TypeName = "Tests.Settings.SampleSettings";
    // The type name passed to the base also supplies the default display name, the part after the
    // last dot: "Tests.Settings.SampleSettings" gives "SampleSettings".
    SampleSettings() : SettingsBase(TypeName) {}

    // These initialisers are the values that must survive when a key is missing or its value is
    // rejected.
    int count = 7;
    float speed = 1.5f;
    bool enabled = false;
    std::vector<int> levels{1, 2};
    // Deliberately narrower than int, so that 300 and -1 are valid JSON integers but lie outside
    // the field's range of 0 to 255.
    std::uint8_t small = 3;

protected:
    void ReadJson(const nlohmann::ordered_json& json) override {
        // The base call handles SettingsName and PriotyInWindow, which this class does not read
        // itself. Without it those keys would have no effect.
        SettingsBase::ReadJson(json);
        // Each field is read on its own, so a missing or bad value keeps that field's default
        // without stopping the ones after it.
        ReadField(json, "count", count);
        ReadField(json, "speed", speed);
        ReadField(json, "enabled", enabled);
        ReadField(json, "levels", levels);
        ReadField(json, "small", small);
    }
};

TEST_F(OrrinTest, SettingsRecordDefaults) {
    OrrinSettings orrin;
    EXPECT_EQ(orrin.SettingsName(), "主要设置");
    EXPECT_EQ(orrin.PriotyInWindow(), -1);
    EXPECT_EQ(orrin.resManager, "Orrin.Res.ResManager");
    EXPECT_TRUE(orrin.otherManagers.empty());
    EXPECT_EQ(SettingsBase::ResourcePath(OrrinSettings::TypeName), "Orrin/Settings/OrrinSettings");

    SampleSettings sample;
    EXPECT_EQ(sample.SettingsName(), "SampleSettings");
    EXPECT_EQ(sample.PriotyInWindow(), 100);
    EXPECT_EQ(sample.FullTypeName(), "Tests.Settings.SampleSettings");
}

TEST_F(OrrinTest, GetSettingsReadsEveryFieldAndKeepsDefaultsForMissingOnes) {
    // Leaves out speed and enabled to check their defaults, and adds a key that no field reads,
    // which must be ignored without an error.
    WriteSettings("SampleSettings",
                  R"({"SettingsName": "Sample", "PriotyInWindow": 4, "count": 12,
                      "levels": [5, 6, 7], "unknown": true})");
    LogCapture log;

    auto sample = Orrin::GetSettings<SampleSettings>();

    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->SettingsName(), "Sample");
    EXPECT_EQ(sample->PriotyInWindow(), 4);
    EXPECT_EQ(sample->count, 12);
    EXPECT_EQ(sample->levels, (std::vector<int>{5, 6, 7}));
    EXPECT_FLOAT_EQ(sample->speed, 1.5f);
    EXPECT_FALSE(sample->enabled);
    EXPECT_EQ(log.Count(LogType::Error), 0);
}

TEST_F(OrrinTest, GetSettingsKeepsTheDefaultOfAFieldWithTheWrongType) {
    struct Case {
        const char* json;
        const char* field;
    };
    // Values are never coerced: the string "12" is not parsed, 1.5 is not truncated and 9999999999
    // is not wrapped into an int. A vector is taken whole or not at all, so [1, "x"] leaves levels
    // at {1, 2} rather than {1}.
    const Case cases[] = {
        {R"({"count": "12"})", "count"},
        {R"({"count": 1.5})", "count"},
        {R"({"count": 9999999999})", "count"},
        {R"({"small": 300})", "small"},
        {R"({"small": -1})", "small"},
        {R"({"speed": "fast"})", "speed"},
        {R"({"speed": 1e300})", "speed"},  // infinite as a float
        {R"({"enabled": 1})", "enabled"},
        {R"({"levels": [1, "x"]})", "levels"},
        {R"({"levels": 3})", "levels"},
        {R"({"SettingsName": null})", "SettingsName"},
        {R"({"PriotyInWindow": "1"})", "PriotyInWindow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        WriteSettings("SampleSettings", c.json);
        LogCapture log;

        auto sample = Orrin::GetSettings<SampleSettings>();

        ASSERT_NE(sample, nullptr);
        // Every field is compared with a fresh record, so a bad value must not disturb the fields
        // beside it either.
        const SampleSettings defaults;
        EXPECT_EQ(sample->count, defaults.count);
        EXPECT_EQ(sample->small, defaults.small);
        EXPECT_EQ(sample->speed, defaults.speed);
        EXPECT_EQ(sample->enabled, defaults.enabled);
        EXPECT_EQ(sample->levels, defaults.levels);
        EXPECT_EQ(sample->SettingsName(), defaults.SettingsName());
        EXPECT_EQ(sample->PriotyInWindow(), defaults.PriotyInWindow());
        auto errors = log.Messages(LogType::Error);
        // One bad field gives exactly one error, and that message has to name both the record and
        // the field in double quotes.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("SampleSettings"), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find('"' + std::string(c.field) + '"'), std::string::npos) << errors[0];
    }
}

TEST_F(OrrinTest, GetSettingsYieldsNothingForAMissingOrUnusableRecord) {
    {
        LogCapture log;
        // A missing record is silent here, because having none is an ordinary answer to this call.
        // Start-up, in contrast, logs the missing OrrinSettings.
        EXPECT_EQ(Orrin::GetSettings<SampleSettings>(), nullptr);
        EXPECT_EQ(log.Entries().size(), 0u);
    }
    // The first text is valid JSON but an array rather than an object; the second does not parse.
    // Both give null and a single error.
    for (const char* json : {"[1, 2]", "{ not json"}) {
        SCOPED_TRACE(json);
        WriteSettings("SampleSettings", json);
        LogCapture log;
        EXPECT_EQ(Orrin::GetSettings<SampleSettings>(), nullptr);
        EXPECT_EQ(log.Count(LogType::Error), 1);
    }
}

TEST_F(OrrinTest, SettingsIsCachedUntilReset) {
    WriteOrrinSettings(R"({"resManager": "First"})");
    auto first = Orrin::Settings();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->resManager, "First");

    WriteOrrinSettings(R"({"resManager": "Second"})");
    // Compares pointers: although the file has changed and the resource cache was cleared, Orrin
    // hands out the object it already holds. Only the Reset below makes it read the file again.
    EXPECT_EQ(Orrin::Settings(), first);

    Orrin::Reset();
    EXPECT_EQ(Orrin::Settings()->resManager, "Second");
}

TEST(ShippedSettingsTest, EveryShippedManagerNameIsACreatableManager) {
    // This test runs without the OrrinTest fixture and reads the assets the process was started
    // with, so leftover cached records are dropped first.
    Engine::Resources::ClearCache();
    // Both registration calls must come before the lookups below, which search the shared registry
    // for every name in the shipped settings.
    OFramework::Cfg::RegisterConfigManagers();
    Marrowby::Server::RegisterServerManager();
    auto settings = Orrin::GetSettings<OrrinSettings>();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->SettingsName(), "主要设置");
    EXPECT_EQ(settings->PriotyInWindow(), -1);
    std::vector<std::string> names = settings->otherManagers;
    names.push_back(settings->resManager);
    for (const auto& name : names) {
        const auto* info = Orrin::Registry().Find(name);
        ASSERT_NE(info, nullptr) << name;
        // Being registered is not enough; the entry must also carry a creation function, or
        // start-up would fail on that name.
        EXPECT_TRUE(info->isManager && info->create) << name;
    }
    EXPECT_EQ(settings->resManager, "OFramework.Res.AAResManager");
}

// ---- PDebug ------------------------------------------------------------------------------

TEST(PDebugTest, FormatsOnlyStringMessagesWithArguments) {
    struct Case {
        // Holds the call back until the loop has opened its LogCapture; logging while the table is
        // being built would be missed.
        std::function<void()> log;
        LogType type;
        std::string text;
    };
    // Captured by reference in the second case, so it has to outlive the table. It also checks a
    // pattern that is a std::string rather than a literal.
    const std::string pattern = "{0} + {1}";
    // Placeholders are filled only when arguments follow the message. Without arguments the text
    // is kept verbatim, so "{0}" stays "{0}". A value that is not a string is converted, as 42 is,
    // and a bool prints as "True". An index with no matching argument leaves the pattern as it
    // was.
    const Case cases[] = {
        {[] { PDebug::Log("Hello {0}, {1}", "there", 2); }, LogType::Log, "Hello there, 2"},
        {[&] { PDebug::LogWarning(pattern, 1.5, true); }, LogType::Warning, "1.5 + True"},
        {[] { PDebug::LogError("raw {0} {braces}"); }, LogType::Error, "raw {0} {braces}"},
        {[] { PDebug::Log(42); }, LogType::Log, "42"},
        {[] { PDebug::LogError(std::string("{0}")); }, LogType::Error, "{0}"},
        {[] { PDebug::LogWarning("missing {3}", 1); }, LogType::Warning, "missing {3}"},
    };
    Engine::Debug::SetStderrEnabled(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        LogCapture log;
        c.log();
        auto entries = log.Entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].type, c.type);
        EXPECT_EQ(entries[0].message, c.text);
    }
    Engine::Debug::SetStderrEnabled(true);
}

}  // namespace
