// The attribution adapters between the attribution SDK stand-in, the analytics pipeline and the
// cloud client, against the fake backend on 127.0.0.1 and the manual clock.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "analytics/LogEventReporter.h"
#include "attribution/AppsFlyerVarnelExtensions.h"
#include "cloud/CloudTestSupport.h"
#include "sdk/attribution/AttributionSdk.h"

namespace {

using Sdk::Attribution::AttributionSdk;
using Sdk::Attribution::AttributionSettings;
using Tessik::App::AppsFlyer::AppsFlyerVarnelExtensions;
using Tessik::App::AppsFlyer::ConversionData;

// Hands conversion texts straight to the SDK receiver and checks what comes out: the client's
// attribution, the reporter's common parameters, the bind requests at the fake backend and the
// SDK's outbox file. Start wires the adapters to the client, the inherited Init logs the client
// in, and Arrive delivers a text and lets the network go quiet. The adapters and the SDK keep
// static state, so the fixture resets both around a test.
constexpr const char* kDevKey = "AbCdEfGhIjKlMnOpQrSt12";

class AttributionTest : public CloudTest::CloudTest {
protected:
    void SetUp() override {
        // Inside this class the name CloudTest means the base class, not the namespace; that is
        // why the tests below write ::CloudTest::kBind. The base goes first because it creates the
        // data folder, the fake and the runtime.
        CloudTest::SetUp();
        AttributionSdk::ResetForTests();
        AppsFlyerVarnelExtensions::ResetForTests();
        // The SDK's own delivery is far away; the tests hand the receiver its texts.
        AttributionSettings settings;
        settings.ConversionDelaySeconds = 3000;
        AttributionSdk::UseSettings(settings);
    }
    // Undoes SetUp in reverse, so the adapters and the SDK are reset while the client, the runtime
    // and the data folder still exist.
    void TearDown() override {
        AppsFlyerVarnelExtensions::ResetForTests();
        AttributionSdk::ResetForTests();
        CloudTest::TearDown();
    }
    void Start(AppsFlyerVarnelExtensions::SuccessCallback onSuccess = nullptr) {
        auto init = AppsFlyerVarnelExtensions::InitAppsFlyer(
            Client(), kDevKey, "com.quennet.marrowby", std::move(onSuccess));
        EXPECT_TRUE(init.IsCompleted());
        AppsFlyerVarnelExtensions::UseAppsFlyerLogEvent(Client());
    }
    // Settle runs frames without moving the clock, so the short step gives work that waits for
    // time its turn, and the second Settle finishes requests which that step started.
    void Arrive(const std::string& text) {
        AppsFlyerVarnelExtensions::Callback()->onConversionDataSuccess(text);
        Settle();
        rt->Step(0.02);
        Settle();
    }
    const std::string* Common(const std::string& name) {
        return AppsFlyerVarnelExtensions::Reporter()->CommonEventParameters().Find(name);
    }
    // Expects one JSON object per line. A missing file reads as no events, while a malformed line
    // or one without a string eventName throws and fails the test.
    std::vector<std::string> OutboxEvents() {
        std::ifstream in(dir_ / AttributionSdk::kOutboxFile);
        std::vector<std::string> names;
        for (std::string l; std::getline(in, l);)
            names.push_back(nlohmann::json::parse(l)["eventName"].get<std::string>());
        return names;
    }
};

TEST_F(AttributionTest, ANonOrganicStatusInAnyCaseGivesTheMediaSourceEverywhere) {
    {
        const char* status = "nOn-OrGaNiC";
        Start();
        Init();
        Arrive(std::string(R"({"af_status": ")") + status +
               R"(", "media_source": "x", "campaign": "c1", "af_adset": "s1"})");
        EXPECT_FALSE(Client()->Attribution().IsOrganic);
        EXPECT_EQ(Client()->Attribution().MediaSource, "x");
        ASSERT_TRUE(Common("mediaSource"));
        EXPECT_EQ(*Common("mediaSource"), "x");
        EXPECT_EQ(*Common("adCampaign"), "c1");
        EXPECT_EQ(*Common("adSet"), "s1");
        EXPECT_EQ(*Common("appsFlyerId"), AttributionSdk::getAppsFlyerId());
        bool bound = false;
        // The device bind uses the same path, so other types are skipped, and `bound` keeps the
        // loop from passing when no AppsFlyer bind was sent.
        for (const auto& bind : fake->Requests(::CloudTest::kBind)) {
            auto body = bind.Json();
            if (body["type"] != "AppsFlyer") continue;
            bound = true;
            EXPECT_EQ(body["userId"], AttributionSdk::getAppsFlyerId());
            EXPECT_EQ(body["appId"], "com.quennet.marrowby");
            auto original = nlohmann::json::parse(body["originalMessage"].get<std::string>());
            EXPECT_EQ(original["media_source"], "x");
            EXPECT_TRUE(original.contains("Original"));
        }
        EXPECT_TRUE(bound);
    }
}

TEST_F(AttributionTest, WithoutAStatusTheInstallIsOrganic) {
    Start();
    Arrive(R"({"is_first_launch": true})");
    EXPECT_TRUE(Client()->Attribution().IsOrganic);
    EXPECT_EQ(Client()->Attribution().MediaSource, "");
    // The parameter is expected to be absent, not empty, although the client's MediaSource is an
    // empty string.
    EXPECT_EQ(Common("mediaSource"), nullptr);
}

TEST_F(AttributionTest, ConversionDataThatIsNotJsonReachesTheGameAsOriginalOnly) {
    std::vector<ConversionData> seen;
    Start([&seen](const ConversionData& data) { seen.push_back(data); });
    Arrive("<html>oops</html>");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], (ConversionData{{"Original", "<html>oops</html>"}}));
    EXPECT_TRUE(Client()->Attribution().IsOrganic);
    bool logged = false;
    // Both fragments must stand in the same message; two separate log checks could be met by
    // different ones.
    for (const auto& m : log.Messages(Engine::LogType::Error))
        logged = logged || (m.find("On conversion data error:") != std::string::npos &&
                            m.find(", conversion data:<html>oops</html>") != std::string::npos);
    EXPECT_TRUE(logged);
}

TEST_F(AttributionTest, ASecondInitChangesNothingNotEvenTheCallbacks) {
    int first = 0, second = 0;
    Start([&first](const ConversionData&) { ++first; });
    auto receiver = AppsFlyerVarnelExtensions::Callback();
    // Key, app id and callback all differ from the first call, so a replaced callback would show
    // as second == 1 or as a new receiver.
    auto again =
        AppsFlyerVarnelExtensions::InitAppsFlyer(Client(), "OtherKey00000000000000", "other.app",
                                                 [&second](const ConversionData&) { ++second; });
    EXPECT_TRUE(again.IsCompleted());
    EXPECT_EQ(AppsFlyerVarnelExtensions::Callback(), receiver);
    Arrive(R"({"af_status": "Organic"})");
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    for (const auto& bind : fake->Requests(::CloudTest::kBind)) {
        if (bind.Json()["type"] == "AppsFlyer") {
            EXPECT_EQ(bind.Json()["appId"], "com.quennet.marrowby");
        }
    }
}

TEST_F(AttributionTest, TheRemoteListDecidesWhichEventsReachTheAttributionService) {
    // Set before Init, which fetches the configuration. The entry "level_" is expected to admit
    // "level_3" without being equal to it, and to hold back "round_start".
    fake->On(::CloudTest::kConfig,
             ::CloudTest::Answer(nlohmann::json{
                 {"controlDataVersion", 2},
                 {"enabledEvents", {{{"name", "AppsFlyer"}, {"events", {"level_"}}}}}}));
    Start();
    Init();
    Client()->LogEvent("level_3").Forget();
    Client()->LogEvent("round_start").Forget();
    Settle();
    auto names = OutboxEvents();
    EXPECT_NE(std::find(names.begin(), names.end(), "level_3"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "round_start"), names.end());
}

// The fake's default configuration holds just controlDataVersion, so there is no enabledEvents
// list to filter by.
TEST_F(AttributionTest, WithoutAnEntryEveryEventReachesIt) {
    Start();
    Init();
    Client()->LogEvent("round_start").Forget();
    Settle();
    auto names = OutboxEvents();
    EXPECT_NE(std::find(names.begin(), names.end(), "round_start"), names.end());
}

TEST_F(AttributionTest, TheCustomerUserIdIsTheAccountIdAtStartOrOnceInitSucceeds) {
    Start();
    EXPECT_EQ(AttributionSdk::customerUserId(), "");
    Init();
    EXPECT_EQ(AttributionSdk::customerUserId(), "acc-1");

    // The client survives these two resets and no Init follows, so the id set by hand has to reach
    // the SDK through Start.
    AppsFlyerVarnelExtensions::ResetForTests();
    AttributionSdk::ResetForTests();
    Client()->User().VarnelId = "acc-cached";
    Start();
    EXPECT_EQ(AttributionSdk::customerUserId(), "acc-cached");
}

}  // namespace
