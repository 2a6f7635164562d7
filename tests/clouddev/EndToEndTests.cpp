// The real cloud client against the local backend on 127.0.0.1: outage, 500s, malformed answers,
// dropped connections and a slow backend, after which every event reached the database once.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "BackendFixture.h"
#include "cloud/Varnel.h"
#include "cloud/VarnelLogEventReporter.h"
#include "cloud/VarnelSettings.h"
#include "common/TessikApplication.h"
#include "platform/Application.h"
#include "platform/PlayerPrefs.h"
#include "platform/Runtime.h"
#include "platform/SystemInfo.h"
#include "platform/Time.h"
#include "platform/TimeUtil.h"
#include "platform/WebRequest.h"
#include "support/NetworkSettle.h"

using namespace CloudDevTest;
using Tessik::App::Cloud::Varnel;

namespace {

class EndToEndTest : public BackendTest {
protected:
    void SetUp() override {
        BackendTest::SetUp();
        std::filesystem::create_directories(dir / "app");
        Engine::Application::SetPersistentDataPath(dir / "app");
        Engine::PlayerPrefs::Reload();
        Tessik::Common::TessikApplication::SetDeviceIdProvider([] { return "device-e2e"; });
        Engine::SystemInfo::SetInternetReachabilityOverride(
            Engine::NetworkReachability::ReachableViaLocalAreaNetwork);
        Varnel::ResetForTests();
        rt = std::make_unique<Engine::Runtime>(clock);
        SyncClock();
        // A port of our own for the whole test; the backend comes and goes on it.
        StartServer();
        port = server->Port();
        url = server->Url();
        server.reset();

        Tessik::App::Cloud::VarnelSettings settings;
        settings.Url = url;
        settings.SandboxUrl = url;
        settings.AppId = kAppId;
        settings.AppKey = kAppKey;
        settings.KeyPrefix = kPrefix;
        Tessik::App::Cloud::VarnelSettings::SetCurrent(settings);
    }
    void TearDown() override {
        Varnel::ResetForTests();
        rt.reset();
        server.reset();
        Tessik::App::Cloud::VarnelSettings::ResetForTests();
        Engine::SystemInfo::SetInternetReachabilityOverride(std::nullopt);
        Tessik::Common::TessikApplication::SetDeviceIdProvider(nullptr);
        Engine::PlayerPrefs::Reload();
        Engine::Application::SetPersistentDataPath({});
        BackendTest::TearDown();
    }

    /// The backend reads the client's manual clock, so signatures stay inside the window.
    void SyncClock() {
        now = Engine::TimeUtil::DateTimeToUnixMillisecondsTimeStamp(Engine::Time::UtcNow());
    }
    void BackendUp() {
        auto settings = Settings();
        settings.port = port;
        settings.slowDelay = std::chrono::milliseconds(200);
        StartServer(settings);
    }
    void BackendDown() { server.reset(); }

    /// Frames without moving the clock until no request has been in flight for a few frames.
    void Settle() { TestSupport::SettleNetwork(*rt); }
    void Advance(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds / 0.25 + 0.5); ++i) {
            rt->Step(0.25);
            SyncClock();
            Settle();
        }
    }

    /// Logs an event with a name of its own and remembers it.
    void Log() {
        const std::string name = "e2e_" + std::to_string(logged.size());
        auto parameters = std::make_shared<Tessik::App::LogEvents::StringMap>(
            Tessik::App::LogEvents::StringMap{{"seq", std::to_string(logged.size())}});
        Varnel::Application()->LogEvent(name, parameters).Forget();
        logged.push_back(name);
    }

    std::shared_ptr<Engine::ManualClock> clock = std::make_shared<Engine::ManualClock>();
    std::unique_ptr<Engine::Runtime> rt;
    int port = 0;
    std::string url;
    std::vector<std::string> logged;
};

}  // namespace

TEST_F(EndToEndTest, EveryEventReachesTheBackendOnceThroughFaults) {
    // The backend is down when the client starts: the device binding fails and is retried.
    auto init = Varnel::Application()->InitWithSettings(std::nullopt);
    Settle();
    Log();
    Advance(5);
    BackendUp();
    Advance(10);
    ASSERT_FALSE(Varnel::Application()->User().VarnelId.empty());
    const std::string account = Varnel::Application()->User().VarnelId;

    using CloudDev::Fault;
    for (const Fault fault : {Fault::Error500, Fault::Malformed, Fault::Drop, Fault::Slow}) {
        server->SetFault(fault);
        Log();
        Log();
        Advance(15);
    }
    // An outage in the middle of the run; the backend comes back with its database.
    BackendDown();
    Log();
    Advance(30);
    BackendUp();
    Log();
    Advance(31);

    auto reporter = Varnel::Application()->VarnelReporter();
    ASSERT_TRUE(reporter);
    EXPECT_TRUE(reporter->WaitingList().empty());

    const auto events = server->Database().Events();
    std::map<std::string, int> rows;
    bool repeated = false;
    for (const auto& event : events) {
        ++rows[event.eventName];
        repeated |= event.uploads > 1;
        EXPECT_EQ(event.accountId, account) << event.eventName;
        EXPECT_EQ(event.appId, kAppId);
    }
    for (const auto& name : logged) EXPECT_EQ(rows[name], 1) << name;
    for (const char* name : {"app_start", "first_open", "first_login"})
        EXPECT_EQ(rows[name], 1) << name;
    EXPECT_EQ(events.size(), logged.size() + 3);
    // Lost answers made the client send ids the backend already had.
    EXPECT_TRUE(repeated);
    // The rest of the conversation went through as well: one binding, one first login, reports.
    EXPECT_EQ(server->Database().CountRows("bindings"), 1);
    EXPECT_EQ(server->Database().CountRows("logins"), 1);
    EXPECT_GE(server->Database().CountRows("user_info_reports"), 2);
}
