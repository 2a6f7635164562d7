/*
 * Follows events from LogEvent into the reporter's waiting list, its stored copy and the upload to
 * the fake backend, and checks when a record leaves each of them. An upload's answer lists the ids
 * that were refused: those records stay and are sent again with the same id, the others are
 * removed. Logging completes at once but neither stores nor sends anything; that happens on ticks,
 * so a test has to move time with Advance, AdvanceUntil or Step before it looks at storage or
 * uploads.
 */
#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "CloudTestSupport.h"
#include "analytics/StringMap.h"
#include "cloud/VarnelLogEventReporter.h"

using namespace CloudTest;
using Tessik::App::Cloud::VarnelLogEventReporter;
using Tessik::App::LogEvents::MakeParameters;

namespace {

class VarnelReporterTest : public CloudTest {
protected:
    // The name also serves as the value of parameter "k", so a record can be recognised by either.
    // A failed ASSERT leaves this helper but not the calling test.
    void Log(const std::string& name) {
        auto logged = Client()->LogEvent(name, MakeParameters({{"k", name}}));
        ASSERT_TRUE(logged.IsCompleted());
    }
    std::vector<std::string> WaitingNames() {
        std::vector<std::string> names;
        for (const auto& r : Client()->VarnelReporter()->WaitingList())
            names.push_back(r.EventName);
        return names;
    }
    /// Name → id of every record in an upload body.
    static std::map<std::string, std::string> Ids(const Request& upload) {
        std::map<std::string, std::string> ids;
        // A name that occurs twice keeps the id of its last record, so tests that compare ids use
        // distinct names.
        for (const auto& e : upload.Json()) ids[e["eventName"]] = e["id"];
        return ids;
    }
    static bool Has(const Request& upload, const std::string& name) {
        return Ids(upload).count(name) > 0;
    }
};

}  // namespace

TEST_F(VarnelReporterTest, UploadsEveryFifteenSecondsAndKeepsOnlyRejectedRecords) {
    // The backend refuses the record named "e2".
    fake->On(kLogEvent, Sequence({[](const Request& r) {
                                      // Refusal is told by the ids in the answer's data, not by
                                      // the HTTP status, which is 200 here. e1 and e3 count as
                                      // accepted because they are not listed; the second answer,
                                      // an empty list, accepts everything.
                                      json rejected = json::array();
                                      for (const auto& e : r.Json())
                                          if (e["eventName"] == "e2") rejected.push_back(e["id"]);
                                      return Reply{200, Envelope(rejected)};
                                  },
                                  Answer(json::array())}));
    Init();
    for (const char* name : {"e1", "e2", "e3"}) Log(name);
    EXPECT_NEAR(AdvanceUntil(kLogEvent, 1, 20), 15.0, 0.3);
    // The exact comparison also shows that the events the client logs by itself at startup were
    // accepted and removed.
    EXPECT_EQ(WaitingNames(), std::vector<std::string>{"e2"});
    EXPECT_EQ(json::parse(Stored(VarnelLogEventReporter::logEventWaitingListKey)).size(), 1u);

    EXPECT_NEAR(AdvanceUntil(kLogEvent, 2, 20), 15.0, 0.3);
    auto uploads = fake->Requests(kLogEvent);
    EXPECT_EQ(uploads[1].Json().size(), 1u);
    EXPECT_EQ(Ids(uploads[1]).at("e2"), Ids(uploads[0]).at("e2")) << "resent with the same id";
    EXPECT_TRUE(WaitingNames().empty());
    // An emptied list is stored as an empty array; the key is not removed.
    EXPECT_EQ(Stored(VarnelLogEventReporter::logEventWaitingListKey), "[]");

    // Whichever event comes first in the upload will do, as the members checked here do not depend
    // on its name.
    const json record = uploads[0].Json()[0];
    EXPECT_EQ(record["appId"], kAppId);
    EXPECT_EQ(record["accountId"], "acc-1");
    EXPECT_EQ(record["id"].get<std::string>().size(), 36u);
    EXPECT_EQ(record["localTime"].get<std::int64_t>() - record["eventTime"].get<std::int64_t>(),
              2 * 3600 * 1000)
        << "event time is server-aligned UTC, local time carries the offset";
    Advance(20, 1);
    EXPECT_EQ(fake->Count(kLogEvent), 2) << "nothing is uploaded while nothing waits";
}

TEST_F(VarnelReporterTest, EventsLoggedBeforeBindingWaitForTheAccount) {
    fake->On(kBind, Sequence({Raw(500, ""), Answer(json{{"accountId", "acc-5"}})}));
    Init();
    Log("early");
    // AdvanceUntil returns -1 if the count is not reached in time. The 9.5 s stop just short of
    // Init's retry at 10 s, and the 2 s on the next line carry the clock past it.
    EXPECT_EQ(AdvanceUntil(kLogEvent, 1, 9.5), -1) << "no account, nothing is sent";
    ASSERT_GE(AdvanceUntil(kBind, 2, 2), 0) << "Init's retry binds the device";
    EXPECT_EQ(Client()->User().VarnelId, "acc-5");
    EXPECT_GE(AdvanceUntil(kLogEvent, 1, 10), 0);
    auto upload = fake->Requests(kLogEvent).at(0);
    ASSERT_TRUE(Has(upload, "early"));
    // The record was logged while the account id was still empty, so the id must be filled in
    // later than at logging.
    for (const auto& e : upload.Json()) EXPECT_EQ(e["accountId"], "acc-5");
}

TEST_F(VarnelReporterTest, AnEventLoggedDuringAnUploadGoesWithTheNextOne) {
    std::atomic<bool> release{false};
    // Holds the upload open until the test sets release, which needs the handler to run on another
    // thread than the test. The 10 s limit lets it end even if the test stops before that.
    fake->On(kLogEvent, [&release](const Request&) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!release.load() && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
        return Reply{200, Envelope(json::array())};
    });
    Init();
    Log("before");
    // Makes the 15 s upload due in a single step. The steps of 0 below then keep the runtime going
    // without moving the clock until the request has reached the backend.
    rt->Step(15);
    for (int frame = 0; frame < 20000 && fake->Count(kLogEvent) == 0; ++frame) {
        Engine::WebRequest::WaitForNetwork(2);
        rt->Step(0);
    }
    ASSERT_EQ(fake->Count(kLogEvent), 1);
    Log("during");
    release = true;
    Settle();
    EXPECT_FALSE(Has(fake->Requests(kLogEvent)[0], "during"));
    // The answer may remove just the records that were in its own upload; clearing the whole list
    // would lose "during".
    EXPECT_EQ(WaitingNames(), std::vector<std::string>{"during"});
    const json stored = json::parse(Stored(VarnelLogEventReporter::logEventWaitingListKey));
    ASSERT_EQ(stored.size(), 1u) << "the stored list is the list in memory";
    EXPECT_EQ(stored[0]["eventName"], "during");
    EXPECT_GE(AdvanceUntil(kLogEvent, 2, 16), 0);
    EXPECT_TRUE(Has(fake->Requests(kLogEvent)[1], "during"));
}

TEST_F(VarnelReporterTest, EveryEventCarriesTheDeviceParameters) {
    Engine::SystemInfo::SetInternetReachabilityOverride(
        Engine::NetworkReachability::ReachableViaCarrierDataNetwork);
    fake->On(kConfig, Answer(json{{"countryCode", "NL"}, {"controlDataVersion", 4}}));
    Init();
    Log("probe");
    // The 15 s interval plus one tick of 0.25 s.
    Advance(15.25);
    json params;
    // The parameters travel as JSON text inside the JSON record, so they have to be parsed a
    // second time.
    for (const auto& e : fake->Requests(kLogEvent).at(0).Json())
        if (e["eventName"] == "probe") params = json::parse(e["parametersJson"].get<std::string>());
    ASSERT_TRUE(params.is_object());
    EXPECT_EQ(params["wifi"], "true") << "reported for the carrier data network";
    EXPECT_EQ(params["devicePlatform"], "Other");
    EXPECT_EQ(params["sdkVersion"], "0.6.1");
    EXPECT_EQ(params["deviceId"], "device-1");
    EXPECT_EQ(params["countryCode"], "NL");
    // Parameter values are strings whatever their source: the configuration's number 4 becomes
    // "4".
    EXPECT_EQ(params["controlDataVersion"], "4");
    EXPECT_EQ(params["isOrganic"], "True");
    EXPECT_EQ(params["bundleId"], Engine::SystemInfo::applicationIdentifier());
    EXPECT_EQ(params["k"], "probe");
    for (const char* name : {"deviceModel", "deviceName", "deviceType", "deviceOs", "appVersion",
                             "language", "region"})
        EXPECT_TRUE(params.contains(name)) << name;
}

TEST_F(VarnelReporterTest, EventsNotYetAcceptedSurviveAnAbruptEndAndAreResentOnce) {
    fake->On(kLogEvent, Raw(503, ""));
    Init();
    for (const char* name : {"m1", "m2", "m3"}) Log(name);
    Advance(15.25);
    ASSERT_EQ(fake->Count(kLogEvent), 1) << "the upload failed";
    Log("m4");
    rt->Step(0.25);  // one tick: the new record is stored
    // Taken before the restart for comparison with the second run. m4 was logged after this upload
    // and has no id here, which is why it is checked apart from the other three below.
    std::map<std::string, std::string> logged = Ids(fake->Requests(kLogEvent)[0]);
    Restart();

    const json stored = json::parse(Stored(VarnelLogEventReporter::logEventWaitingListKey));
    // Tested by name and not by size, since startup events wait in the same list.
    std::set<std::string> storedNames;
    for (const auto& e : stored) storedNames.insert(e["eventName"]);
    for (const char* name : {"m1", "m2", "m3", "m4"}) EXPECT_TRUE(storedNames.count(name)) << name;

    fake->Clear();
    fake->On(kLogEvent, Answer(json::array()));
    Init();
    // Long enough for the uploads due at 15, 30 and 45 s, so a record sent twice would show up.
    Advance(46, 1);
    std::map<std::string, int> sent;
    std::map<std::string, std::string> resentIds;
    for (const auto& upload : fake->Requests(kLogEvent))
        for (const auto& e : upload.Json()) {
            // Counted by id, because the second run logs its own app_start under a name the first
            // run has used as well.
            ++sent[e["id"]];
            resentIds[e["eventName"]] = e["id"];
        }
    for (const char* name : {"m1", "m2", "m3"}) {
        ASSERT_TRUE(resentIds.count(name)) << name;
        EXPECT_EQ(resentIds[name], logged[name]) << "the same record, with its id";
    }
    ASSERT_TRUE(resentIds.count("m4"));
    for (const auto& [id, count] : sent) EXPECT_EQ(count, 1) << id;
    EXPECT_EQ(Stored(VarnelLogEventReporter::logEventWaitingListKey), "[]");
}

TEST_F(VarnelReporterTest, StoredWaitingListIsWrittenAtMostOncePerTick) {
    Init();
    Advance(0.25);  // the first tick's jobs are done; the next are 15 s away
    // WriteCount covers PlayerPrefs as a whole, so the baseline is taken while no other job is due
    // to write.
    const auto writes = Engine::PlayerPrefs::WriteCount();
    for (int i = 0; i < 20; ++i) Log("burst");
    Settle();
    EXPECT_EQ(Engine::PlayerPrefs::WriteCount(), writes) << "nothing is written between ticks";
    Advance(0.25);
    EXPECT_EQ(Engine::PlayerPrefs::WriteCount(), writes + 1);
    int stored = 0;
    // Each match adds 1, so all 20 records went out in the single write counted above.
    for (const auto& e : json::parse(Stored(VarnelLogEventReporter::logEventWaitingListKey)))
        stored += e["eventName"] == "burst";
    EXPECT_EQ(stored, 20);
    Advance(0.25);
    EXPECT_EQ(Engine::PlayerPrefs::WriteCount(), writes + 1)
        << "an unchanged list is not rewritten";
}

TEST_F(VarnelReporterTest, AnUnreadableStoredListCountsAsEmpty) {
    Engine::PlayerPrefs::SetString(VarnelLogEventReporter::logEventWaitingListKey, "[{\"id\":");
    Init();
    Advance(15.25);
    EXPECT_TRUE(log.Contains(Engine::LogType::Error,
                             "Local storage error, key:VarnelLogEventWaitingListKey"));
    EXPECT_GT(fake->Count(kLogEvent), 0);
    // The damaged text does not block the list: this run's own events were still queued, uploaded
    // and removed.
    EXPECT_TRUE(WaitingNames().empty());
}

TEST_F(VarnelReporterTest, TheConfigurationShapesTheEvents) {
    // Each rule adds an event beside the logged one: "ad_show" begins with "ad_" and gives
    // "ad_show_rv_A", the first "level_start" gives "level_start_1", and 150 coins pass the value
    // 100 and give "coin_m_100".
    fake->On(kConfig, Answer(json::parse(R"({"controlDataVersion":2,
                 "abGroupEvents":[{"name":"rv","value":"A","eventNames":["ad_"]}],
                 "eventCounters":[{"name":"level_start","countList":[1,2]}],
                 "assetChangedEvents":[{"assetCode":"coin","eventName":"coin_m","values":[100]}],
                 "assetEventParameterName":"assets"})")));
    Init();
    auto assets = Client()->GetUserAsset();
    ASSERT_TRUE(assets.IsCompleted());
    // Has to come before the logging, since ad_show is expected to carry the balance of 150.
    assets.Result()->AddAsset("coin", 150);
    Log("ad_show");
    Log("level_start");
    Settle();
    auto names = WaitingNames();
    for (const char* name :
         {"coin_m_100", "ad_show", "ad_show_rv_A", "level_start", "level_start_1"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    for (const auto& record : Client()->VarnelReporter()->WaitingList()) {
        if (record.EventName != "ad_show") continue;
        // The asset list is itself a string within the parameters, so it is compared as text, down
        // to the order of its members. If ad_show were absent, the name check above would already
        // have failed.
        EXPECT_EQ(json::parse(record.ParametersJson)["assets"], R"([{"code":"coin","value":150}])");
    }
}
