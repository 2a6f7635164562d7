#pragma once
/// The analytics behind the dashboard: what players do, read from the backend's database.
///
/// Raw events are too many to aggregate on every request (a million rows take a quarter of a
/// second to group), so the dashboard keeps summary tables of its own in the same database,
/// all named "dash_…": counts per event name and minute and per hour, one row per (device,
/// event name), the days each device was seen, each device's A/B groups and the ad events per
/// placement. `Summarize()` folds in the rows stored since its last run, in bounded
/// transactions so the backend's writes never wait long; every query runs it first. The
/// summary tables are derived data: dropping them makes the next run rebuild them.
///
/// A "device" is a cloud account (the backend binds each device to one). Times are the
/// backend's own clock (`received_at`): a device clock can be wrong, and a simulated run's
/// clock runs fast.
///
/// Thread-safe. Queries read through a pool of read-only connections; summarizing holds one
/// writing connection and a lock of its own. Failures throw StoreError.

#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace CloudDev {

enum class Range { Hour, Day, Week, All };

/// "hour", "day", "week", "all".
std::optional<Range> ParseRange(std::string_view name);
std::string_view RangeName(Range range);

class DashboardQueries {
public:
    /// Opens `databasePath` (whose tables the Store has created) and the summary tables.
    explicit DashboardQueries(const std::string& databasePath);
    ~DashboardQueries();
    DashboardQueries(const DashboardQueries&) = delete;
    DashboardQueries& operator=(const DashboardQueries&) = delete;

    /// Folds the rows stored since the last run into the summary tables; returns how many
    /// events it folded. `stop` ends it between two batches.
    std::int64_t Summarize(const std::atomic<bool>* stop = nullptr);

    // Each answer is a JSON object for the page; `now` is in milliseconds since 1970 UTC.

    /// Totals: events, devices seen, active and new devices, levels won, ad impressions.
    nlohmann::json Summary(Range range, std::int64_t now);
    /// Events per name over time: the buckets, the top names' counts per bucket, every name's
    /// count.
    nlohmann::json Timeline(Range range, std::int64_t now);
    /// The latest events, newest first, `limit` at a time; `before` is the sequence number the
    /// previous page ended at; `name` keeps one event name.
    nlohmann::json Latest(Range range, std::int64_t now, const std::string& name,
                          std::optional<std::int64_t> before, int limit);
    /// Per level: devices that reached it and that finished it, and the first-level milestones.
    nlohmann::json Funnel(Range range, std::int64_t now);
    /// Devices by first-seen day and how many came back on day 1, 3 and 7.
    nlohmann::json Retention(Range range, std::int64_t now);
    /// Devices per A/B group and each group's funnel.
    nlohmann::json AbGroups(Range range, std::int64_t now);
    /// Ad events per kind and placement: impressions, clicks, completions, revenue.
    nlohmann::json Ads(Range range, std::int64_t now);
    /// Crash reports waiting, from the "crash_reports" table once the backend keeps one.
    nlohmann::json Crashes(Range range, std::int64_t now);

private:
    class Reader;
    friend class Reader;

    sqlite3* Acquire();
    void Release(sqlite3* db);
    /// A test's group of each of its devices (by account id).
    using GroupOf = std::unordered_map<std::string, std::size_t>;
    /// The level funnel of each of `groups` groups; everyone is group 0 when `groupOf` is null.
    std::vector<nlohmann::json> LevelFunnels(sqlite3* db, std::int64_t from, const GroupOf* groupOf,
                                             std::size_t groups);

    std::string path_;
    std::mutex summarizeMutex_;
    sqlite3* writer_ = nullptr;
    std::mutex poolMutex_;
    std::vector<sqlite3*> readers_;
};

}  // namespace CloudDev
