/*
 * Takes the client through startup: configuration from cache, default or backend, device binding,
 * first login and the first upload, with the retries at each stage and what a restart keeps. Init
 * fetches the configuration and binds the device; if binding fails, the whole Init is repeated
 * after growing delays, whereas a failed configuration fetch does not hold binding up. Cache files
 * and event handlers have to be in place before Init, and Restart begins a new run on the same
 * stored data. The last test works directly on the tick object that runs the client's jobs.
 */
#include <string>
#include <vector>

#include "CloudTestSupport.h"
#include "cloud/VarnelGlobalBehaviour.h"
#include "cloud/VarnelLogEventReporter.h"

using namespace CloudTest;
using Tessik::App::Cloud::VarnelCoreConfig;

namespace {

class VarnelStartupTest : public CloudTest {
protected:
    static VarnelCoreConfig ConfigWithVersion(int version, std::string country = "") {
        VarnelCoreConfig config;
        config.ControlDataVersion = version;
        config.CountryCode = std::move(country);
        return config;
    }
    void WriteCache(const VarnelCoreConfig& config) {
        Engine::FileUtil::WriteFile(dir_ / "VarnelCoreConfigKey.dat", config.ToJson());
    }
    // Needs the cache file to exist, since the result of ReadFile is dereferenced without a test.
    VarnelCoreConfig ReadCache() {
        return VarnelCoreConfig::Parse(
            *Engine::FileUtil::ReadFile(dir_ / "VarnelCoreConfigKey.dat"));
    }
    static int CountOf(const std::vector<std::string>& names, const std::string& name) {
        return static_cast<int>(std::count(names.begin(), names.end(), name));
    }
};

}  // namespace

TEST_F(VarnelStartupTest, FirstStartLogsAppStartAndFirstOpenLaterStartsOnlyAppStart) {
    Init();
    // Past the upload at 15 s, which carries the startup events.
    Advance(15.5);
    auto first = UploadedNames();
    EXPECT_EQ(CountOf(first, "app_start"), 1);
    EXPECT_EQ(CountOf(first, "first_open"), 1);
    EXPECT_EQ(CountOf(first, "first_login"), 1);
    EXPECT_TRUE(log.Contains(Engine::LogType::Log, "[Varnel] Varnel init finished."));

    Restart();
    // Drops the first run's requests, so that the names and counts below belong to the second run
    // alone.
    fake->Clear();
    Init();
    // Half a second will do this time: with the account already stored, the start event is
    // uploaded without the 15 s wait of the first run.
    Advance(0.5);
    auto second = UploadedNames();
    EXPECT_EQ(CountOf(second, "app_start"), 1);
    EXPECT_EQ(CountOf(second, "first_open"), 0);
    EXPECT_EQ(CountOf(second, "first_login"), 0);
    EXPECT_EQ(fake->Count(kBind), 0) << "a stored account skips the device binding";
    EXPECT_EQ(fake->Count(kLogin), 0) << "the first-login report is sent once per installation";
    EXPECT_TRUE(log.Contains(Engine::LogType::Log, "Varnel init finished (cached)."));
    EXPECT_EQ(fake->Unsigned(), 0) << "every request carries the signature headers";
}

TEST_F(VarnelStartupTest, DeviceBindingFailuresRetryInitAfterTenTwentyThirtySeconds) {
    fake->On(kBind, Sequence({Raw(500, ""), Raw(500, ""), Raw(500, ""),
                              Answer(json{{"accountId", "acc-7"}})}));
    std::vector<std::string> accounts;
    // Added before Init, so that a success raised during startup is not missed.
    Client()->OnInitialSuccessed.Add([&](const std::string& id) { accounts.push_back(id); });
    Init();
    ASSERT_EQ(fake->Count(kBind), 1);
    EXPECT_TRUE(accounts.empty());

    // Each failure adds 10 s to the wait, so the fourth and successful bind comes 10 + 20 + 30 =
    // 60 s after the start.
    EXPECT_NEAR(AdvanceUntil(kBind, 2, 40), 10.0, 0.3);
    EXPECT_NEAR(AdvanceUntil(kBind, 3, 40), 20.0, 0.3);
    EXPECT_NEAR(AdvanceUntil(kBind, 4, 40), 30.0, 0.3);
    // Raised once, with the new account id, and not for the failed attempts.
    EXPECT_EQ(accounts, std::vector<std::string>{"acc-7"});
    EXPECT_EQ(Client()->User().VarnelId, "acc-7");
    EXPECT_EQ(fake->Count(kConfig), 4) << "every retry repeats the whole Init";
    // The dollar sign is part of the logged text, not a placeholder.
    for (const char* line : {"Init method retry, times:$1", "Init method retry, times:$3"})
        EXPECT_TRUE(log.Contains(Engine::LogType::Warning, line)) << line;

    // Well beyond a further wait of 40 s, so a retry still scheduled after the success would be
    // noticed.
    Advance(400, 5);
    EXPECT_EQ(fake->Count(kBind), 4);
}

TEST_F(VarnelStartupTest, InitGivesUpAfterThirtyOneRetries) {
    fake->On(kBind, Raw(503, ""));
    Init();
    // With waits growing by 10 s each, 31 retries take 10 + 20 + ... + 310 = 4960 s, which fits
    // into 5400.
    Advance(5400, 5);
    // The first attempt plus 31 retries.
    EXPECT_EQ(fake->Count(kBind), 32);
    EXPECT_TRUE(log.Contains(Engine::LogType::Warning, "Init method retry, times:$31"));
    EXPECT_FALSE(log.Contains(Engine::LogType::Warning, "Init method retry, times:$32"));
    // A 32nd retry would come 320 s after the last one, so 400 s are enough to show there is none.
    Advance(400, 5);
    EXPECT_EQ(fake->Count(kBind), 32);
}

TEST_F(VarnelStartupTest, A200BindThatIsNotSuccessfulLeavesTheDeviceUnboundAndRetries) {
    // HTTP 200 does not settle it: the first answer reports failure inside its envelope, the
    // second reports success but has no account id. Both are followed by a retry, and only the
    // third raises the event.
    fake->On(kBind, Sequence({Raw(200, Envelope(nullptr, 500, false, "busy")),
                              Answer(json::object()), Answer(json{{"accountId", "acc-2"}})}));
    int raised = 0;
    Client()->OnInitialSuccessed.Add([&](const std::string&) { ++raised; });
    Init();
    EXPECT_EQ(raised, 0);
    EXPECT_TRUE(Client()->User().VarnelId.empty());
    EXPECT_NEAR(AdvanceUntil(kBind, 2, 40), 10.0, 0.3);
    EXPECT_EQ(raised, 0) << "a success without an account id is no success";
    EXPECT_NEAR(AdvanceUntil(kBind, 3, 40), 20.0, 0.3);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(Client()->User().VarnelId, "acc-2");
}

TEST_F(VarnelStartupTest, ConfigFetchIsRetriedThreeTimesOnBadAnswers) {
    // Four kinds of bad answer: an error status, JSON cut short, an empty body and a version of
    // the wrong type. The good fifth answer must stay unused, because the run ends after four
    // requests.
    fake->On(kConfig, Sequence({Raw(500, "{}"), Raw(200, "{\"code\": 200, \"isSucc"), Raw(200, ""),
                                Raw(200, Envelope(json{{"controlDataVersion", "nine"}})),
                                Answer(json{{"controlDataVersion", 9}})}));
    Init(ConfigWithVersion(2));
    Advance(10);
    EXPECT_EQ(fake->Count(kConfig), 4) << "one attempt and three retries per run";
    ASSERT_TRUE(Client()->Config());
    EXPECT_EQ(Client()->Config()->ControlDataVersion, 2) << "the default stays in force";
    EXPECT_TRUE(log.Contains(Engine::LogType::Log, "Retry get config, times:4"));
    EXPECT_EQ(Client()->User().VarnelId, "acc-1") << "binding goes on without a configuration";
}

TEST_F(VarnelStartupTest, ConfigFetchRecoversAfterFailuresAndIsCached) {
    std::vector<int> versions;
    Client()->OnGetConfigurationSuccessed.Add(
        [&](const VarnelCoreConfig& c) { versions.push_back(c.ControlDataVersion); });
    // A valid JSON body that is an array and not the expected envelope is retried like the 502, so
    // the third request succeeds.
    fake->On(kConfig, Sequence({Raw(502, ""), Raw(200, "[]"),
                                Answer(json{{"controlDataVersion", 9}, {"countryCode", "NL"}})}));
    Init();
    Advance(3);
    EXPECT_EQ(fake->Count(kConfig), 3);
    EXPECT_EQ(versions, std::vector<int>{9});
    EXPECT_EQ(Client()->Config()->CountryCode, "NL");
    EXPECT_EQ(ReadCache().ControlDataVersion, 9);
    const auto requests = fake->Requests(kConfig);
    const auto& request = requests.front();
    EXPECT_EQ(request.params.at("appId"), kAppId);
    EXPECT_EQ(request.params.at("appVersion"), Engine::SystemInfo::applicationVersion());
    // A client without groups leaves the parameter out instead of sending an empty list.
    EXPECT_EQ(request.params.count("abGroups"), 0u);
}

TEST_F(VarnelStartupTest, CachedConfigurationReplacedOnlyByANewerDefault) {
    struct Case {
        int cached;
        int fallback;
        int inForce;
    };
    // A default of 5 replaces a cached 3, a cached 5 outlasts a default of 3, and equal versions
    // leave 4 in force. Reading the file back shows that the winner is also what gets cached.
    for (const Case c : {Case{3, 5, 5}, Case{5, 3, 5}, Case{4, 4, 4}}) {
        SCOPED_TRACE(::testing::Message() << c.cached << " cached, " << c.fallback << " default");
        // The fetch has to fail, or the backend's configuration would replace the one under test.
        fake->On(kConfig, Raw(500, ""));
        WriteCache(ConfigWithVersion(c.cached));
        Init(ConfigWithVersion(c.fallback));
        EXPECT_EQ(Client()->Config()->ControlDataVersion, c.inForce);
        EXPECT_EQ(ReadCache().ControlDataVersion, c.inForce);
        // Ends this round's client, so that the next one reads the cache written for its own case.
        Restart();
    }
}

TEST_F(VarnelStartupTest, CachedConfigurationIsInForceFromTheStart) {
    fake->On(kConfig, Raw(500, ""));
    WriteCache(ConfigWithVersion(5, "SE"));
    // Checked before Init: the cached configuration does not wait for a fetch.
    ASSERT_TRUE(Client()->Config());
    EXPECT_EQ(Client()->Config()->ControlDataVersion, 5);
    Init();
    Advance(15.5);
    auto uploads = fake->Requests(kLogEvent);
    ASSERT_FALSE(uploads.empty());
    // Without this flag the test would pass if app_start were absent from the upload and the loop
    // checked nothing.
    bool found = false;
    for (const auto& e : uploads.front().Json()) {
        if (e["eventName"] != "app_start") continue;
        found = true;
        auto params = json::parse(e["parametersJson"].get<std::string>());
        EXPECT_EQ(params["controlDataVersion"], "5");
        EXPECT_EQ(params["countryCode"], "SE");
        EXPECT_EQ(params["deviceId"], "device-1");
    }
    EXPECT_TRUE(found);
}

TEST_F(VarnelStartupTest, UnreadableCacheAndDefaultAreLoggedAndSkipped) {
    fake->On(kConfig, Raw(500, ""));
    Engine::FileUtil::WriteFile(dir_ / "VarnelCoreConfigKey.dat", "{not json");
    EXPECT_FALSE(Client()->Config());
    EXPECT_TRUE(log.Contains(Engine::LogType::Error, "Read config from file error, file:"));
    // Calls the client directly, because the fixture's helper takes a configuration object and
    // this default has to be broken text.
    initTask = Client()->Init(kAppId, kAppKey, std::string("[1, 2"));
    Settle();
    EXPECT_TRUE(log.Contains(Engine::LogType::Error, "Read config from local file error:"));
    ASSERT_TRUE(Client()->Config());
    EXPECT_EQ(Client()->Config()->ControlDataVersion, 0) << "an empty configuration";
    EXPECT_EQ(Client()->User().VarnelId, "acc-1");
}

TEST_F(VarnelStartupTest, TheServersAbGroupsAreAdoptedOnlyWhileTheClientHasNone) {
    auto assign = [](const std::string& value) {
        return Answer(json{
            {"userAbGroups",
             json::array(
                 {{{"name", "rv"}, {"value", value}, {"abGroupConfigTime", 11}, {"time", 12}}})}});
    };
    fake->On(kConfig, assign("A"));
    Init();
    ASSERT_EQ(Client()->AbGroups().size(), 1u);
    EXPECT_EQ(Client()->AbGroups()[0].Value, "A");
    EXPECT_EQ(Client()->AbGroups()[0].AbGroupConfigTime, 11);

    fake->On(kConfig, assign("C"));
    // Starts a second fetch without keeping its task; Settle then lets it finish.
    Client()->GetConfig().Forget();
    Settle();
    EXPECT_EQ(Client()->AbGroups()[0].Value, "A") << "the client keeps its group";
    // The groups held by the client go out as JSON text in a request parameter, so the backend
    // learns which assignment is in use.
    auto sent = json::parse(fake->Requests(kConfig).back().params.at("abGroups"));
    EXPECT_EQ(sent, json::parse(R"([{"name":"rv","value":"A","abGroupConfigTime":11,"time":12}])"));

    Restart();
    fake->Clear();
    Init();
    EXPECT_EQ(Client()->AbGroups()[0].Value, "A") << "kept across runs";
    // The first request of the new run already carries the group, so it was loaded from storage
    // before the fetch.
    EXPECT_EQ(json::parse(fake->Requests(kConfig).front().params.at("abGroups"))[0]["value"], "A");
}

TEST_F(VarnelStartupTest, SetAttributionRecordsTheOrganicFlagOnce) {
    auto client = Client();
    client->SetAttribution(false, "x");
    // The second call can no longer turn the organic flag back to true, but its media source does
    // replace "x".
    client->SetAttribution(true, "y");
    EXPECT_FALSE(client->Attribution().IsOrganic);
    EXPECT_EQ(client->Attribution().MediaSource, "y");
    EXPECT_NE(client->Attribution().LastModifiedTime, 0);
    Restart();
    // Asks Client() again, because the client variable belongs to the run that Restart ended.
    EXPECT_FALSE(Client()->Attribution().IsOrganic);
    EXPECT_EQ(Client()->Attribution().MediaSource, "y");
}

TEST_F(VarnelStartupTest, ClocksFollowTheLocalOffsetAndTheServer) {
    auto client = Client();
    EXPECT_EQ(client->LocalTimestamp() - client->LocalUtcTimestamp(), 2 * 3600 * 1000);
    // Before any server answer there is no correction, so both clocks agree.
    EXPECT_EQ(client->RemoteUtcTimestamp(), client->LocalUtcTimestamp());
    Init();
    // The bind answer aligns the clock with the server's.
    EXPECT_EQ(client->RemoteUtcTimestamp(), kServerTime);
    rt->Step(1.5);
    // A step of 1.5 s adds exactly 1500 ms: once aligned, the server time moves on with the
    // runtime's clock.
    EXPECT_EQ(client->RemoteUtcTimestamp(), kServerTime + 1500);
}

namespace {

// An empty component, there to give AddComponent a type of its own and so show that it lands on
// the tick object's game object.
class Marker : public Engine::Component {};

}  // namespace

TEST_F(VarnelStartupTest, TheTickObjectSkipsTicksWhileAJobWaits) {
    using Tessik::App::Cloud::VarnelGlobalBehaviour;
    auto client = Client();
    auto marker = VarnelGlobalBehaviour::AddComponent<Marker>();
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->gameObject().name(), "VarnelGlobalBehaviour");
    EXPECT_EQ(marker->gameObject().GetComponent<VarnelGlobalBehaviour>(),
              VarnelGlobalBehaviour::Instance());

    Engine::TaskCompletionSource<void> network;
    int waits = 0;
    int others = 0;
    // Returns a task that stays open until TrySetResult, which keeps the tick waiting at this job.
    client->AddTask(0, 0, 1, [&]() {
        ++waits;
        return network.GetTask();
    });
    // Returns an already completed task, so this job never holds the tick up.
    client->AddTask(100, 100, 0, [&]() -> Engine::Task<void> {
        ++others;
        return {};
    });
    rt->Step(0.02);
    // By now the 100 ms job is overdue and the first one could run again, but a tick still in
    // progress is not entered a second time, so waits stays at 1.
    rt->Step(0.5);
    EXPECT_EQ(waits, 1);
    EXPECT_TRUE(VarnelGlobalBehaviour::Instance()->IsInTick());
    EXPECT_EQ(others, 0) << "held back by the job that waits";
    // Completing the task resumes the waiting tick inside this very call: the second job runs with
    // no Step in between.
    network.TrySetResult();
    EXPECT_EQ(others, 1) << "runs in the same tick, once the wait is over";
    EXPECT_FALSE(VarnelGlobalBehaviour::Instance()->IsInTick());
    rt->Step(0.02);
    EXPECT_EQ(others, 1) << "every 100 ms";
    // Only 20 ms had passed since the last run; these 100 ms bring it to 120, enough for one more
    // run.
    rt->Step(0.1);
    EXPECT_EQ(others, 2);
}
