// The dashboard's endpoints: over a database seeded by a real run of the game, and over small
// hand-made ones for ranges, the funnel's rules, retention, A/B groups, ads, crash reports,
// access and bad queries.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "BackendFixture.h"
#include "SimRunFixture.h"
#include "clouddev/Dashboard.h"

using namespace CloudDevTest;
using nlohmann::json;

namespace CloudDev {
// Declared here by hand so the last test can search the page's own source. The declaration must
// match the definition's type and namespace, and the definition needs external linkage, or the
// test program does not link.
extern const std::string_view kDashboardPage;
}

namespace {

// Times in these tests are milliseconds since the epoch, so these are spans in milliseconds: a
// time two hours back is `t - 2 * kHour`.
constexpr std::int64_t kMinute = 60'000;
constexpr std::int64_t kHour = 3'600'000;
constexpr std::int64_t kDay = 86'400'000;

// Device counts for one level of a funnel: how many devices got to it and how many finished it.
struct Level {
    std::int64_t reached = 0;
    std::int64_t finished = 0;
};

// Turns the funnel's rows into a map keyed by level number, so a test can ask for one level
// whatever the row order. A level without a row has no entry: `at()` then throws and fails the
// test, while `count()` tells whether the row is there.
std::map<std::int64_t, Level> Levels(const json& funnel) {
    std::map<std::int64_t, Level> levels;
    // The json is const, so `operator[]` cannot add a missing key: the caller must pass an object
    // that has `levels`.
    for (const auto& row : funnel["levels"])
        levels[row["level"].get<std::int64_t>()] = {row["reached"].get<std::int64_t>(),
                                                    row["finished"].get<std::int64_t>()};
    return levels;
}

// ---- over a real run

TEST_F(SimRunTest, FunnelRetentionAndGroupsOfARealRun) {
    // The stored events are the reference: the expected numbers are worked out from them here,
    // apart from the dashboard's own counting, and then compared with each endpoint.
    const auto events = server_->Database().Events();
    ASSERT_FALSE(events.empty());
    std::set<std::int64_t> won;
    std::int64_t roundStarts = 0;
    for (const auto& event : events) {
        // Only digits may follow the prefix of six characters: `level_12` gives 12, while
        // `level_2_rv_A` is passed over because of its second underscore.
        if (event.eventName.rfind("level_", 0) == 0 &&
            event.eventName.find_first_not_of("0123456789", 6) == std::string::npos)
            won.insert(std::stoll(event.eventName.substr(6)));
        roundStarts += event.eventName == "round_start";
    }
    const auto played = LevelsPlayed();
    ASSERT_EQ(played.size(), static_cast<std::size_t>(kLevels));
    // The last level's event may still wait in the client when the run ends.
    for (int level = 1; level < kLevels; ++level) EXPECT_TRUE(won.count(level)) << level;

    const auto funnel = Api("funnel?range=all");
    ASSERT_EQ(funnel.status, 200) << funnel.body;
    const auto levels = Levels(funnel.json);
    // One device made the whole run, so a level it won has exactly one device in both counts,
    // however many events it sent.
    for (const std::int64_t level : won) {
        EXPECT_EQ(levels.at(level).finished, 1) << level;
        EXPECT_EQ(levels.at(level).reached, 1) << level;
    }
    // Only `reached` is checked for all played levels, since the last one may have no stored win
    // yet.
    for (const int level : played) EXPECT_EQ(levels.at(level).reached, 1) << level;
    EXPECT_EQ(funnel.json["first"]["started"], 1);
    EXPECT_EQ(funnel.json["first"]["won"], 1);

    const auto retention = Api("retention?range=day");
    ASSERT_EQ(retention.status, 200) << retention.body;
    ASSERT_EQ(retention.json["cohorts"].size(), 1u);
    EXPECT_EQ(retention.json["cohorts"][0]["devices"], 1);
    // Null, not 0: the device was first seen in this run, so its day 1 has not come yet.
    EXPECT_TRUE(retention.json["cohorts"][0]["day1"].is_null());

    const auto groups = Api("abgroups?range=all");
    ASSERT_EQ(groups.status, 200) << groups.body;
    ASSERT_EQ(groups.json["tests"].size(), 1u);
    const auto& test = groups.json["tests"][0];
    EXPECT_EQ(test["name"], "rv");
    ASSERT_EQ(test["groups"].size(), 1u);
    EXPECT_TRUE(test["groups"][0]["value"] == "A" || test["groups"][0]["value"] == "B");
    EXPECT_EQ(test["groups"][0]["devices"], 1);
    // The only device is in this group, so the group's funnel must equal the funnel of everyone.
    EXPECT_EQ(test["groups"][0]["funnel"]["levels"], funnel.json["levels"]);

    // The run has just happened, so the shortest and the longest range must give the same numbers.
    for (const char* range : {"hour", "all"}) {
        const auto summary = Api(std::string("summary?range=") + range);
        ASSERT_EQ(summary.status, 200) << summary.body;
        EXPECT_EQ(summary.json["devicesSeen"], 1);
        EXPECT_EQ(summary.json["activeDevices"], 1) << range;
        EXPECT_EQ(summary.json["levelsWon"], won.size());
        EXPECT_EQ(summary.json["events"], events.size());
    }

    const auto timeline = Api("events?range=all");
    ASSERT_EQ(timeline.status, 200) << timeline.body;
    EXPECT_EQ(timeline.json["total"], events.size());
    // Adding up every point of every series must give back the total: an event left out of the
    // series, or put in two points, would show here.
    std::int64_t drawn = 0;
    for (const auto& series : timeline.json["series"])
        for (const auto& count : series["counts"]) drawn += count.get<std::int64_t>();
    EXPECT_EQ(drawn, static_cast<std::int64_t>(events.size()));
    // Every round that starts also ends, so the two share the top place.
    const auto top = timeline.json["series"][0]["name"].get<std::string>();
    EXPECT_TRUE(top == "round_start" || top == "round_end") << top;
    // Holds for either name in first place, because both have the same count.
    EXPECT_EQ(timeline.json["names"][0]["count"], roundStarts);
}

// Follows the `next` cursor from page to page until it is null, then checks that the pages
// together hold each stored event once, newest first.
TEST_F(SimRunTest, LatestEventsPageThroughEveryEventOnce) {
    const auto events = server_->Database().Events();
    std::vector<std::int64_t> seen;
    std::string cursor;
    // The bound keeps a cursor that never becomes null from looping for ever. At 40 events a page
    // it leaves room for 40,000 events.
    for (int page = 0; page < 1000; ++page) {
        const auto answer = Api("latest?range=all&limit=40" + cursor);
        ASSERT_EQ(answer.status, 200) << answer.body;
        EXPECT_EQ(answer.json["total"], events.size());
        for (const auto& event : answer.json["events"]) seen.push_back(event["seq"]);
        if (answer.json["next"].is_null()) break;
        cursor = "&before=" + answer.json["next"].dump();
    }
    ASSERT_EQ(seen.size(), events.size());
    // Read backwards the numbers must rise, so the pages run from the highest `seq` down. Equal
    // neighbours would still pass as sorted, which is why the set on the next line checks for
    // repeats.
    EXPECT_TRUE(std::is_sorted(seen.rbegin(), seen.rend()));
    EXPECT_EQ(std::set<std::int64_t>(seen.begin(), seen.end()).size(), seen.size());

    const auto rounds = Api("latest?range=all&name=round_end&limit=200");
    ASSERT_EQ(rounds.status, 200);
    for (const auto& event : rounds.json["events"]) EXPECT_EQ(event["name"], "round_end");
    // 200 is the largest page allowed, so this equality needs a run with no more than 200
    // `round_end` events.
    EXPECT_EQ(rounds.json["events"].size(), rounds.json["total"].get<std::size_t>());
}

// ---- over hand-made databases

class DashboardTest : public BackendTest {
protected:
    // Each test begins with a running server. A test that needs other settings drops it and starts
    // its own.
    void SetUp() override {
        BackendTest::SetUp();
        StartServer();
    }
    // Goes through `server` on each call, because some tests restart it: a reference kept across a
    // restart would dangle.
    CloudDev::Store& Db() { return server->Database(); }
    // Stores one event with `at` as both its own time and the time given to the store. Each call
    // makes a new id, so two calls with the same arguments are two events and not a resend.
    void Event(const std::string& account, const std::string& name, std::int64_t at,
               const std::string& parameters = "{}") {
        CloudDev::EventRecord event;
        event.id = Engine::Guid::NewGuid().ToString();
        event.accountId = account;
        event.eventName = name;
        event.parametersJson = parameters;
        event.eventTime = at;
        Db().StoreEvents({event}, at);
    }
    // Records a user info report with any text as its body, valid JSON or not. `at` is the time
    // given to the store.
    void Report(const std::string& account, const std::string& body, std::int64_t at) {
        CloudDev::UserInfoReport report;
        report.login.accountId = account;
        report.body = body;
        Db().RecordUserInfo(report, at);
    }
    // For queries that should succeed. The check is an EXPECT because gtest's ASSERT macros cannot
    // be used in a function that returns a value; tests of refusals call `GetDashboard`
    // themselves.
    json Api(const std::string& target) {
        const auto page = GetDashboard(server->Port(), "/dashboard/api/" + target);
        EXPECT_EQ(page.status, 200) << target << ": " << page.body;
        return page.json;
    }
};

TEST_F(DashboardTest, AccessIsThisMachineOnlyUnlessATokenIsSet) {
    std::vector<std::string> lines;
    // The log callback can run on the server's threads while the test goes on, so writes to
    // `lines` take this lock.
    std::mutex linesMutex;
    const std::string token = "s3cret-dash-token";
    const auto start = [&](const std::string& withToken) {
        // The old server goes first, so two never run side by side on the fixture's settings.
        server.reset();
        auto settings = Settings();
        settings.dashboardToken = withToken;
        settings.log = [&](const std::string& line) {
            std::lock_guard lock(linesMutex);
            lines.push_back(line);
        };
        StartServer(settings);
    };
    // A browser on this machine sent to a page whose name resolves to 127.0.0.1 still names
    // that page in its Host header: it counts as someone else.
    const httplib::Headers foreign = {{"Host", "attacker.example"}};
    const auto with = [&](httplib::Headers headers, const std::string& authorization) {
        if (!authorization.empty()) headers.emplace("Authorization", authorization);
        return headers;
    };
    struct Case {
        bool tokenSet;
        httplib::Headers headers;
        std::string target;
        int status;
    };
    // Without a token the Host header decides, and a bearer token does not help: 403. With one
    // set, a foreign host needs it in the header or the query, and a wrong, longer or empty value
    // gives 401; a request with no headers of its own still passes. Cases with the same `tokenSet`
    // stand together, so the server starts only twice.
    const std::vector<Case> cases = {
        {false, {}, "/dashboard", 200},
        {false, {{"Host", "localhost:1"}}, "/dashboard/api/summary", 200},
        {false, foreign, "/dashboard", 403},
        {false, with(foreign, "Bearer " + token), "/dashboard/api/summary", 403},
        {true, {}, "/dashboard/api/funnel", 200},
        {true, foreign, "/dashboard", 401},
        {true, foreign, "/dashboard/chart.js", 401},
        {true, with(foreign, "Bearer wrong"), "/dashboard/api/summary", 401},
        {true, with(foreign, "Bearer " + token), "/dashboard/api/summary", 200},
        {true, foreign, "/dashboard/api/summary?token=" + token, 200},
        {true, foreign, "/dashboard/api/summary?token=" + token + "x", 401},
        {true, foreign, "/dashboard?token=", 401},
    };
    // Empty at first, which differs from both true and false, so the first case also starts a
    // server with the logging settings.
    std::optional<bool> running;
    for (const auto& c : cases) {
        if (running != c.tokenSet) start(c.tokenSet ? token : "");
        running = c.tokenSet;
        const auto page = GetDashboard(server->Port(), c.target, c.headers);
        EXPECT_EQ(page.status, c.status) << c.target << " token set: " << c.tokenSet;
    }
    // The server is a member of the fixture and outlives this function's locals, which its log
    // callback refers to. Stopping it here ends the logging before `lines` is read without the
    // lock and before the locals are gone.
    server.reset();
    // Without this an empty log would let the next check pass with nothing looked at. Some cases
    // carry the token in the query, so a log of full request targets would reveal it.
    ASSERT_FALSE(lines.empty());
    for (const auto& line : lines) EXPECT_EQ(line.find(token), std::string::npos) << line;
}

TEST_F(DashboardTest, BadQueriesAreRefusedWithAReason) {
    struct Case {
        std::string target;
        int status;
        std::string error;
    };
    // The limits 0 and 201 lie just outside the allowed 1 to 200, one on each side.
    for (const auto& c : std::vector<Case>{
             {"summary?range=year", 400, "range is one of hour, day, week, all"},
             {"nothing", 404, "no such dashboard query"},
             {"latest?before=abc", 400, "before is a sequence number"},
             {"latest?limit=0", 400, "limit is a number from 1 to 200"},
             {"latest?limit=201", 400, "limit is a number from 1 to 200"},
         }) {
        const auto page = GetDashboard(server->Port(), "/dashboard/api/" + c.target);
        EXPECT_EQ(page.status, c.status) << c.target;
        EXPECT_EQ(page.json["error"], c.error) << c.target;
    }
    // Query names are case-sensitive: `summary` exists, `Summary` does not.
    EXPECT_EQ(GetDashboard(server->Port(), "/dashboard/api/Summary").status, 404);
}

TEST_F(DashboardTest, RangesCountByTheBackendsClock) {
    // Events are placed back from the fixture's clock. The hour holds only b's win, the day both
    // of b's events, the week also a's start of two days ago, and `all` the one from 30 days ago.
    // The win is 10 minutes old, so each range has one level won.
    const std::int64_t t = now.load();
    Event("a", "game_start", t - 30 * kDay);
    Event("a", "game_start", t - 2 * kDay);
    Event("b", "game_start", t - 2 * kHour);
    Event("b", "level_1", t - 10 * kMinute);
    struct Case {
        const char* range;
        int events;
        int active;
        int levels;
    };
    for (const auto& c : std::vector<Case>{
             {"hour", 1, 1, 1}, {"day", 2, 1, 1}, {"week", 3, 2, 1}, {"all", 4, 2, 1}}) {
        const auto summary = Api(std::string("summary?range=") + c.range);
        EXPECT_EQ(summary["events"], c.events) << c.range;
        EXPECT_EQ(summary["activeDevices"], c.active) << c.range;
        EXPECT_EQ(summary["levelsWon"], c.levels) << c.range;
        EXPECT_EQ(Api(std::string("events?range=") + c.range)["total"], c.events) << c.range;
        EXPECT_EQ(Api(std::string("latest?range=") + c.range)["events"].size(),
                  static_cast<std::size_t>(c.events))
            << c.range;
    }
    // The hour in one-minute points, the day in half hours, the week in six hours.
    EXPECT_EQ(Api("events?range=hour")["bucketMs"], kMinute);
    EXPECT_EQ(Api("events?range=day")["bucketMs"], 30 * kMinute);
    EXPECT_EQ(Api("events?range=week")["bucketMs"], 6 * kHour);
    // For the whole history only the number of points is checked, here over 30 days of events.
    EXPECT_LE(Api("events?range=all")["buckets"].size(), 61u);
}

TEST_F(DashboardTest, FunnelCountsDevicesPerLevel) {
    const std::int64_t t = now.load();
    for (const char* name : {"first_game_start", "level_1", "level_2", "level_2_rv_A", "level_3"})
        Event("a", name, t);
    Event("a", "level_2", t);  // the same level again counts the device once
    Event("b", "first_game_start", t);
    Event("b", "level_1", t);
    // Only levels 7 and 8 gain from this device: nothing is filled in for levels 1 to 6.
    Event("c", "level_7", t);  // started at level 7 on a device with an earlier save
    // Started but won nothing, so it counts as having reached level 1 only.
    Event("d", "first_game_start", t);
    // Not a number after the prefix, so this device appears at no level.
    Event("e", "level_x", t);
    const auto levels = Levels(Api("funnel?range=all"));
    // Pairs of reached and finished. A first start reaches level 1, and finishing a level reaches
    // the next: level 1 is reached by a, b and d and finished by a and b; level 2 is reached by a
    // and b and finished by a. Levels 4 and 8 are reached through wins at 3 and 7. Levels 5 and 6
    // have no row.
    const std::map<std::int64_t, std::pair<int, int>> expected = {
        {1, {3, 2}}, {2, {2, 1}}, {3, {1, 1}}, {4, {1, 0}}, {7, {1, 1}}, {8, {1, 0}}};
    ASSERT_EQ(levels.size(), expected.size());
    for (const auto& [level, counts] : expected) {
        EXPECT_EQ(levels.at(level).reached, counts.first) << level;
        EXPECT_EQ(levels.at(level).finished, counts.second) << level;
    }
}

TEST_F(DashboardTest, RetentionComesFromLaterDaysAndLoginDayEvents) {
    // Whole-number division drops the time of day and leaves the start of a UTC day: 90,000,000 /
    // 86,400,000 is 1, which gives 86,400,000.
    const std::int64_t day0 = (now.load() / kDay) * kDay;
    // The clock stands at noon of day 8: day 7 of the first cohort has passed, while the cohort of
    // day 7 is in its day 1.
    now = day0 + 8 * kDay + 12 * kHour;
    CloudDev::LoginInfo login;
    login.accountId = "a";
    Db().RecordLogin(login, day0 + kHour);
    Report("a", "{}", day0 + kDay + kHour);       // back on day 1
    Event("a", "login_day_-3", day0 + 5 * kDay);  // its own count says day 3
    Report("b", "{}", day0 + 7 * kDay);           // new a day ago
    Report("c", "{}", day0 + 7 * kDay + kHour);
    Report("c", "{}", day0 + 8 * kDay);  // back on day 1
    const auto retention = Api("retention?range=all");
    ASSERT_EQ(retention["cohorts"].size(), 2u);
    // The newest cohort comes first: b and c, first seen on day 7. Only c came back the day after.
    const auto& late = retention["cohorts"][0];
    EXPECT_EQ(late["devices"], 2);
    EXPECT_EQ(late["day1"], 1);
    EXPECT_TRUE(late["day3"].is_null());
    const auto& early = retention["cohorts"][1];
    EXPECT_EQ(early["devices"], 1);
    EXPECT_EQ(early["day1"], 1);
    EXPECT_EQ(early["day3"], 1);
    // Zero, not null: day 7 has passed and the device was not seen on it. Null is kept for days
    // still to come.
    EXPECT_EQ(early["day7"], 0);
    // Ranges keep the devices first seen within them.
    EXPECT_EQ(Api("retention?range=week")["cohorts"].size(), 1u);
    // The week reaches back to noon of day 1, which leaves out a, first seen on day 0. Nobody was
    // first seen in the last hour.
    EXPECT_EQ(Api("retention?range=hour")["cohorts"].size(), 0u);
}

TEST_F(DashboardTest, AbGroupsComeFromEachDevicesLatestReport) {
    const std::int64_t t = now.load();
    Report("a", R"({"abGroups": [{"name": "rv", "value": "A"}]})", t);
    // Both reports of a carry the same time, so the one stored later must win: a moves from A to B
    // and joins `shop` as well.
    Report("a", R"({"abGroups": [{"name": "rv", "value": "B"}, {"name": "shop", "value": "x"}]})",
           t);
    Report("b", R"({"abGroups": [{"name": "rv", "value": "A"}]})", t);
    // Any text can arrive: none of it may stop the summary.
    for (const char* body : {"not json", R"({"abGroups": "rv"})",
                             R"({"abGroups": [1, "rv", null, {"name": 5, "value": "A"}, {}]})"})
        Report("c", body, t);
    Event("a", "level_1", t);
    Event("b", "level_1", t);
    Event("b", "level_2", t);
    const auto answer = Api("abgroups?range=all");
    // The malformed reports of c add no test and no group, not even the entry whose name is a
    // number.
    ASSERT_EQ(answer["tests"].size(), 2u);
    const auto& rv = answer["tests"][0];
    EXPECT_EQ(rv["name"], "rv");
    ASSERT_EQ(rv["groups"].size(), 2u);
    EXPECT_EQ(rv["groups"][0]["value"], "A");
    EXPECT_EQ(rv["groups"][0]["devices"], 1);
    // After a's move, group A is b alone, which won levels 1 and 2. Group B is a alone, which won
    // level 1 and so only reached level 2.
    EXPECT_EQ(Levels(rv["groups"][0]["funnel"]).at(2).finished, 1);
    EXPECT_EQ(rv["groups"][1]["value"], "B");
    EXPECT_EQ(Levels(rv["groups"][1]["funnel"]).count(2), 1u);  // reached, not finished
    EXPECT_EQ(Levels(rv["groups"][1]["funnel"]).at(2).finished, 0);
    EXPECT_EQ(answer["tests"][1]["name"], "shop");
}

// The kind and placement must be found although the events differ in shape: the shown events have
// no `adType`, and the click and revenue names carry no placement.
TEST_F(DashboardTest, AdsPerPlacementAndKind) {
    const std::int64_t t = now.load();
    const std::string shown = R"({"unit_id": "u1", "placement": "int_nextlevel_show"})";
    Event("a", "vnl_int_shown_int_nextlevel_show", t, shown);
    Event("b", "vnl_int_shown_int_nextlevel_show", t, shown);
    Event("a", "vnl_int_click", t,
          R"({"unitId": "u1", "adType": "interstitial", "placement": "int_nextlevel_show"})");
    const std::string rewarded =
        R"({"unitId": "u2", "adType": "rewarded", "placement": "rv_level_money_show"})";
    Event("a", "vnl_rv_complete_rv_level_money_show", t, rewarded);
    Event("a", "vnl_rv_click_rv_level_money_show", t, rewarded);
    // The revenue arrives as a string and must come out as the number 0.0125, both for its
    // placement and in the summary.
    Event("a", "vnl_rv_revenue", t,
          R"({"unitId": "u2", "placement": "rv_level_money_show", "label": "l",
              "adType": "rewarded", "purchaseType": "ad", "vnlRevenue": "0.0125000000"})");
    // A failed load names no placement, so it gets a row of its own under an empty one.
    Event("a", "vnl_rv_load_fail", t, R"({"adType": "rewarded", "unitId": "u2"})");
    Event("a", "vnl_rv_load_rv_level_money_show", t - 2 * kHour, rewarded);

    const auto ads = Api("ads?range=hour");
    std::map<std::pair<std::string, std::string>, json> rows;
    for (const auto& row : ads["placements"]) rows[{row["kind"], row["placement"]}] = row;
    ASSERT_EQ(rows.size(), 3u);
    const auto& interstitial = rows.at({"interstitial", "int_nextlevel_show"});
    EXPECT_EQ(interstitial["impressions"], 2);
    EXPECT_EQ(interstitial["clicks"], 1);
    const auto& money = rows.at({"rewarded", "rv_level_money_show"});
    EXPECT_EQ(money["completions"], 1);
    EXPECT_EQ(money["clicks"], 1);
    EXPECT_EQ(money["loads"], 0);  // outside the hour
    EXPECT_DOUBLE_EQ(money["revenue"].get<double>(), 0.0125);
    EXPECT_EQ(rows.at({"rewarded", ""})["failures"], 1);
    // Still three rows: the older load belongs to a placement that already has one.
    EXPECT_EQ(Api("ads?range=all")["placements"].size(), 3u);

    const auto summary = Api("summary?range=hour");
    // Only the two shown events count as impressions; the completed rewarded ad does not.
    EXPECT_EQ(summary["adImpressions"], 2);
    EXPECT_DOUBLE_EQ(summary["adRevenue"].get<double>(), 0.0125);
}

TEST_F(DashboardTest, CrashReportsShowOnceTheBackendKeepsThem) {
    EXPECT_EQ(Api("crashes?range=all")["available"], false);
    sqlite3* db = nullptr;
    // A second connection to the running server's database file. The table appears after the first
    // query said it was missing, so the backend must look for it again and not remember that
    // answer.
    ASSERT_EQ(sqlite3_open((dir / "backend.db").c_str(), &db), SQLITE_OK);
    const std::string sql =
        "CREATE TABLE crash_reports(seq INTEGER PRIMARY KEY, account_id TEXT, received_at "
        "INTEGER, summary TEXT); INSERT INTO crash_reports(account_id, received_at, summary) "
        "VALUES('a', " +
        std::to_string(now.load() - 3 * kDay) + ", 'SIGSEGV'), ('b', " +
        std::to_string(now.load() - kHour) + ", '<b>std::bad_alloc</b>');";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    const auto day = Api("crashes?range=day");
    EXPECT_EQ(day["available"], true);
    EXPECT_EQ(day["count"], 1);
    EXPECT_EQ(day["columns"], json({"seq", "account_id", "received_at", "summary"}));
    ASSERT_EQ(day["rows"].size(), 1u);
    // Cells follow the order of `columns`, so index 3 is the summary. The markup comes back
    // unchanged: the API does not escape it.
    EXPECT_EQ(day["rows"][0][3], "<b>std::bad_alloc</b>");
    EXPECT_EQ(Api("crashes?range=all")["count"], 2);
}

TEST_F(DashboardTest, SummariesFollowNewRowsWithoutCountingTwice) {
    const std::int64_t t = now.load();
    Event("a", "game_start", t);
    Event("a", "game_start", t);
    // This query is part of the test: it makes the backend count the first two rows before the
    // resend and the third row arrive.
    EXPECT_EQ(Api("summary?range=all")["events"], 2);
    CloudDev::EventRecord again = Db().Events().front();
    Db().StoreEvents({again}, t);  // a resend of a stored id
    Event("b", "game_start", t);
    EXPECT_EQ(Api("summary?range=all")["events"], 3);
    EXPECT_EQ(Api("summary?range=all")["devicesSeen"], 2);

    // The summary is kept with the data: a restarted backend goes on from where it was.
    server.reset();
    StartServer();
    Event("b", "level_1", t);
    // Three events from before the restart and one after it. Counting the stored rows again on top
    // of the kept summary would give 7.
    EXPECT_EQ(Api("summary?range=all")["events"], 4);
    EXPECT_EQ(Api("events?range=all")["names"][0]["count"], 3);
}

// Loads the page twice to see that the policy's nonce matches the script tag and is new each time,
// then checks the page source and the chart library's file.
TEST_F(DashboardTest, PageRunsOnlyItsOwnScriptAndChartJsIsTheInstalledFile) {
    std::set<std::string> nonces;
    for (int i = 0; i < 2; ++i) {
        const auto page = GetDashboard(server->Port(), "/dashboard");
        ASSERT_EQ(page.status, 200);
        EXPECT_EQ(page.headers.find("Content-Type")->second, "text/html; charset=utf-8");
        // A named string, because the match results point into it: it must live as long as `nonce`
        // is read.
        const std::string policy = page.headers.find("Content-Security-Policy")->second;
        std::smatch nonce;
        ASSERT_TRUE(std::regex_search(policy, nonce, std::regex("'nonce-([A-Za-z0-9+/=]+)'")))
            << policy;
        EXPECT_NE(page.body.find("<script nonce=\"" + nonce[1].str() + "\">"), std::string::npos);
        EXPECT_EQ(page.body.find("{{nonce}}"), std::string::npos);
        nonces.insert(nonce[1]);
        // A stored copy would bring back an old nonce, so the page must not be cached.
        EXPECT_EQ(page.headers.find("Cache-Control")->second, "no-store");
    }
    EXPECT_EQ(nonces.size(), 2u);
    // Client text reaches the page as text only: no markup is ever built from strings.
    for (const char* sink : {"innerHTML", "outerHTML", "insertAdjacentHTML", "document.write"})
        EXPECT_EQ(CloudDev::kDashboardPage.find(sink), std::string_view::npos) << sink;

    const auto chart = GetDashboard(server->Port(), "/dashboard/chart.js");
    // The library may not be installed where the tests run, so both outcomes are covered: the file
    // at its full size, or a 404 that names the script to run.
    if (std::filesystem::exists(CloudDev::kChartJsPath)) {
        EXPECT_EQ(chart.status, 200);
        EXPECT_EQ(chart.body.size(), std::filesystem::file_size(CloudDev::kChartJsPath));
        EXPECT_NE(chart.body.find("Chart.js"), std::string::npos);
    } else {
        EXPECT_EQ(chart.status, 404);
        EXPECT_NE(chart.body.find("scripts/install-deps"), std::string::npos);
    }
}

}  // namespace
