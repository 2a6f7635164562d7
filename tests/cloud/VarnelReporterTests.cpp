/*
 * Follows logged events from LogEvent through the waiting list in memory and the event file on
 * disk to the uploads, and checks that they arrive once or stay stored. A record joins the list at
 * once, is appended to the file at the next tick and goes up on a 15 s schedule as soon as there
 * is an account. Accepted records leave both the list and the file, while rejected or failed ones
 * stay and are sent again with the same id. Tests script the replies to kLogEvent, move time and
 * compare the recorded uploads with the list and the file. Restart stands for an abrupt end: what
 * no tick has written by then is lost.
 */
#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "CloudTestSupport.h"
#include "analytics/StringMap.h"
#include "cloud/VarnelLogEventReporter.h"

using namespace CloudTest;
using Tessik::App::Cloud::VarnelLogEventReporter;
using Tessik::App::LogEvents::MakeParameters;

namespace {

class VarnelReporterTest : public CloudTest {
protected:
    // The call has to complete without a frame being stepped, because tests read the waiting list
    // straight after it. The name is also sent as parameter "k", which ties the parameters to
    // their event.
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
        // Records that share a name collapse into the last one, so this suits only uploads whose
        // names of interest are unique.
        std::map<std::string, std::string> ids;
        for (const auto& e : upload.Json()) ids[e["eventName"]] = e["id"];
        return ids;
    }
    static bool Has(const Request& upload, const std::string& name) {
        return Ids(upload).count(name) > 0;
    }
    /// After the next tick's write, the file holds one line per waiting record: its JSON's text.
    void ExpectEachLineIsItsRecordsJson() {
        // One tick of 0.25 s is enough to write the new records and, early in a run, too short to
        // reach an upload that would empty the list.
        rt->Step(0.25);
        std::ifstream in(EventFile());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        const auto& waiting = Client()->VarnelReporter()->WaitingList();
        // Stops before the loop when the counts differ, as the loop indexes both by the same i. It
        // also relies on the file and the list having the same order.
        ASSERT_EQ(lines.size(), waiting.size());
        for (std::size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i],
                      nlohmann::ordered_json(waiting[i])
                          .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    }
};

}  // namespace

TEST_F(VarnelReporterTest, UploadsEveryFifteenSecondsAndKeepsOnlyRejectedRecords) {
    // The backend refuses the record named "e2".
    fake->On(kLogEvent, Sequence({[](const Request& r) {
                                      // The answer's data is the list of rejected ids. This reply
                                      // returns the id of "e2" with status 200, so the client has
                                      // to read the data and not just the status; an empty list
                                      // accepts the whole batch.
                                      json rejected = json::array();
                                      for (const auto& e : r.Json())
                                          if (e["eventName"] == "e2") rejected.push_back(e["id"]);
                                      return Reply{200, Envelope(rejected)};
                                  },
                                  Answer(json::array())}));
    Init();
    for (const char* name : {"e1", "e2", "e3"}) Log(name);
    EXPECT_NEAR(AdvanceUntil(kLogEvent, 1, 20), 15.0, 0.3);
    // "e1" and "e3" were accepted and are gone, so a partly refused upload must neither keep nor
    // drop the batch as a whole.
    EXPECT_EQ(WaitingNames(), std::vector<std::string>{"e2"});
    EXPECT_EQ(StoredEvents().size(), 1u);

    EXPECT_NEAR(AdvanceUntil(kLogEvent, 2, 20), 15.0, 0.3);
    auto uploads = fake->Requests(kLogEvent);
    EXPECT_EQ(uploads[1].Json().size(), 1u);
    EXPECT_EQ(Ids(uploads[1]).at("e2"), Ids(uploads[0]).at("e2")) << "resent with the same id";
    EXPECT_TRUE(WaitingNames().empty());
    EXPECT_TRUE(StoredEvents().empty());

    const json record = uploads[0].Json()[0];
    EXPECT_EQ(record["appId"], kAppId);
    EXPECT_EQ(record["accountId"], "acc-1");
    // 36 characters are the text form of a UUID: 32 hex digits and 4 dashes.
    EXPECT_EQ(record["id"].get<std::string>().size(), 36u);
    // The difference is 7200000 ms, the two-hour offset these tests run with.
    EXPECT_EQ(record["localTime"].get<std::int64_t>() - record["eventTime"].get<std::int64_t>(),
              2 * 3600 * 1000)
        << "event time is server-aligned UTC, local time carries the offset";
    Advance(20, 1);
    EXPECT_EQ(fake->Count(kLogEvent), 2) << "nothing is uploaded while nothing waits";
}

TEST_F(VarnelReporterTest, EventsLoggedBeforeBindingWaitForTheAccount) {
    // The bind in Init fails and the retry succeeds, which gives a stretch of time with events but
    // no account.
    fake->On(kBind, Sequence({Raw(500, ""), Answer(json{{"accountId", "acc-5"}})}));
    Init();
    Log("early");
    // AdvanceUntil returns the seconds that passed, or -1 if the count was not reached. The 9.5 s
    // end shortly before the bind is retried, which the next line expects within 2 s more.
    EXPECT_EQ(AdvanceUntil(kLogEvent, 1, 9.5), -1) << "no account, nothing is sent";
    ASSERT_GE(AdvanceUntil(kBind, 2, 2), 0) << "Init's retry binds the device";
    EXPECT_EQ(Client()->User().VarnelId, "acc-5");
    EXPECT_GE(AdvanceUntil(kLogEvent, 1, 10), 0);
    auto upload = fake->Requests(kLogEvent).at(0);
    ASSERT_TRUE(Has(upload, "early"));
    // "early" was logged while there was no account id, so the id has to be filled in before the
    // upload and not fixed when the event is logged.
    for (const auto& e : upload.Json()) EXPECT_EQ(e["accountId"], "acc-5");
}

TEST_F(VarnelReporterTest, AnEventLoggedDuringAnUploadGoesWithTheNextOne) {
    // Shared with the reply handler, which runs while the test goes on, hence atomic. Holding it
    // at false keeps the upload in flight for as long as the test needs.
    std::atomic<bool> release{false};
    fake->On(kLogEvent, [&release](const Request&) {
        // The time limit ends the wait if the test never gets as far as releasing the reply, so a
        // failure cannot hang the run.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!release.load() && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
        return Reply{200, Envelope(json::array())};
    });
    Init();
    Log("before");
    rt->Step(15);
    // Steps of zero length let the request go out without moving the clock towards the next
    // upload. The loop ends when the backend has received it, with the answer still held back.
    for (int frame = 0; frame < 20000 && fake->Count(kLogEvent) == 0; ++frame) {
        Engine::WebRequest::WaitForNetwork(2);
        rt->Step(0);
    }
    ASSERT_EQ(fake->Count(kLogEvent), 1);
    // This record is in the list when the answer arrives but was not in the batch. The client may
    // remove just the records it sent; clearing the list would lose this one.
    Log("during");
    release = true;
    Settle();
    EXPECT_FALSE(Has(fake->Requests(kLogEvent)[0], "during"));
    EXPECT_EQ(WaitingNames(), std::vector<std::string>{"during"});
    const auto stored = StoredEvents();
    ASSERT_EQ(stored.size(), 1u) << "the stored list is the list in memory";
    EXPECT_EQ(stored[0].EventName, "during");
    EXPECT_GE(AdvanceUntil(kLogEvent, 2, 16), 0);
    EXPECT_TRUE(Has(fake->Requests(kLogEvent)[1], "during"));
}

TEST_F(VarnelReporterTest, EveryEventCarriesTheDeviceParameters) {
    Engine::SystemInfo::SetInternetReachabilityOverride(
        Engine::NetworkReachability::ReachableViaCarrierDataNetwork);
    fake->On(kConfig, Answer(json{{"countryCode", "NL"}, {"controlDataVersion", 4}}));
    Init();
    Log("probe");
    // The upload is due at 15 s, and the extra 0.25 s is the tick that carries it out.
    Advance(15.25);
    json params;
    // The parameters are JSON text inside a JSON string, so they need a second parse. If "probe"
    // was not uploaded, params stays null and the assertion below stops the test.
    for (const auto& e : fake->Requests(kLogEvent).at(0).Json())
        if (e["eventName"] == "probe") params = json::parse(e["parametersJson"].get<std::string>());
    ASSERT_TRUE(params.is_object());
    EXPECT_EQ(params["wifi"], "true") << "reported for the carrier data network";
    EXPECT_EQ(params["devicePlatform"], "Other");
    EXPECT_EQ(params["sdkVersion"], "0.6.1");
    EXPECT_EQ(params["deviceId"], "device-1");
    EXPECT_EQ(params["countryCode"], "NL");
    // Values are sent as text whatever type they came from: the number 4 in the configuration
    // arrives as "4".
    EXPECT_EQ(params["controlDataVersion"], "4");
    EXPECT_EQ(params["isOrganic"], "True");
    EXPECT_EQ(params["bundleId"], Engine::SystemInfo::applicationIdentifier());
    EXPECT_EQ(params["k"], "probe");
    // These values depend on the machine that runs the test, so only their presence can be
    // checked.
    for (const char* name : {"deviceModel", "deviceName", "deviceType", "deviceOs", "appVersion",
                             "language", "region"})
        EXPECT_TRUE(params.contains(name)) << name;
}

TEST_F(VarnelReporterTest, EventsNotYetAcceptedSurviveAnAbruptEndAndAreResentOnce) {
    // A 503 rejects the upload as a whole, so each of its records has to stay in the list and in
    // the file.
    fake->On(kLogEvent, Raw(503, ""));
    Init();
    for (const char* name : {"m1", "m2", "m3"}) Log(name);
    Advance(15.25);
    ASSERT_EQ(fake->Count(kLogEvent), 1) << "the upload failed";
    Log("m4");
    rt->Step(0.25);  // one tick: the new record is stored
    // The ids are taken from the failed upload before the restart, to compare with those sent
    // afterwards. "m4" was logged after that upload, so it has no id here and is checked by name
    // alone.
    std::map<std::string, std::string> logged = Ids(fake->Requests(kLogEvent)[0]);
    Restart();

    std::set<std::string> storedNames;
    for (const auto& e : StoredEvents()) storedNames.insert(e.EventName);
    for (const char* name : {"m1", "m2", "m3", "m4"}) EXPECT_TRUE(storedNames.count(name)) << name;

    // Drops the failed upload from the record, so that the counts below cover the second run
    // alone.
    fake->Clear();
    fake->On(kLogEvent, Answer(json::array()));
    Init();
    // 46 s spans three upload times. A record that was sent but not removed would go up again and
    // be counted twice.
    Advance(46, 1);
    std::map<std::string, int> sent;
    std::map<std::string, std::string> resentIds;
    for (const auto& upload : fake->Requests(kLogEvent))
        for (const auto& e : upload.Json()) {
            ++sent[e["id"]];
            resentIds[e["eventName"]] = e["id"];
        }
    for (const char* name : {"m1", "m2", "m3"}) {
        ASSERT_TRUE(resentIds.count(name)) << name;
        EXPECT_EQ(resentIds[name], logged[name]) << "the same record, with its id";
    }
    ASSERT_TRUE(resentIds.count("m4"));
    for (const auto& [id, count] : sent) EXPECT_EQ(count, 1) << id;
    EXPECT_TRUE(StoredEvents().empty());
}

TEST_F(VarnelReporterTest, NewRecordsAreAppendedAtMostOncePerTickNeverRewritingTheList) {
    Init();
    Advance(0.25);  // the first tick's jobs are done; the next are 15 s away
    const auto prefsWrites = Engine::PlayerPrefs::WriteCount();
    // The inode number tells an append from a replacement: appending keeps the file's inode, while
    // writing a new file and renaming it over the old one changes it.
    const auto inode = [this] {
        struct stat st {};
        return ::stat(EventFile().c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const auto before = inode();
    const std::size_t storedBefore = StoredEvents().size();
    // Twenty events within one tick have to be written together at the next one.
    for (int i = 0; i < 20; ++i) Log("burst");
    // Settle finishes pending work without letting a tick pass, so the count below shows that
    // logging alone does not touch the file.
    Settle();
    EXPECT_EQ(StoredEvents().size(), storedBefore) << "nothing is written between ticks";
    Advance(0.25);
    int stored = 0;
    for (const auto& e : StoredEvents()) stored += e.EventName == "burst";
    EXPECT_EQ(stored, 20);
    EXPECT_EQ(inode(), before) << "appended to the file, not replaced";
    EXPECT_EQ(Engine::PlayerPrefs::WriteCount(), prefsWrites) << "the preferences are left alone";
    // With no new event before the next tick, an equal size means that the same records were not
    // appended a second time.
    const auto size = std::filesystem::file_size(EventFile());
    Advance(0.25);
    EXPECT_EQ(std::filesystem::file_size(EventFile()), size) << "an unchanged list is not written";
}

TEST_F(VarnelReporterTest, AnOlderVersionsStoredListIsMovedIntoTheFileOnce) {
    // As an older version left it: over the size the local storage reads today.
    json legacy = json::array();
    const std::string padding(1000, 'p');
    // 4500 records with over 1000 bytes each come to more than 4.5 million bytes, above the 4 MiB
    // (4194304) that the assertion below requires.
    for (int i = 0; i < 4500; ++i)
        legacy.push_back({{"appId", kAppId},
                          {"accountId", "acc-1"},
                          {"eventName", "old" + std::to_string(i)},
                          {"parametersJson", "{\"pad\":\"" + padding + "\"}"},
                          {"eventTime", 1},
                          {"localTime", 2},
                          {"id", "legacy-" + std::to_string(i)}});
    legacy.push_back({{"id", 5}});  // not a record
    ASSERT_GT(legacy.dump().size(), 4u * 1024u * 1024u);
    Engine::PlayerPrefs::SetString(VarnelLogEventReporter::logEventWaitingListKey, legacy.dump());
    Engine::PlayerPrefs::Save();
    Init();
    // The old key has to go once its records are in the file, or the next start would import them
    // all again.
    EXPECT_FALSE(Engine::PlayerPrefs::HasKey(VarnelLogEventReporter::logEventWaitingListKey));
    // The one bad element is skipped and reported. The 4500 good records around it must not be
    // lost with it.
    EXPECT_TRUE(log.Contains(Engine::LogType::Warning, "had 1 unreadable part(s)"));
    std::size_t old = 0;
    for (const auto& e : StoredEvents()) old += e.Id.rfind("legacy-", 0) == 0;
    for (const auto& upload : fake->Requests(kLogEvent)) old += upload.Json().size();
    EXPECT_EQ(old, 4500u) << "in the file, or already uploaded";

    // The next start finds only the file; every record goes up once.
    Restart();
    Init();
    Advance(100, 1);
    std::map<std::string, int> sent;
    for (const auto& upload : fake->Requests(kLogEvent))
        for (const auto& e : upload.Json()) ++sent[e["id"]];
    // Uploads from before the restart are still recorded, so a record sent in both runs would
    // count 2, and one lost in the move 0.
    for (int i = 0; i < 4500; ++i) EXPECT_EQ(sent["legacy-" + std::to_string(i)], 1) << i;
    for (const auto& upload : fake->Requests(kLogEvent))
        EXPECT_LE(upload.Json().size(), VarnelLogEventReporter::kMaxBatchRecords);
    EXPECT_TRUE(StoredEvents().empty());
}

TEST_F(VarnelReporterTest, ADamagedLineIsDroppedAloneAndTheFileMended) {
    // With uploads refused, the three records stay in the file that is damaged below.
    fake->On(kLogEvent, Raw(503, ""));
    Init();
    for (const char* name : {"a", "b", "c"}) Log(name);
    Advance(0.25);
    Restart();
    // A write cut short in the middle of a line, and a line of noise before it.
    std::string text = *Engine::FileUtil::ReadFile(EventFile());
    // The search starts before the final line feed, so it finds the one that ends the line before
    // the last. The last line is "c", the newest record.
    const auto lastLine = text.rfind('\n', text.size() - 2);
    // Keeps everything up to the last line, adds a line of noise, then the first 40 bytes of the
    // last line without a line feed. That makes two unreadable lines, the number the warning has
    // to give.
    text = text.substr(0, lastLine + 1) + "noise\n" + text.substr(lastLine + 1, 40);
    Engine::FileUtil::WriteFile(EventFile(), text);

    Init();
    EXPECT_TRUE(log.Contains(Engine::LogType::Warning, "Dropped 2 unreadable line(s)"));
    std::set<std::string> names;
    for (const auto& e : StoredEvents()) names.insert(e.EventName);
    EXPECT_TRUE(names.count("a") && names.count("b"));
    EXPECT_FALSE(names.count("c")) << "the torn record";
    Log("d");
    Advance(0.25);
    names.clear();
    for (const auto& e : StoredEvents()) names.insert(e.EventName);
    EXPECT_TRUE(names.count("d")) << "a record appended after the mend reads whole";
    const std::string mended = *Engine::FileUtil::ReadFile(EventFile());
    // A load by the store alone leaves damaged lines where they are, so the reporter has to
    // rewrite the file after finding some.
    EXPECT_EQ(mended.find("noise"), std::string::npos);
}

TEST_F(VarnelReporterTest, AListOverTheCapDropsOnlyTheOldestAndTheRestArriveOnce) {
    // The limits are shared by the whole process, so they are saved here and put back at the end.
    // This test uses EXPECT throughout its body, because a failed ASSERT would return early and
    // leave the cap of 30 to the tests after it.
    auto& limits = VarnelLogEventReporter::StoreLimits();
    const auto saved = limits;
    limits.maxRecords = 30;
    fake->On(kLogEvent, Raw(503, ""));
    Init();
    // Init may already have put records into the list. They are older than the forty below and so
    // are the first to be dropped.
    const std::size_t early = Client()->VarnelReporter()->WaitingList().size();
    for (int i = 0; i < 40; ++i) Log("n" + std::to_string(i));
    Advance(0.25);
    // With early = 2 there are 42 records and 12 are dropped: the two early ones and n0 to n9. The
    // oldest kept is then n10, whatever early is, since dropped - early is 10.
    const std::size_t dropped = early + 40 - 30;
    EXPECT_TRUE(log.Contains(Engine::LogType::Warning,
                             "dropped the " + std::to_string(dropped) + " oldest record(s)"));
    EXPECT_EQ(Client()->VarnelReporter()->WaitingList().size(), 30u);
    EXPECT_EQ(StoredEvents().size(), 30u);
    EXPECT_EQ(StoredEvents().front().EventName, "n" + std::to_string(dropped - early));

    // The refusal is lifted before the first upload at 15 s, so the counts below hold no failed
    // attempts.
    fake->On(kLogEvent, Answer(json::array()));
    Advance(16, 1);
    std::map<std::string, int> sent;
    for (const auto& upload : fake->Requests(kLogEvent))
        for (const auto& e : upload.Json()) ++sent[e["eventName"]];
    for (int i = 0; i < 40; ++i) {
        const std::string name = "n" + std::to_string(i);
        // n0 to n9 were dropped and must never be sent; n10 to n39 must be sent exactly once.
        const bool kept = i >= static_cast<int>(dropped - early);
        EXPECT_EQ(sent[name], kept ? 1 : 0) << name;
    }
    limits = saved;
}

TEST_F(VarnelReporterTest, AClientEndedNormallyHasSentOrStoredEveryEvent) {
    Init();
    Advance(0.25);
    for (const char* name : {"round_end", "level_3"}) Log(name);
    // The exit uploads what is waiting without the 15 s schedule; little more than 0.25 s has
    // passed since Init.
    Varnel::FinishForExit(Varnel::kExitUploadBudget);
    auto names = UploadedNames();
    for (const char* name : {"round_end", "level_3"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    EXPECT_TRUE(StoredEvents().empty());
    EXPECT_TRUE(WaitingNames().empty());

    // With the backend failing, the last upload fails and everything stays stored.
    fake->On(kLogEvent, Raw(503, ""));
    // Logged after the exit steps have run once, and with no tick before they run again. The
    // record is therefore in the file only if the exit itself writes it.
    Log("last");
    Varnel::FinishForExit(Varnel::kExitUploadBudget);
    Restart();
    ASSERT_EQ(StoredEvents().size(), 1u);
    EXPECT_EQ(StoredEvents()[0].EventName, "last");
}

TEST_F(VarnelReporterTest, AfterALongOutageTheClockIsTakenFromARefusalWithoutARestart) {
    Init();
    Advance(0.25);
    // Ten minutes without an answer: the client's clock runs on alone.
    for (const char* path : {kConfig, kLogin, kUserInfo, kLogEvent}) fake->On(path, Raw(503, ""));
    // Ten minutes in steps of 5 s, with the configuration, login, user info and event requests all
    // failing, so none of their answers can correct the client's clock.
    Advance(600, 5);
    // Back, with the backend's clock still where it was, refusing what is out of its window.
    fake->Clear();
    fake->On(kLogEvent, [](const Request& r) {
        const std::int64_t stamp = std::stoll(r.headers.at("X-Varnel-Timestamp"));
        // The window is 5 * 60 * 1000 = 300000 ms around a server time that stands still. The
        // client has run on for about 600000 ms, so its first timestamp is refused.
        if (std::llabs(stamp - kServerTime) > 5 * 60 * 1000)
            return Reply{401, Envelope(nullptr, 401, false, "Stale timestamp")};
        return Reply{200, Envelope(json::array())};
    });
    Log("after");
    // The schedule alone allows one upload in 16 s. Two requests mean that the refused one was
    // repeated at once, after the time was taken from the refusal.
    EXPECT_GE(AdvanceUntil(kLogEvent, 2, 16), 0);
    EXPECT_EQ(fake->Count(kLogEvent), 2) << "refused once, then sent again at once";
    EXPECT_TRUE(WaitingNames().empty());
    EXPECT_TRUE(log.Contains(Engine::LogType::Warning, "the server's time is taken"));
    // Another upload time passes without a request, so the list was emptied by the second attempt.
    Advance(16, 1);
    EXPECT_EQ(fake->Count(kLogEvent), 2) << "nothing more was refused";
}

TEST_F(VarnelReporterTest, TheConfigurationShapesTheEvents) {
    // Sets up three ways to derive extra events: a group suffix for matching names, a numbered
    // copy at given counts, and an event when an asset reaches a value. The last entry names the
    // parameter that carries the assets.
    fake->On(kConfig, Answer(json::parse(R"({"controlDataVersion":2,
                 "abGroupEvents":[{"name":"rv","value":"A","eventNames":["ad_"]}],
                 "eventCounters":[{"name":"level_start","countList":[1,2]}],
                 "assetChangedEvents":[{"assetCode":"coin","eventName":"coin_m","values":[100]}],
                 "assetEventParameterName":"assets"})")));
    Init();
    auto assets = Client()->GetUserAsset();
    ASSERT_TRUE(assets.IsCompleted());
    // 150 coins pass the configured value 100, which has to log "coin_m_100".
    assets.Result()->AddAsset("coin", 150);
    Log("ad_show");
    Log("level_start");
    Settle();
    auto names = WaitingNames();
    // The derived events come in addition to the originals: "ad_show" also gives "ad_show_rv_A"
    // from the group's name and value, and the first "level_start" gives "level_start_1", as 1 is
    // in its count list.
    for (const char* name :
         {"coin_m_100", "ad_show", "ad_show_rv_A", "level_start", "level_start_1"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    for (const auto& record : Client()->VarnelReporter()->WaitingList()) {
        if (record.EventName != "ad_show") continue;
        // The assets are themselves JSON text within a string value, so the comparison is with a
        // string and not with an array.
        EXPECT_EQ(json::parse(record.ParametersJson)["assets"], R"([{"code":"coin","value":150}])");
    }
}

TEST_F(VarnelReporterTest, AChangedDeviceParameterReachesTheNextEventsOnly) {
    Init();
    Log("before");
    Client()->AddCommonEventParameter("countryCode", "DE");
    // The value holds a quote, a two-byte UTF-8 character and the invalid byte 0xff, so escaping
    // and replacement are checked in one common parameter.
    Client()->AddCommonEventParameter("extra", "q\"uot\xc3\xa9 \xff");
    Log("after");
    auto own = MakeParameters({{"countryCode", "FR"}, {"k", "own"}});  // replaces a common one
    ASSERT_TRUE(Client()->LogEvent("replaced", own).IsCompleted());
    std::map<std::string, json> params;
    for (const auto& r : Client()->VarnelReporter()->WaitingList()) {
        params[r.EventName] = json::parse(r.ParametersJson);
        // The text is the parameters' compact JSON, as it was written from a JSON value.
        EXPECT_EQ(nlohmann::ordered_json::parse(r.ParametersJson)
                      .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace),
                  r.ParametersJson);
    }
    for (const char* name : {"before", "after", "replaced"})
        ASSERT_TRUE(params.count(name)) << name;
    // The parameters are written into the record when the event is logged, so a common parameter
    // added later must not show up in a record already waiting.
    EXPECT_FALSE(params["before"].contains("extra"));
    EXPECT_EQ(params["after"]["countryCode"], "DE");
    // The valid character comes through unchanged, and 0xff has become the three bytes of U+FFFD.
    EXPECT_EQ(params["after"]["extra"], "q\"uot\xc3\xa9 \xef\xbf\xbd");
    EXPECT_EQ(params["after"]["k"], "after");
    // Both values exist for this event, "DE" as a common parameter and "FR" as its own, and the
    // event's own wins.
    EXPECT_EQ(params["replaced"]["countryCode"], "FR");
    EXPECT_EQ(params["replaced"]["k"], "own");
    // The common parameters lead, in their order, then the event's own.
    EXPECT_EQ(params["after"].begin().key(), params["before"].begin().key());
    EXPECT_EQ(params["after"]["deviceModel"], params["before"]["deviceModel"]);
    // Each line in the file is the text of its record's JSON.
    ExpectEachLineIsItsRecordsJson();
}

TEST_F(VarnelReporterTest, EachLineIsItsRecordsJsonWhateverTheParametersHold) {
    Init();
    const std::string longPlain(80, 'a');
    const std::string longQuoted = R"([{"code":"coin","value":5},{"code":"q\"uote","value":-1}])" +
                                   std::string(40, ' ') + "caf\xc3\xa9 \xff\ttab";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> parameters;
    };
    // The cases mix short and long values, repeat a long value, change it under the same name and
    // put one in place of a common parameter. A value reused from an earlier event by mistake
    // would show up in the comparison below.
    const std::vector<Case> cases = {
        {"short", {{"k", "v\"\\\n"}}},
        {"long", {{"assets", longQuoted}, {"k", "v"}}},
        {"again", {{"assets", longQuoted}}},  // the same long value once more
        {"changed", {{"assets", longPlain}, {"other", longQuoted}}},
        {"replaces", {{"countryCode", longQuoted}, {"assets", longQuoted + "!"}}},
        {"none", {}},
    };
    for (const auto& c : cases) {
        auto parameters = MakeParameters();
        for (const auto& [k, v] : c.parameters) parameters->Set(k, v);
        ASSERT_TRUE(Client()->LogEvent(c.name, parameters).IsCompleted());
    }
    ExpectEachLineIsItsRecordsJson();
    std::size_t checked = 0;
    for (const auto& record : Client()->VarnelReporter()->WaitingList()) {
        for (const auto& c : cases) {
            if (record.EventName != c.name) continue;
            ++checked;
            const auto params = json::parse(record.ParametersJson);
            for (const auto& [k, v] : c.parameters) {
                // Writing the value with replacement and parsing it back gives the text a record
                // should hold, with invalid bytes as U+FFFD. Comparing with the raw value would
                // fail on 0xff.
                const json expected = json::parse(
                    nlohmann::json(v).dump(-1, ' ', false, json::error_handler_t::replace));
                EXPECT_EQ(params.at(k), expected) << c.name << " " << k;
            }
        }
    }
    // Each case has to be found exactly once; without this the loop would also pass if its record
    // were missing.
    EXPECT_EQ(checked, cases.size());
}

TEST_F(VarnelReporterTest, RecordIdsAreVersionFourUuidsUniqueAcrossARestart) {
    // Checks the lower-case text form: '4' at index 14 is the version, and one of 8, 9, a or b at
    // index 19 is the variant. The length is tested first, so those two indexes are within the
    // string.
    const auto isUuid = [](const std::string& id) {
        if (id.size() != 36 || id[14] != '4' || std::string("89ab").find(id[19]) == id.npos)
            return false;
        for (std::size_t i = 0; i < id.size(); ++i) {
            const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
            // Fails both for a dash in the wrong place and for another character where a dash
            // belongs.
            if (dash != (id[i] == '-')) return false;
            if (!dash && std::string("0123456789abcdef").find(id[i]) == std::string::npos)
                return false;
        }
        return true;
    };
    // The second run starts with the file of the first, so ids that began again from the same
    // state after a restart would appear twice in it.
    for (int run = 0; run < 2; ++run) {
        Init();
        for (int i = 0; i < 200; ++i) Log("e" + std::to_string(i));
        // The step has to come before Restart, as records not yet written would be lost and
        // missing from the count.
        rt->Step(0.25);  // stored
        Restart();
    }
    // The file's own lines: a load would skip a repeated id.
    std::ifstream in(EventFile());
    std::set<std::string> ids;
    std::size_t lines = 0;
    for (std::string line; std::getline(in, line); ++lines) {
        const std::string id = json::parse(line)["id"];
        EXPECT_TRUE(isUuid(id)) << id;
        ids.insert(id);
    }
    // Two runs of 200 events give 400 lines; there may be more, because the client can log events
    // of its own.
    EXPECT_GE(lines, 400u);
    EXPECT_EQ(ids.size(), lines) << "every id once";
}
