/*
 * Runs the development backend inside the test process, sends it signed requests, and checks both
 * the answers and the rows left in its database. Requests go through Sign and Deliver when a test
 * has to alter or resend them, and through Post or Get otherwise. The backend's time comes from
 * the fixture's now, which tests move forward to reach expiry or the next day without waiting. The
 * slow fault is the exception, as it is measured in real time.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "BackendFixture.h"

using namespace CloudDevTest;
using nlohmann::json;

namespace {

// Builds a record the backend accepts. Tests vary the id, which decides whether a record is a
// duplicate, and pass an empty name to get one refused. parametersJson is a string holding JSON,
// not a nested object, and localTime is eventTime plus 3,600,000 ms, one hour.
json Event(const std::string& id, const std::string& name = "round_start") {
    return {{"appId", kAppId},
            {"accountId", "acc-1"},
            {"eventName", name},
            {"parametersJson", "{\"level\":\"3\"}"},
            {"eventTime", 1790000000000},
            {"localTime", 1790003600000},
            {"id", id}};
}

// Already has a query, so tests add further parameters with "&".
const std::string kConfigTarget = std::string("/application/config?appVersion=1.0&appId=") + kAppId;

}  // namespace

// The tampering is done after signing, so the signature still belongs to the original request. The
// offsets bracket the accepted clock difference in both directions: four minutes passes and six
// does not.
TEST_F(BackendTest, SignedRequestsPassAndEveryOtherIsRefusedWith401) {
    StartServer();
    struct Case {
        const char* what;
        std::int64_t offsetMs;
        // An empty function sends the request as it was signed.
        std::function<void(Signed&)> tamper;
        const char* message;  // nullptr: accepted
    };
    // The inner lambda copies the pointer because it outlives this call. The names passed in are
    // literals, so the pointer stays valid.
    const auto drop = [](const char* name) { return [name](Signed& r) { r.headers.erase(name); }; };
    const Case cases[] = {
        {"as signed", 0, nullptr, nullptr},
        {"four minutes behind", -4 * 60 * 1000, nullptr, nullptr},
        {"four minutes ahead", 4 * 60 * 1000, nullptr, nullptr},
        {"six minutes behind", -6 * 60 * 1000, nullptr, "Stale timestamp"},
        {"six minutes ahead", 6 * 60 * 1000, nullptr, "Stale timestamp"},
        {"no signature", 0, drop("X-Varnel-Signature"), "Missing header X-Varnel-Signature"},
        {"no nonce", 0, drop("X-Varnel-Nonce"), "Missing header X-Varnel-Nonce"},
        {"no timestamp", 0, drop("X-Varnel-Timestamp"), "Missing header X-Varnel-Timestamp"},
        {"wrong signature", 0,
         [](Signed& r) {
             auto it = r.headers.find("X-Varnel-Signature");
             // Picks a character that surely differs from the present one while keeping the
             // length, so the refusal is for the value and not the format.
             it->second[0] = it->second[0] == '0' ? '1' : '0';
         },
         "Signature mismatch"},
        {"body changed", 0, [](Signed& r) { r.body = "[1]"; }, "Signature mismatch"},
        {"query changed", 0, [](Signed& r) { r.target += "?x=1"; }, "Signature mismatch"},
        {"app id changed", 0, [](Signed& r) { r.headers.find("X-Varnel-AppId")->second = "1"; },
         "Signature mismatch"},
        {"timestamp not a number", 0,
         [](Signed& r) { r.headers.find("X-Varnel-Timestamp")->second = "12a"; },
         "Invalid timestamp"},
        {"two nonces", 0, [](Signed& r) { r.headers.emplace("X-Varnel-Nonce", "x"); },
         "Repeated header X-Varnel-Nonce"},
        {"a header twice with one value", 0,
         [](Signed& r) { r.headers.emplace("Content-Type", "application/json"); }, nullptr},
    };
    for (const auto& c : cases) {
        // Signed anew for each case, because a resent request would be refused for its nonce
        // before showing what the case is about.
        Signed request = Sign("POST", "/logEvent/logEvent", "[]", c.offsetMs);
        // The check is needed: calling an empty std::function throws.
        if (c.tamper) c.tamper(request);
        const Answer answer = Deliver(request);
        if (!c.message) {
            EXPECT_EQ(answer.status, 200) << c.what << ": " << answer.body;
            continue;
        }
        EXPECT_EQ(answer.status, 401) << c.what;
        EXPECT_EQ(answer.json.value("message", ""), c.message) << c.what;
        EXPECT_EQ(answer.json.value("code", 0), 401) << c.what;
        EXPECT_FALSE(answer.json.value("isSuccessful", true)) << c.what;
        EXPECT_EQ(answer.json.value("timestamp", std::int64_t{0}), now.load())
            << c.what << ": a refusal carries the backend's time";
    }

    // A request signed with another key.
    Tessik::App::Cloud::VarnelSignatureHttpRequestHandler::SetKeyPrefix("OTHERK");
    // The prefix is set on the class, not on one request, so whatever is signed after this point
    // uses the other key. That is why this step comes last.
    const Answer otherKey = Post("/logEvent/logEvent", json::array());
    EXPECT_EQ(otherKey.status, 401);
    EXPECT_EQ(otherKey.json.value("message", ""), "Signature mismatch");
}

TEST_F(BackendTest, ANonceIsTakenOnceWhileItsTimestampCouldPass) {
    StartServer();
    // The same signed request is sent throughout, so its nonce and timestamp never change while
    // the clock moves on.
    const Signed request = Sign("POST", "/logEvent/logEvent", json::array({Event("e1")}).dump());
    EXPECT_EQ(Deliver(request).status, 200);
    const Answer replay = Deliver(request);
    EXPECT_EQ(replay.status, 401);
    EXPECT_EQ(replay.json.value("message", ""), "Repeated nonce");
    // 240,000 ms later the timestamp would still pass, so the nonce has to be remembered until
    // then.
    now += 4 * 60 * 1000;
    EXPECT_EQ(Deliver(request).json.value("message", ""), "Repeated nonce");
    // Once the window has passed the timestamp refuses it, and the nonce is forgotten.
    now += 2 * 60 * 1000;
    // Now six minutes old in total, the request fails on its timestamp, so its nonce no longer has
    // to be kept.
    EXPECT_EQ(Deliver(request).json.value("message", ""), "Stale timestamp");
    EXPECT_EQ(Get(kConfigTarget).status, 200);
    // The one row belongs to the Get just sent; the nonce of the first request is gone.
    EXPECT_EQ(server->Database().CountRows("nonces"), 1);
    // The refused replays did not count as uploads of the event.
    EXPECT_EQ(server->Database().Events().at(0).uploads, 1);
}

// Follows one account through its life: a device bind without an account id creates it, a second
// bind attaches an outside identity, then come a login and two reports a day apart. Later
// expectations build on the state left by the earlier steps, so their order matters.
TEST_F(BackendTest, AccountsBindingsLoginsAndUserInfo) {
    StartServer();
    const json device = {{"accountId", nullptr},    {"type", "Device"},      {"appId", "Android"},
                         {"userId", "dev-1"},       {"token", "secret-tok"}, {"deviceId", "dev-1"},
                         {"boundDevice", "Android"}};
    const Answer bound = Post("/thirdPartyUser/bind", device);
    ASSERT_EQ(bound.status, 200) << bound.body;
    EXPECT_EQ(bound.json["code"], 200);
    EXPECT_EQ(bound.json["isSuccessful"], true);
    EXPECT_EQ(bound.json["timestamp"], now.load());
    const std::string account = bound.json["data"]["accountId"];
    EXPECT_FALSE(account.empty());
    // The same device keeps its account.
    EXPECT_EQ(Post("/thirdPartyUser/bind", device).json["data"]["accountId"], account);

    const json outside = {{"accountId", account}, {"type", "Google"},    {"appId", "g"},
                          {"userId", "g-7"},      {"userName", "Ann"},   {"userHeader", "a.png"},
                          {"token", "tok"},       {"refreshToken", "rt"}};
    // Passing the account id adds the Google identity to the existing account instead of opening a
    // new one.
    EXPECT_EQ(Post("/thirdPartyUser/bind", outside).json["data"]["accountId"], account);
    // The device was bound twice but counts once; the Google identity is the second row.
    EXPECT_EQ(server->Database().CountRows("bindings"), 2);

    const json login = {{"appId", kAppId},
                        {"accountId", account},
                        {"isOrganic", false},
                        {"mediaSource", "x"},
                        {"appVersion", "1.0"}};
    const Answer first = Post("/account/appLogin", login);
    ASSERT_EQ(first.status, 200) << first.body;
    // The name and image were not part of the login; they come from userName and userHeader of the
    // Google bind.
    EXPECT_EQ(first.json["data"], (json{{"isNewLogin", true},
                                        {"loginDays", 1},
                                        {"totalOnlineTime", 0},
                                        {"name", "Ann"},
                                        {"headImage", "a.png"}}));

    json report = login;
    // The extra braces around the asset make an array holding one object, which the later change
    // to report["assets"][0] relies on.
    report.update({{"assets", {{{"code", "cash"}, {"value", 120}}}},
                   {"behaviours", json::array()},
                   {"onlineTimeIncreased", 15000},
                   {"abGroups", json::array()},
                   {"invitationCode", ""},
                   {"level", 4},
                   {"periodicAssets", json::array()}});
    EXPECT_EQ(Post("/application/userInfo", report).json["data"]["totalOnlineTime"], 15000);
    // One day in milliseconds, so the next report falls on a second login day.
    now += 86'400'000;
    report["assets"][0]["value"] = 90;
    const Answer nextDay = Post("/application/userInfo", report);
    // onlineTimeIncreased is an increment: 15000 from the first report plus 15000 from this one.
    EXPECT_EQ(nextDay.json["data"]["totalOnlineTime"], 30000);
    EXPECT_EQ(nextDay.json["data"]["loginDays"], 2);
    EXPECT_EQ(nextDay.json["data"]["isNewLogin"], false);
    const auto assets = server->Database().Assets(account);
    ASSERT_EQ(assets.size(), 1u);
    // An asset value is a balance, not an increment: 90 replaces 120 and is not added to it.
    EXPECT_EQ(assets[0].value, 90);
    EXPECT_EQ(server->Database().CountRows("user_info_reports"), 2);

    // Requests the backend cannot use are answered 400 with the reason.
    const Answer noAccount = Post("/account/appLogin", {{"appId", kAppId}});
    EXPECT_EQ(noAccount.status, 400);
    EXPECT_EQ(noAccount.json["message"], "\"accountId\" is required");
    EXPECT_EQ(Post("/thirdPartyUser/bind", json::array()).status, 400);
    // Signed directly because the body is deliberately not JSON. The signature matches that body,
    // so the request gets as far as the parser.
    EXPECT_EQ(Deliver(Sign("POST", "/thirdPartyUser/bind", "{")).json["message"],
              "The body is not JSON");
}

TEST_F(BackendTest, TheBackendNeverKeepsOutsideTokens) {
    StartServer();
    Post("/thirdPartyUser/bind", {{"type", "Google"},
                                  {"appId", "g"},
                                  {"userId", "u"},
                                  {"token", "tok-7f3a"},
                                  {"refreshToken", "ref-9c1d"}});
    // Shuts the backend down before its files are read from disk.
    server.reset();
    std::ifstream file(dir / "backend.db", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    // SQLite may still hold recent writes in the write-ahead log, so both files are searched. If
    // there is no such file the stream fails to open and the string is simply empty.
    std::ifstream wal(dir / "backend.db-wal", std::ios::binary);
    const std::string walBytes((std::istreambuf_iterator<char>(wal)), {});
    // Shows that the bind was written and can be found as plain bytes; without it the two searches
    // below could succeed on an empty file.
    EXPECT_NE((bytes + walBytes).find("Google"), std::string::npos);
    EXPECT_EQ((bytes + walBytes).find("tok-7f3a"), std::string::npos);
    EXPECT_EQ((bytes + walBytes).find("ref-9c1d"), std::string::npos);
}

TEST_F(BackendTest, HostileStringsAreStoredVerbatim) {
    StartServer();
    const std::string hostile[] = {"'); DROP TABLE events; --", "\" OR 1=1 --", "name\0with nul",
                                   "\xE2\x9C\x93 \\ %s ; '", "Robert'); DELETE FROM accounts;--"};
    json batch = json::array();
    for (std::size_t i = 0; i < std::size(hostile); ++i) {
        // The numbered start keeps the ids distinct, and the hostile text behind it also passes
        // through the key used to detect duplicates.
        json event = Event("id-" + std::to_string(i) + hostile[i], hostile[i]);
        event["parametersJson"] = hostile[i];
        event["accountId"] = hostile[i];
        batch.push_back(event);
    }
    ASSERT_EQ(Post("/logEvent/logEvent", batch).status, 200);
    const Answer bind = Post("/thirdPartyUser/bind",
                             {{"type", hostile[4]}, {"appId", hostile[0]}, {"userId", hostile[1]}});
    ASSERT_EQ(bind.status, 200);

    const auto events = server->Database().Events();
    // An ASSERT, because the loop uses one index for both lists. It also relies on events coming
    // back in upload order.
    ASSERT_EQ(events.size(), std::size(hostile));
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].id, "id-" + std::to_string(i) + hostile[i]);
        EXPECT_EQ(events[i].eventName, hostile[i]);
        EXPECT_EQ(events[i].parametersJson, hostile[i]);
        EXPECT_EQ(events[i].accountId, hostile[i]);
    }
    // The one account comes from the bind. The account ids named in events create no rows, and the
    // DELETE text was stored, not run.
    EXPECT_EQ(server->Database().CountRows("accounts"), 1);
    // The table name is an argument too, and anything that is not a known table has to end in an
    // exception.
    EXPECT_THROW(server->Database().CountRows("events; DROP TABLE events"), CloudDev::StoreError);
}

// An upload is judged record by record: duplicates are counted, unusable records are left out, and
// the rest of the batch is still stored.
TEST_F(BackendTest, EachEventIdIsStoredOnce) {
    StartServer();
    const Answer first = Post("/logEvent/logEvent", json::array({Event("a"), Event("b")}));
    ASSERT_EQ(first.status, 200);
    // data lists the ids of refused records, so an empty array means that all were taken.
    EXPECT_EQ(first.json["data"], json::array());
    // In order: a duplicate, a new record, one with an empty name, one without an id, and a value
    // that is not an object.
    json second = json::array({Event("b"), Event("c"), Event("bad", ""), {{"eventName", "x"}}, 5});
    second[0]["eventName"] = "changed";
    const Answer next = Post("/logEvent/logEvent", second);
    // Only records with an id can be named back; the one without a name is refused.
    EXPECT_EQ(next.json["data"], json::array({"bad"}));

    const auto events = server->Database().Events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].id, "a");
    EXPECT_EQ(events[0].uploads, 1);
    EXPECT_EQ(events[1].id, "b");
    // b was in both batches. The repeat raises its count but is not reported as refused, so a
    // client can resend without harm.
    EXPECT_EQ(events[1].uploads, 2);
    EXPECT_EQ(events[1].eventName, "round_start");  // the first copy stays
    EXPECT_EQ(events[2].id, "c");
    EXPECT_EQ(events[2].parametersJson, "{\"level\":\"3\"}");
    EXPECT_EQ(events[2].eventTime, 1790000000000);
    EXPECT_EQ(events[2].localTime, 1790003600000);

    // A single record outside an array is refused as a whole.
    EXPECT_EQ(Post("/logEvent/logEvent", {{"id", "a"}}).status, 400);
}

TEST_F(BackendTest, ConfigurationFromItsFileWithAbAssignments) {
    const auto path = dir / "config.json";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the next request reads it.
    const auto write = [&path](const json& config) { std::ofstream(path) << config.dump(); };
    write(
        {{"controlDataVersion", 5},
         {"countryCode", "DE"},
         {"abGroups",
          {{{"name", "rv"},
            {"values",
             {{{"value", "A"}, {"strategyValue", "0"}}, {{"value", "B"}, {"strategyValue", "1"}}}},
            {"defaultValue", "A"},
            {"lastModifyTime", 77}},
           {{"name", "shop"}, {"values", json::array()}, {"defaultValue", "old"}}}}});
    auto settings = Settings();
    settings.configPath = path.string();
    StartServer(settings);

    const Answer answer = Get(kConfigTarget);
    ASSERT_EQ(answer.status, 200) << answer.body;
    const json& config = answer.json["data"];
    // Expected as an exact integer. The value is above 2^53, so passing it through a double could
    // change its last digits.
    EXPECT_EQ(config["appId"], 1234567890123456789);
    EXPECT_EQ(config["controlDataVersion"], 5);
    EXPECT_EQ(config["countryCode"], "DE");
    EXPECT_EQ(config["eventCounters"], json::array());  // built-in members fill the gaps
    EXPECT_EQ(config["isBanned"], false);
    // rv is assigned B although its default is A. shop has no values to choose from, so it gets
    // its default, and its missing lastModifyTime becomes 0.
    EXPECT_EQ(
        config["userAbGroups"],
        (json{
            {{"name", "rv"}, {"value", "B"}, {"abGroupConfigTime", 77}, {"time", now.load()}},
            {{"name", "shop"}, {"value", "old"}, {"abGroupConfigTime", 0}, {"time", now.load()}}}));

    // A client that holds a group keeps it; it is assigned only the others.
    const json held = {{{"name", "rv"}, {"value", "A"}, {"abGroupConfigTime", 1}, {"time", 2}}};
    // The held groups travel as JSON inside the query, so braces, quotes and commas have to be
    // encoded first.
    const Answer kept =
        Get(kConfigTarget + "&abGroups=" +
            Tessik::App::Cloud::VarnelSignatureHttpRequestHandler::UrlEncode(held.dump(), false));
    ASSERT_EQ(kept.status, 200) << kept.body;
    // Returned just as sent, with its own times 1 and 2, not the file's 77 or the backend's clock.
    EXPECT_EQ(kept.json["data"]["userAbGroups"][0], held[0]);
    EXPECT_EQ(kept.json["data"]["userAbGroups"][1]["name"], "shop");

    // The file is read for every request; a broken one leaves the last good one in force.
    write({{"controlDataVersion", 6}});
    EXPECT_EQ(Get(kConfigTarget).json["data"]["controlDataVersion"], 6);
    // Written directly because write() takes a json value and could not produce broken text.
    std::ofstream(path) << "{ broken";
    EXPECT_EQ(Get(kConfigTarget).json["data"]["controlDataVersion"], 6);

    EXPECT_EQ(Get("/application/config?appVersion=1.0").status, 400);
    // %7B decodes to a lone opening brace, which is incomplete JSON.
    EXPECT_EQ(Get(kConfigTarget + "&abGroups=%7B").json["message"], "\"abGroups\" is not JSON");
}

TEST_F(BackendTest, SettingsThatCannotWorkAreRefusedAtStart) {
    struct Case {
        const char* what;
        std::function<void(CloudDev::ServerSettings&)> change;
    };
    // Valid JSON of the wrong kind, so it tests the check for an object and not the parser.
    std::ofstream(dir / "bad.json") << "[1]";
    const Case cases[] = {
        {"no app key", [](auto& s) { s.appKey.clear(); }},
        {"short prefix", [](auto& s) { s.keyPrefix = "ABC"; }},
        {"lower-case prefix", [](auto& s) { s.keyPrefix = "abcdef"; }},
        {"no database", [](auto& s) { s.databasePath.clear(); }},
        {"database in a missing folder", [this](auto& s) { s.databasePath = (dir / "x/y.db"); }},
        {"missing config", [this](auto& s) { s.configPath = (dir / "none.json"); }},
        {"config not an object", [this](auto& s) { s.configPath = (dir / "bad.json"); }},
    };
    for (const auto& c : cases) {
        // Each case starts from working settings and changes one thing, so an exception can be
        // traced to that change.
        auto settings = Settings();
        c.change(settings);
        // The braces matter: with parentheses the statement would declare a variable named
        // settings instead of constructing a server from it.
        EXPECT_ANY_THROW(CloudDev::Server{settings}) << c.what;
    }
}

// Separates faults that strike before the upload is stored from those that strike after. With
// "500" nothing is kept, while "malformed" and "drop" lose just the answer, the situation in which
// a client resends events the backend already has.
TEST_F(BackendTest, FaultsAndTheAdminSwitch) {
    StartServer();
    EXPECT_EQ(Admin("drop").body, "drop\n");
    EXPECT_EQ(server->CurrentFault(), CloudDev::Fault::Drop);
    EXPECT_EQ(Admin("sideways").status, 400);
    EXPECT_EQ(Admin("slow", "?delayMs=soon").status, 400);
    // Neither the unknown name nor the unreadable delay replaced the fault set before.
    EXPECT_EQ(server->CurrentFault(), CloudDev::Fault::Drop);

    struct Case {
        const char* fault;
        int status;   // -1: no complete answer
        bool json;    // the body parses
        bool stored;  // the upload reached the database
    };
    int n = 0;
    for (const auto& c : {Case{"500", 500, true, false}, Case{"malformed", 200, false, true},
                          Case{"drop", -1, false, true}, Case{"none", 200, true, true}}) {
        // The switch itself has to answer normally while a fault is set; otherwise "drop" could
        // not be turned off again.
        ASSERT_EQ(Admin(c.fault).status, 200);
        const std::string id = "ev-" + std::to_string(n++);
        const Answer answer = Post("/logEvent/logEvent", json::array({Event(id)}));
        EXPECT_EQ(answer.status, c.status) << c.fault;
        // json is null when the body did not parse or no complete answer arrived.
        EXPECT_EQ(!answer.json.is_null(), c.json) << c.fault << ": " << answer.body;
        bool stored = false;
        for (const auto& event : server->Database().Events()) stored |= event.id == id;
        EXPECT_EQ(stored, c.stored) << c.fault;
    }
    // Refusals are not faults: a bad signature is still 401 while a fault is set.
    Admin("500");
    Signed unsigned_ = Sign("GET", kConfigTarget);
    unsigned_.headers.erase("X-Varnel-Signature");
    EXPECT_EQ(Deliver(unsigned_).status, 401);

    ASSERT_EQ(Admin("slow", "?delayMs=150").status, 200);
    // Uses the real clock, since the delay is real waiting and does not follow the fixture's now.
    const auto start = std::chrono::steady_clock::now();
    const Answer slow = Get(kConfigTarget);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(150));
    EXPECT_EQ(slow.status, 200);
    EXPECT_EQ(slow.json["code"], 200);

    // Stopping wakes a slow answer at once.
    Admin("slow", "?delayMs=600000");
    // A new nonce row is the sign that the backend has taken the waiting request. The clock stands
    // still in this test, so no old row expires and hides it. Stopping before that sign could miss
    // the slow answer altogether.
    const auto before = server->Database().CountRows("nonces");
    std::thread waiting([this] { Get(kConfigTarget); });
    while (server->Database().CountRows("nonces") == before) std::this_thread::yield();
    server->Stop();
    // Without the wake-up, this join could last the full ten minutes of the delay.
    waiting.join();
}
