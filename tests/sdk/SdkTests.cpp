// The vendor SDK stand-ins: their settings (forms, sources, errors), the attribution SDK's
// conversion data, device identifier and outbox, and the crash reporter's reports of a process
// that really dies.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Application.h"
#include "platform/Debug.h"
#include "platform/Resources.h"
#include "platform/Runtime.h"
#include "platform/SystemInfo.h"
#include "sdk/attribution/AttributionSdk.h"
#include "sdk/crash/CrashReporter.h"
#include "sdk/push/PushSdk.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using Sdk::SettingError;
using Sdk::Attribution::AttributionSdk;
using Sdk::Attribution::AttributionSettings;
using Sdk::Attribution::InstallOrigin;

// Has the 22 letters and digits that the developer key's form asks for, so that settings and SDK
// accept it.
constexpr const char* kDevKey = "AbCdEfGhIjKlMnOpQrSt12";

// A file that cannot be opened gives an empty string, so a missing report shows up as a failed
// search for its text.
std::string ReadAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// A private data folder and asset folder for one test.
class SdkTest : public TestSupport::TempAssetsTest {
protected:
    void SetUp() override {
        TempAssetsTest::SetUp();
        // The data path belongs to the whole process, so the old one is kept here and put back in
        // TearDown.
        savedData_ = Engine::Application::persistentDataPath();
        Engine::Application::SetPersistentDataPath(base_ / "data");
        fs::create_directories(base_ / "data");
        // The SDK and its settings keep static state. Resetting it before and after each test
        // means that none inherits an identifier or a setting from another.
        AttributionSdk::ResetForTests();
        AttributionSettings::ResetForTests();
    }
    void TearDown() override {
        AttributionSdk::ResetForTests();
        AttributionSettings::ResetForTests();
        Engine::Application::SetPersistentDataPath(savedData_);
        TempAssetsTest::TearDown();
    }
    void WriteAsset(const std::string& relative, const std::string& text) {
        auto p = base_ / "assets" / relative;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
        // The file is already closed here, as the temporary stream ends with its statement.
        // Clearing the cache makes the next load read the new text instead of an earlier copy.
        Engine::Resources::ClearCache();
    }
    fs::path Data() const { return base_ / "data"; }

    fs::path savedData_;
};

TEST(SdkForms, IdentifiersOfEachFormAreTold) {
    using namespace Sdk::Forms;
    EXPECT_TRUE(IsHexGroups("b7d3e5f1-0a2c-4e6b-8d9f-1a3c5e7b9d0f", {8, 4, 4, 4, 12}));
    // The refused variants each break one rule: a digit short, a digit too many, a wrong separator
    // and a letter beyond f.
    EXPECT_FALSE(IsHexGroups("b7d3e5f1-0a2c-4e6b-8d9f-1a3c5e7b9d0", {8, 4, 4, 4, 12}));
    EXPECT_FALSE(IsHexGroups("b7d3e5f1-0a2c-4e6b-8d9f-1a3c5e7b9d0fa", {8, 4, 4, 4, 12}));
    EXPECT_FALSE(IsHexGroups("b7d3e5f1_0a2c-4e6b-8d9f-1a3c5e7b9d0f", {8, 4, 4, 4, 12}));
    EXPECT_FALSE(IsHexGroups("g7d3e5f1-0a2c-4e6b-8d9f-1a3c5e7b9d0f", {8, 4, 4, 4, 12}));
    EXPECT_TRUE(IsHexGroups("0123456789ab-cdef-0123-456789abcdef", {12, 4, 4, 12}));
    EXPECT_TRUE(IsHex("bd70a1c2e3", 10));
    EXPECT_FALSE(IsHex("bd70a1c2e", 10));
    EXPECT_TRUE(IsAlphanumeric(kDevKey, 22));
    EXPECT_FALSE(IsAlphanumeric("AbCdEfGhIjKlMnOpQrSt1-", 22));
    EXPECT_TRUE(IsDigits("7300000000000000001", 19));
    EXPECT_FALSE(IsDigits("730000000000000000a", 19));
    // Two characters replace two, so the length stays 86 while both permitted signs are covered.
    EXPECT_TRUE(IsUrlSafe(std::string(86, 'a').replace(3, 2, "-_"), 86));
}

TEST(SdkOrigin, OriginTextsParseOrAreRefused) {
    struct Case {
        const char* text;
        bool valid;
        bool organic;
        const char* media;
        const char* campaign;
        const char* adSet;
    };
    // Parts left out take the development defaults, so "campaign:x" names only the media source.
    // An empty part between colons is refused instead of defaulted, as are a fourth part after
    // "campaign" and a capital letter in "Organic".
    const Case cases[] = {
        {"organic", true, true, "", "", ""},
        {"campaign", true, false, "bvb_dev_network", "bvb_dev_campaign", "bvb_dev_adset"},
        {"campaign:x", true, false, "x", "bvb_dev_campaign", "bvb_dev_adset"},
        {"campaign:x:spring:a1", true, false, "x", "spring", "a1"},
        {"campaign:x::a1", false, false, "", "", ""},
        {"campaign:x:y:z:w", false, false, "", "", ""},
        {"Organic", false, false, "", "", ""},
        {"", false, false, "", "", ""},
        {"paid:x", false, false, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto origin = InstallOrigin::Parse(c.text);
        ASSERT_EQ(origin.has_value(), c.valid);
        // A refused text has no fields to compare.
        if (!origin) continue;
        EXPECT_EQ(origin->organic, c.organic);
        EXPECT_EQ(origin->mediaSource, c.media);
        EXPECT_EQ(origin->campaign, c.campaign);
        EXPECT_EQ(origin->adSet, c.adSet);
    }
}

TEST_F(SdkTest, SettingsComeFromTheRecordThenTheEnvironmentThenTheCommandLine) {
    // Each source has something of its own to show. The delay of 2 is overridden by the
    // environment, the origin by the command line, and the key stays as the record gives it.
    WriteAsset("Sdk/Settings/AttributionSettings.json",
               std::string(R"({"devKey": ")") + kDevKey +
                   R"(", "conversionDelaySeconds": 2, "origin": "campaign:fb"})");
    ::setenv("BVB_ATTRIBUTION_DELAY", "0.5", 1);
    // The environment is read during Load, so the variable can be removed straight afterwards and
    // does not leak into later tests.
    auto settings = AttributionSettings::Load();
    ::unsetenv("BVB_ATTRIBUTION_DELAY");
    EXPECT_EQ(settings.DevKey, kDevKey);
    EXPECT_DOUBLE_EQ(settings.ConversionDelaySeconds, 0.5);
    EXPECT_EQ(settings.Origin.mediaSource, "fb");
    // The option is taken out together with its value. Everything else comes back in its old
    // order, including the program name and options that belong to others.
    auto rest = settings.ApplyArguments({"sim", "--origin", "organic", "--levels", "3"});
    EXPECT_EQ(rest, (std::vector<std::string>{"sim", "--levels", "3"}));
    EXPECT_TRUE(settings.Origin.organic);
}

TEST_F(SdkTest, AValueOfTheWrongFormFailsNamingTheSettingButNeverRepeatsASecret) {
    WriteAsset("Sdk/Settings/AttributionSettings.json", R"({"devKey": "short-secret"})");
    try {
        AttributionSettings::Load();
        FAIL() << "a bad developer key was taken";
    } catch (const SettingError& e) {
        const std::string message = e.what();
        // The message has to name both the setting and the record it came from, so that a reader
        // can find the bad value without seeing it.
        EXPECT_NE(message.find("attribution developer key"), std::string::npos) << message;
        EXPECT_NE(message.find("\"devKey\" in \"Sdk/Settings/AttributionSettings\""),
                  std::string::npos)
            << message;
        EXPECT_EQ(message.find("short-secret"), std::string::npos) << message;
    }
    Sdk::Push::PushSettings push;
    try {
        // The option and its value may also be joined by an equals sign. Unlike the developer key,
        // a push app id is quoted back in the message.
        push.ApplyArguments({"--push-app-id=1234"});
        FAIL() << "a bad push app id was taken";
    } catch (const SettingError& e) {
        EXPECT_NE(std::string(e.what()).find("--push-app-id"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("\"1234\""), std::string::npos);
    }
    Sdk::Crash::CrashSettings crash;
    // An option at the end of the line with no value is an error, not an empty setting.
    EXPECT_THROW(crash.ApplyArguments({"--crash-app-id"}), SettingError);
    EXPECT_THROW(crash.ApplyArguments({"--crash-app-id", "xyz"}), SettingError);
    AttributionSettings attribution;
    // The colon promises a media source, so an empty one is refused here just as in the origin's
    // own parser.
    EXPECT_THROW(attribution.ApplyArguments({"--origin", "campaign:"}), SettingError);
    EXPECT_THROW(attribution.ApplyArguments({"--attribution-delay", "-1"}), SettingError);
}

/// Collects the SDK's callbacks.
struct Listener : Sdk::Attribution::IConversionDataListener {
    // Each call adds an entry, so the sizes show how often the SDK answered and not merely that it
    // did.
    std::vector<std::string> successes, failures;
    void onConversionDataSuccess(const std::string& data) override { successes.push_back(data); }
    void onConversionDataFail(const std::string& error) override { failures.push_back(error); }
    void onAppOpenAttribution(const std::string&) override {}
    void onAppOpenAttributionFailure(const std::string&) override {}
};

class AttributionSdkTest : public SdkTest {
protected:
    // The origin goes through the command-line parser, so a malformed one throws here, while the
    // delay is set directly. Call this before initSDK, as the tests do, so that the start works
    // with these settings.
    void UseOrigin(const std::string& origin, double delay = 1.5) {
        AttributionSettings settings;
        settings.ApplyArguments({"--origin", origin});
        settings.ConversionDelaySeconds = delay;
        AttributionSdk::UseSettings(settings);
    }
    // The SDK's delay passes on this manual clock, so an answer can arrive only during a Step.
    Engine::Runtime rt{std::make_shared<Engine::ManualClock>()};
};

TEST_F(AttributionSdkTest, ConversionDataArrivesOnceAfterTheDelay) {
    UseOrigin("campaign:x:spring:a1", 1.5);
    auto listener = std::make_shared<Listener>();
    AttributionSdk::initSDK(kDevKey, "com.quennet.marrowby", listener);
    AttributionSdk::startSDK();
    // A second start must not lead to a second delivery, which the count at the end confirms.
    AttributionSdk::startSDK();
    // Still short of the 1.5 s delay, so nothing may have arrived.
    for (int i = 0; i < 80; ++i) rt.Step(0.016);  // 1.28 s
    EXPECT_TRUE(listener->successes.empty());
    // 110 steps in all make 1.76 s, past the delay.
    for (int i = 0; i < 30; ++i) rt.Step(0.016);
    ASSERT_EQ(listener->successes.size(), 1u);
    auto data = AttributionSdk::ConversionDataToDictionary(listener->successes[0]);
    EXPECT_EQ(data["af_status"], "Non-organic");
    EXPECT_EQ(data["media_source"], "x");
    EXPECT_EQ(data["campaign"], "spring");
    EXPECT_EQ(data["af_adset"], "a1");
    // The data folder is new for each test, so this counts as the first launch.
    EXPECT_EQ(data["is_first_launch"], true);
    // Another 4.8 s, to show that the data is not sent again.
    for (int i = 0; i < 300; ++i) rt.Step(0.016);
    EXPECT_EQ(listener->successes.size(), 1u);
    EXPECT_TRUE(listener->failures.empty());
}

TEST_F(AttributionSdkTest, AWrongDeveloperKeyGetsAFailureInsteadOfData) {
    // With no delay, a single step is enough for the answer.
    UseOrigin("organic", 0);
    auto listener = std::make_shared<Listener>();
    AttributionSdk::initSDK("not-a-key", "com.quennet.marrowby", listener);
    AttributionSdk::startSDK();
    rt.Step(0.016);
    EXPECT_TRUE(listener->successes.empty());
    // The refusal comes through the listener; neither initSDK nor startSDK throws for a bad key.
    EXPECT_EQ(listener->failures, std::vector<std::string>{"Invalid dev key"});
}

TEST_F(AttributionSdkTest, TheDeviceIdentifierIsMadeOnceAndKept) {
    // Asked for before initSDK, so the identifier does not depend on the SDK having been set up.
    const std::string first = AttributionSdk::getAppsFlyerId();
    EXPECT_NE(first.find('-'), std::string::npos);
    EXPECT_EQ(AttributionSdk::getAppsFlyerId(), first);
    AttributionSdk::ResetForTests();  // a new process on the same data folder
    // The reset dropped what was held in memory, so the same value can only have come from the
    // data folder.
    EXPECT_EQ(AttributionSdk::getAppsFlyerId(), first);
    UseOrigin("organic", 0);
    auto listener = std::make_shared<Listener>();
    AttributionSdk::initSDK(kDevKey, "app", listener);
    AttributionSdk::startSDK();
    rt.Step(0.016);
    ASSERT_EQ(listener->successes.size(), 1u);
    // Only the identifier was requested before this start, and that is enough for the folder to
    // count as used.
    EXPECT_EQ(AttributionSdk::ConversionDataToDictionary(listener->successes[0])["is_first_launch"],
              false);
}

TEST_F(AttributionSdkTest, EventsGoToABoundedOutboxInTheDataFolder) {
    AttributionSdk::setCustomerUserId("acc-1");
    // Sends five more than twice the limit, so an outbox that only grew would break the upper
    // bound below.
    for (std::size_t i = 0; i < 2 * AttributionSdk::kOutboxLimit + 5; ++i)
        AttributionSdk::sendEvent("level_" + std::to_string(i), {{"score", std::to_string(i)}});
    // Read without stepping the runtime, so each event has to be on disk by the time sendEvent
    // returns.
    std::ifstream in(Data() / AttributionSdk::kOutboxFile);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // The bound is a range: the file may run over the limit, but it stays below twice that and
    // never drops under it.
    ASSERT_GE(lines.size(), AttributionSdk::kOutboxLimit);
    ASSERT_LT(lines.size(), 2 * AttributionSdk::kOutboxLimit);
    // The outbox holds one JSON object per line, the newest last. Counting from 0, the last event
    // is number 2 * limit + 4, so it is older events that make room.
    auto last = nlohmann::json::parse(lines.back());
    EXPECT_EQ(last["eventName"], "level_" + std::to_string(2 * AttributionSdk::kOutboxLimit + 4));
    EXPECT_EQ(last["eventValues"]["score"], std::to_string(2 * AttributionSdk::kOutboxLimit + 4));
    EXPECT_EQ(last["customerUserId"], "acc-1");
    EXPECT_EQ(last["appsFlyerId"], AttributionSdk::getAppsFlyerId());
}

TEST(AttributionConverter, OnlyAJsonObjectIsConversionData) {
    EXPECT_EQ(AttributionSdk::ConversionDataToDictionary(R"({"a": 1})")["a"], 1);
    EXPECT_THROW(AttributionSdk::ConversionDataToDictionary("not json"), std::invalid_argument);
    // An array is valid JSON but has no keys to look up, so it is refused with the same exception
    // as text that does not parse.
    EXPECT_THROW(AttributionSdk::ConversionDataToDictionary("[1, 2]"), std::invalid_argument);
}

TEST_F(SdkTest, PushRecordsItsStartAndRefusesAWrongAppId) {
    // The fixture does not reset the push SDK, so this test does so at both ends.
    Sdk::Push::PushSdk::ResetForTests();
    // A refused id leaves the SDK stopped but does not block the later start with a good one.
    Sdk::Push::PushSdk::StartInit("nope", {});
    EXPECT_FALSE(Sdk::Push::PushSdk::IsStarted());
    Sdk::Push::PushOptions options;
    options.autoPrompt = false;
    options.inFocusDisplaying = Sdk::Push::InFocusDisplay::Notification;
    Sdk::Push::PushSdk::StartInit("b7d3e5f1-0a2c-4e6b-8d9f-1a3c5e7b9d0f", options);
    EXPECT_TRUE(Sdk::Push::PushSdk::IsStarted());
    EXPECT_FALSE(Sdk::Push::PushSdk::Options().autoPrompt);
    EXPECT_EQ(Sdk::Push::PushSdk::Options().inFocusDisplaying,
              Sdk::Push::InFocusDisplay::Notification);
    Sdk::Push::PushSdk::ResetForTests();
}

// ---- the crash reporter, in child processes that really die ---------------------------------

constexpr const char* kSecret = "Sue4rJ3psmcR0tQcfcd2113";

/// Runs `crash` in a child with the reporter started on `data`; answers the child's wait status.
template <class F>
int CrashChild(const fs::path& data, F crash) {
    // The crash has to kill a real process, so it happens in a fork while the test survives to
    // read the files. The child leaves through _exit, which skips the exit handlers and the test
    // runner's clean-up it inherited.
    const pid_t pid = ::fork();
    if (pid == 0) {
        Engine::Debug::SetStderrEnabled(false);
        Engine::Application::SetPersistentDataPath(data);
        Engine::SystemInfo::SetApplicationVersion("9.8.7");
        // Registered before the start and before the first log line, so that no text reaches the
        // reporter while the secret is still unknown to it.
        Sdk::Crash::CrashReporter::AddSecret(kSecret);
        // Exit code 3 marks a reporter that would not start. The callers expect death by a signal,
        // so they print this status and fail.
        if (!Sdk::Crash::CrashReporter::Start("bd70a1c2e3")) ::_exit(3);
        Engine::Debug::Log("level 3 started");
        // Puts the secret into the log on purpose; the report has to carry this line with the key
        // masked.
        Engine::Debug::LogWarning(std::string("a line that quotes the key ") + kSecret);
        // Not expected to return. If it does, the child exits normally with 0 and the callers'
        // WIFSIGNALED check fails.
        crash();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The raw wait status, to be taken apart with the W... macros and not compared as an exit
    // code.
    return status;
}

TEST_F(SdkTest, AFatalSignalLeavesAReadableReportWithoutKeys) {
    const int status = CrashChild(Data(), [] { ::raise(SIGSEGV); });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    // The reporter must not swallow the signal: after the report is written, the process still has
    // to die of the original one.
    EXPECT_EQ(WTERMSIG(status), SIGSEGV);
    Engine::Application::SetPersistentDataPath(Data());
    // The reporter was never started in this process, so waiting reports are found from the data
    // path alone.
    auto reports = Sdk::Crash::CrashReporter::WaitingReports();
    ASSERT_EQ(reports.size(), 1u);
    const std::string report = ReadAll(reports[0]);
    EXPECT_NE(report.find("reason: SIGSEGV"), std::string::npos) << report;
    EXPECT_NE(report.find("version: 9.8.7"), std::string::npos) << report;
    EXPECT_NE(report.find("backtrace:\n"), std::string::npos) << report;
    // The log from before the crash is part of the report, each line with its level in front.
    EXPECT_NE(report.find("Info: level 3 started"), std::string::npos) << report;
    // The line itself is kept and only the key is replaced. The next check makes sure that the key
    // is nowhere else in the report.
    EXPECT_NE(report.find("quotes the key ***"), std::string::npos) << report;
    EXPECT_EQ(report.find(kSecret), std::string::npos) << report;
    // A leftover .partial file would mean that a report was not brought to its final name.
    for (const auto& entry : fs::directory_iterator(reports[0].parent_path()))
        EXPECT_NE(entry.path().extension(), ".partial");
}

TEST_F(SdkTest, AnUncaughtExceptionIsReportedWithItsText) {
    const int status = CrashChild(Data(), [] {
        // On a thread of its own, where nothing catches it.
        std::thread([] {
            // An exception that leaves a thread's function calls std::terminate, which ends in
            // abort; hence the SIGABRT below. The text carries the secret, to show that exception
            // messages are masked like log lines.
            throw std::runtime_error(std::string("save failed for ") + kSecret);
        }).join();
    });
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    Engine::Application::SetPersistentDataPath(Data());
    auto reports = Sdk::Crash::CrashReporter::WaitingReports();
    ASSERT_EQ(reports.size(), 1u);
    const std::string report = ReadAll(reports[0]);
    EXPECT_NE(report.find("reason: uncaught exception: save failed for ***"), std::string::npos)
        << report;
    EXPECT_EQ(report.find(kSecret), std::string::npos) << report;
}

TEST_F(SdkTest, TheNextStartSaysAReportIsWaiting) {
    // This first child only leaves a report behind; its status does not matter here.
    CrashChild(Data(), [] { ::raise(SIGFPE); });
    const pid_t pid = ::fork();
    // The second child stands for the next launch. A failed expectation in here would not reach
    // the parent, so the result travels as an exit code: 10 for the expected warning, 11 for no
    // warning at all and 12 for a different one.
    if (pid == 0) {
        Engine::Debug::SetStderrEnabled(false);
        Engine::Application::SetPersistentDataPath(Data());
        // Must exist before Start, since the warning is logged during that call.
        Engine::LogCapture capture;
        Sdk::Crash::CrashReporter::Start("bd70a1c2e3");
        ::_exit(capture.Messages(Engine::LogType::Warning).empty() ? 11
                : capture.Messages(Engine::LogType::Warning)[0].find("1 crash report(s) waiting") !=
                        std::string::npos
                    ? 10
                    : 12);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 10);
}

}  // namespace
