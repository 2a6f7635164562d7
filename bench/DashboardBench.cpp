// The dashboard of bvb-cloud-dev over a million events: each endpoint answered over HTTP by an
// in-process backend (goal: 50 ms each), and the one-time summary of a database it has not seen.
//
// The data is a month of a plausible game: devices arriving over 30 days, coming back on
// later days less and less often, each session playing on from the device's level (rounds,
// "level_N", "login_day_-k", interstitials and rewarded videos with revenue), in two A/B groups.
// Rows are stored in time order, as uploads arrive.

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sqlite3.h>

#include <unistd.h>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "clouddev/Dashboard.h"
#include "clouddev/Server.h"
#include "clouddev/Store.h"

namespace {

constexpr std::int64_t kEvents = 1'000'000;
// Fill also sizes its login flags by this, so device numbers must stay below it.
constexpr int kDevices = 20000;  // at most: generation stops at a million events
constexpr std::int64_t kDayMs = 86'400'000;
// 2027-01-01 00:00 UTC: the month of data ends here.
constexpr std::int64_t kEnd = 1'798'761'600'000;
// 1,798,761,600,000 - 30 * 86,400,000 = 1,796,169,600,000, which is 2026-12-02 00:00 UTC.
constexpr std::int64_t kStart = kEnd - 30 * kDayMs;

// One event before insertion. The time is in Unix milliseconds and the parameters are a complete
// JSON object.
struct Row {
    std::int64_t at;
    int device;
    std::string name;
    std::string parameters;
};

// The start of one visit; a device gets at most one for each day counted from its first
// appearance.
struct Session {
    std::int64_t at;
    int device;
};

// Device 0 becomes acc-100000 and device 19999 becomes acc-119999, so all ids have the same
// length.
std::string Account(int device) {
    return "acc-" + std::to_string(100000 + device);
}

/// The month of events, in time order, and the sessions (for logins and user-info reports).
void Generate(std::vector<Row>& rows, std::vector<Session>& sessions) {
    // The fixed seed gives the same data on each run with the same standard library. Adding,
    // removing or reordering a draw changes everything generated after it.
    std::mt19937_64 random(7);
    const auto chance = [&random](double p) {
        return std::uniform_real_distribution<double>(0, 1)(random) < p;
    };
    const auto between = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    // These members carry no braces, so that add can append an event's own members before closing
    // the object.
    const std::string common =
        R"("deviceModel":"Pixel 7","deviceName":"phone","deviceType":"Handheld",)"
        R"("devicePlatform":"Android","bundleId":"com.quennet.marrowby","appVersion":"1.0.0")";
    // The row count is checked only between devices, so the last device may go past the limit; the
    // resize after sorting cuts the excess.
    for (int device = 0; device < kDevices && static_cast<std::int64_t>(rows.size()) < kEvents;
         ++device) {
        const std::int64_t first =
            kStart + std::uniform_int_distribution<std::int64_t>(0, 30 * kDayMs - 1)(random);
        int level = 1;
        // Days are 24-hour steps from the device's first appearance, not calendar days.
        for (int day = 0; first + day * kDayMs < kEnd; ++day) {
            // Day 0 is always played. Later days are drawn independently: 0.45 for day 1, 0.3 for
            // days 2 and 3, 0.2 for days 4 to 7, then 0.08.
            if (day > 0 && !chance(day == 1 ? 0.45 : day <= 3 ? 0.3 : day <= 7 ? 0.2 : 0.08))
                continue;
            std::int64_t t = first + day * kDayMs + between(0, 3600) * 1000;
            // The offset of up to an hour can push the start past the end of the data. Any later
            // day would start later still, so the device is finished.
            if (t >= kEnd) break;
            sessions.push_back({t, device});
            // Stamps the event with the current time, then moves that time on by 1 to 6 seconds,
            // so events of one session have strictly increasing times. Without extra parameters
            // the object holds just the common members.
            const auto add = [&](std::string name, std::string parameters = {}) {
                rows.push_back({t, device, std::move(name),
                                "{" + common + (parameters.empty() ? "" : "," + parameters) + "}"});
                t += between(1, 6) * 1000;
            };
            add("app_start");
            // The day is negated: day 0 gives login_day_0 and day 3 gives login_day_-3.
            add("login_day_" + std::to_string(-day));
            if (day == 0) add("first_game_start");
            for (int played = between(1, 7); played > 0; --played) {
                add("game_start");
                for (int round = between(3, 12); round > 0; --round) {
                    add("round_start");
                    add("round_end");
                }
                // Leaves the loop over levels, which ends the session. No level or game_end event
                // is added and the level does not advance, so the next session resumes on the same
                // one.
                if (chance(0.03)) break;  // leaves in the middle of a level
                add("level_" + std::to_string(level));
                // Odd devices are in group B and even ones in A. Fill derives the group in its
                // user-info reports by the same rule, so change both together.
                add("level_" + std::to_string(level) + "_rv_" + (device % 2 ? "B" : "A"));
                if (level == 1) add("first_level_success");
                add("game_end");
                if (level == 1) add("first_level_finish");
                // Must follow both checks for level 1, so that first_level_success and
                // first_level_finish belong to the same game.
                ++level;
                // Half of the completed levels show an interstitial and 4 percent of those are
                // clicked, about 2 percent of completed levels.
                if (chance(0.5)) {
                    add("vnl_int_shown_int_nextlevel_show",
                        R"("unit_id":"a1b2c3d4e5f60718","placement":"int_nextlevel_show")");
                    if (chance(0.04))
                        add("vnl_int_click",
                            R"("unitId":"a1b2c3d4e5f60718","adType":"interstitial",)"
                            R"("placement":"int_nextlevel_show")");
                }
                // Drawn independently of the interstitial, so one level can have both. The
                // placements split 60 to 40, or about 18 and 12 percent of completed levels.
                if (chance(0.3)) {
                    const std::string placement =
                        chance(0.6) ? "rv_level_money_show" : "rv_round_lucky_show";
                    const std::string ad = R"("unitId":"0718a1b2c3d4e5f6","adType":"rewarded",)"
                                           R"("placement":")" +
                                           placement + "\"";
                    add("vnl_rv_complete_" + placement, ad);
                    add("vnl_rv_revenue", R"("unitId":"0718a1b2c3d4e5f6","placement":")" +
                                              placement +
                                              R"(","label":"l","adType":"rewarded",)"
                                              R"("purchaseType":"ad","vnlRevenue":"0.0123400000")");
                }
            }
        }
    }
    // Devices were generated one after another, so their rows must be merged by time. The stable
    // sort keeps generation order for equal times, which keeps the row ids repeatable.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.at < b.at; });
    // Cutting after the sort drops the latest events across all devices, not the tail of the last
    // device.
    if (static_cast<std::int64_t>(rows.size()) > kEvents) rows.resize(kEvents);
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const Session& a, const Session& b) { return a.at < b.at; });
}

/// Steps an insert and makes it ready for the next row.
void Step(sqlite3* db, sqlite3_stmt* statement) {
    if (sqlite3_step(statement) != SQLITE_DONE)
        throw std::runtime_error(std::string("insert failed: ") + sqlite3_errmsg(db));
    // A reset keeps the bound values, so callers must bind again each parameter that differs in
    // the next row.
    sqlite3_reset(statement);
}

void Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The message is copied before SQLite's buffer is freed, since the exception outlives that
        // buffer.
        const std::string message = error ? error : "?";
        sqlite3_free(error);
        throw std::runtime_error(message);
    }
}

/// Fills a database the Store has created, in one transaction (the Store's own path would
/// commit per upload and take minutes for a million rows).
void Fill(const std::string& path) {
    { CloudDev::Store create(path); }
    std::vector<Row> rows;
    std::vector<Session> sessions;
    Generate(rows, sessions);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // Spares waiting for the disk to sync. It has to come before BEGIN, because SQLite does not
    // allow this setting to change inside a transaction.
    Exec(db, "PRAGMA synchronous=OFF");
    Exec(db, "BEGIN");
    sqlite3_stmt* insert = nullptr;
    // The fifth parameter is bound once and fills the event, local and received times alike.
    sqlite3_prepare_v2(db,
                       "INSERT INTO events(id, app_id, account_id, event_name, parameters_json, "
                       "event_time, local_time, received_at) VALUES(?1, '7300000000000000001', "
                       "?2, ?3, ?4, ?5, ?5, ?5)",
                       -1, &insert, nullptr);
    std::int64_t id = 0;
    for (const auto& row : rows) {
        // The number always has 12 digits, the length of a UUID's last group: the first row ends
        // in 100000000001 and the millionth in 100001000000.
        const std::string key = "00000000-0000-4000-8000-" + std::to_string(100000000000 + ++id);
        const std::string account = Account(row.device);
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text, so the binding does not
        // depend on the lifetime of these strings.
        sqlite3_bind_text(insert, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, account.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, row.name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, row.parameters.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 5, row.at);
        Step(db, insert);
    }
    sqlite3_finalize(insert);
    std::vector<bool> loggedIn(kDevices, false);
    sqlite3_stmt* login = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO accounts(id, created_at) VALUES(?1, ?2); ", -1,
                       &login, nullptr);
    sqlite3_stmt* firstLogin = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO logins(account_id, app_id, is_organic, media_source, "
                       "app_version, received_at) VALUES(?1, '7300000000000000001', 1, '', "
                       "'1.0.0', ?2)",
                       -1, &firstLogin, nullptr);
    sqlite3_stmt* report = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO user_info_reports(account_id, app_id, level, "
                       "online_time_increased, body, received_at) VALUES(?1, "
                       "'7300000000000000001', 1, 15000, ?3, ?2)",
                       -1, &report, nullptr);
    for (const auto& session : sessions) {
        const std::string account = Account(session.device);
        // Sessions come in time order, so the first one met for a device is its earliest, and its
        // time becomes the account's creation and login time.
        if (!loggedIn[session.device]) {
            loggedIn[session.device] = true;
            // Both statements take the account as parameter 1 and the time as parameter 2, so one
            // loop serves them. The account row goes in before the login that names it.
            for (sqlite3_stmt* statement : {login, firstLogin}) {
                sqlite3_bind_text(statement, 1, account.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(statement, 2, session.at);
                Step(db, statement);
            }
        }
        const std::string body =
            R"({"appId":"7300000000000000001","accountId":")" + account +
            R"(","isOrganic":true,"assets":[{"code":"3001","value":120}],"abGroups":[)"
            R"({"name":"rv","value":")" +
            (session.device % 2 ? "B" : "A") + R"(","abGroupConfigTime":3,"time":1}],"level":1})";
        sqlite3_bind_text(report, 1, account.c_str(), -1, SQLITE_TRANSIENT);
        // Places the report 15 seconds after the session starts.
        sqlite3_bind_int64(report, 2, session.at + 15000);
        sqlite3_bind_text(report, 3, body.c_str(), -1, SQLITE_TRANSIENT);
        Step(db, report);
    }
    // Statements must be finalized before the close, since sqlite3_close refuses a connection that
    // still has some open.
    for (sqlite3_stmt* statement : {login, firstLogin, report}) sqlite3_finalize(statement);
    Exec(db, "COMMIT");
    sqlite3_close(db);
}

/// One generated database for the whole run, in a temporary folder removed at exit; with
/// BVB_DASHBOARD_BENCH_DB set, at that path and kept (made when missing), to open the
/// dashboard on it afterwards.
struct Fixture {
    // Stays empty when the database is to be kept, which tells the destructor to delete nothing.
    std::filesystem::path dir;
    std::string database;
    std::unique_ptr<CloudDev::Server> server;
    double summarizeMs = 0;

    Fixture() {
        // A variable that is set but empty counts as not set.
        if (const char* kept = std::getenv("BVB_DASHBOARD_BENCH_DB"); kept && *kept) {
            database = kept;
            // An existing file is used as it stands, with whatever earlier runs left in it.
            if (!std::filesystem::exists(database)) Fill(database);
        } else {
            // The process id keeps simultaneous runs out of each other's folder.
            dir = std::filesystem::temp_directory_path() /
                  ("bvb-dashboard-bench-" + std::to_string(::getpid()));
            std::filesystem::create_directories(dir);
            database = (dir / "cloud.db").string();
            Fill(database);
        }
        // The first summary of a database the dashboard has not seen, timed once.
        const auto started = std::chrono::steady_clock::now();
        { CloudDev::DashboardQueries(database).Summarize(); }
        // The time covers opening the queries object, summarizing and destroying it, as the
        // temporary ends with its block.
        summarizeMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
                .count();
        CloudDev::ServerSettings settings;
        settings.databasePath = database;
        settings.appKey = "bench-app-key";
        settings.keyPrefix = "BENCHX";
        // The clock stands still at the end of the data, so the server's present does not depend
        // on when the benchmark runs.
        settings.clock = [] { return kEnd; };
        server = std::make_unique<CloudDev::Server>(settings);
        if (!server->Start()) throw std::runtime_error("the backend did not start");
    }
    ~Fixture() {
        // The server goes first, so that it no longer uses the database when the folder is
        // removed. The error code keeps a failed removal from throwing out of the destructor.
        server.reset();
        std::error_code ignored;
        if (!dir.empty()) std::filesystem::remove_all(dir, ignored);
    }
};

Fixture& Data() {
    // Built on the first call and destroyed at exit. If the constructor throws, the next call
    // tries again.
    static Fixture fixture;
    return fixture;
}

void BM_DashboardEndpoint(benchmark::State& state, const char* target) {
    // Fetched before the timed loop, so generating the data is not charged to the endpoint that
    // happens to run first.
    Fixture& data = Data();
    httplib::Client client("127.0.0.1", data.server->Port());
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto answer = client.Get(std::string("/dashboard/api/") + target);
        // The result is empty when the request itself fails, so it must be tested before its
        // status is read.
        if (!answer || answer->status != 200) {
            state.SkipWithError("the endpoint failed");
            // SkipWithError only marks the run as failed; leaving the loop is up to the code.
            break;
        }
        bytes = answer->body.size();
    }
    state.counters["answer_bytes"] = static_cast<double>(bytes);
}

// Registers one target under its own name, such as BM_DashboardEndpoint/summary_day, timed for at
// least half a second.
#define DASHBOARD_ENDPOINT(name, target)                  \
    BENCHMARK_CAPTURE(BM_DashboardEndpoint, name, target) \
        ->Unit(benchmark::kMillisecond)                   \
        ->MinTime(0.5)

DASHBOARD_ENDPOINT(summary_day, "summary?range=day");
DASHBOARD_ENDPOINT(summary_all, "summary?range=all");
DASHBOARD_ENDPOINT(events_day, "events?range=day");
DASHBOARD_ENDPOINT(events_week, "events?range=week");
DASHBOARD_ENDPOINT(events_all, "events?range=all");
DASHBOARD_ENDPOINT(latest_all, "latest?range=all&limit=25");
DASHBOARD_ENDPOINT(latest_hour, "latest?range=hour&limit=25");
DASHBOARD_ENDPOINT(latest_name_deep_page, "latest?range=all&name=level_3&before=500000");
// Generate produces no event of this name, so this covers a filter that matches nothing in
// generated data.
DASHBOARD_ENDPOINT(latest_unknown_name, "latest?range=all&name=no_such_event");
DASHBOARD_ENDPOINT(funnel_all, "funnel?range=all");
DASHBOARD_ENDPOINT(funnel_day, "funnel?range=day");
DASHBOARD_ENDPOINT(retention_all, "retention?range=all");
DASHBOARD_ENDPOINT(abgroups_all, "abgroups?range=all");
DASHBOARD_ENDPOINT(ads_all, "ads?range=all");
DASHBOARD_ENDPOINT(crashes_all, "crashes?range=all");

/// Reported once: the one-time summary of the million events, done while the fixture is made.
void BM_DashboardFirstSummary(benchmark::State& state) {
    const double ms = Data().summarizeMs;
    // The loop body is a placeholder. The result to read is the summary_ms counter, not the
    // benchmark's own time.
    for (auto _ : state) benchmark::DoNotOptimize(ms);
    state.counters["summary_ms"] = ms;
}
// One iteration is enough, since the value was measured when the fixture was built.
BENCHMARK(BM_DashboardFirstSummary)->Iterations(1);

}  // namespace
