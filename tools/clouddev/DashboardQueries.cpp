/*
 * Folds the backend's raw tables into a set of "dash_" summary tables and answers the dashboard's
 * questions from them as JSON. The constructor prepares the summary tables, Summarize() then fills
 * them through the single writer connection, under a mutex, and continues each source after the
 * position kept in dash_progress. The reports run on read-only connections borrowed from a small
 * pool, so they can work at the same time. New rows show up in the summed figures only once
 * Summarize() has folded them, while the last event's time and the pages of Latest() come straight
 * from the events table.
 */
#include "clouddev/DashboardQueries.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "clouddev/Store.h"

namespace CloudDev {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

constexpr std::int64_t kMinuteMs = 60'000;
constexpr std::int64_t kHourMs = 3'600'000;
constexpr std::int64_t kDayMs = 86'400'000;
/// Rows folded per transaction: small enough that the backend's writes never wait long.
constexpr std::int64_t kBatch = 20'000;
/// Chart points per timeline at most: the last hour by minutes, anything longer in fewer
/// points, so a month is read by days.
constexpr std::int64_t kMaxBuckets = 60;
// Compared with the difference between the last and first bucket numbers, so a chart can have one
// point more. A week has 56 steps of 3 hours, too many, and 28 of 6 hours, so it is drawn with 29
// points.
constexpr std::int64_t kMaxLongBuckets = 48;
/// Names drawn in the timeline; the rest are summed as "other".
constexpr std::size_t kTopNames = 8;
/// Raw events counted for a timeline of second buckets at most.
constexpr std::int64_t kMaxRawEvents = 200'000;
// Retention() leaves out devices first seen more than this many UTC days before today, even for
// the whole range.
constexpr int kCohortDays = 60;
// Limits the name and value pairs of all A/B tests together. The pairs with the most devices are
// kept, so a test with small groups may lose some of them.
constexpr std::size_t kMaxGroups = 24;
// Limits the idle connections kept for reuse, not those open at once: Acquire() opens another
// whenever the pool is empty.
constexpr std::size_t kMaxReaders = 8;
/// An event name that is a won level: "level_" and digits only (not an A/B copy such as
/// "level_3_rv_A").
constexpr const char* kIsLevel =
    "event_name >= 'level_' AND event_name < 'level`' AND length(event_name) BETWEEN 7 AND 21 "
    "AND substr(event_name, 7) NOT GLOB '*[^0-9]*'";

/// Bumped when the summary tables change shape: older ones are dropped and rebuilt.
constexpr std::int64_t kSummaryVersion = 2;

// Counts per name and per ad come in three grains (minutes, hours, days: `t` counts those
// units since 1970), so every range reads the fewest rows that answer it.
constexpr const char* kSummarySchema = R"sql(
CREATE TABLE IF NOT EXISTS dash_progress(
  source TEXT PRIMARY KEY,
  last_seq INTEGER NOT NULL) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS dash_minutes(
  t INTEGER NOT NULL, event_name TEXT NOT NULL, n INTEGER NOT NULL,
  PRIMARY KEY(t, event_name)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS dash_hours(
  t INTEGER NOT NULL, event_name TEXT NOT NULL, n INTEGER NOT NULL,
  PRIMARY KEY(t, event_name)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS dash_days(
  t INTEGER NOT NULL, event_name TEXT NOT NULL, n INTEGER NOT NULL,
  PRIMARY KEY(t, event_name)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS dash_ad_minutes(
  t INTEGER NOT NULL, kind TEXT NOT NULL, placement TEXT NOT NULL, action TEXT NOT NULL,
  n INTEGER NOT NULL, revenue REAL NOT NULL,
  PRIMARY KEY(t, kind, placement, action)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS dash_ad_hours(
  t INTEGER NOT NULL, kind TEXT NOT NULL, placement TEXT NOT NULL, action TEXT NOT NULL,
  n INTEGER NOT NULL, revenue REAL NOT NULL,
  PRIMARY KEY(t, kind, placement, action)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS dash_ad_days(
  t INTEGER NOT NULL, kind TEXT NOT NULL, placement TEXT NOT NULL, action TEXT NOT NULL,
  n INTEGER NOT NULL, revenue REAL NOT NULL,
  PRIMARY KEY(t, kind, placement, action)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS dash_device_events(
  account_id TEXT NOT NULL,
  event_name TEXT NOT NULL,
  first_at INTEGER NOT NULL,
  last_at INTEGER NOT NULL,
  n INTEGER NOT NULL,
  PRIMARY KEY(account_id, event_name)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS dash_device_events_name
  ON dash_device_events(event_name, last_at, account_id);
CREATE TABLE IF NOT EXISTS dash_device_levels(
  level INTEGER NOT NULL,
  account_id TEXT NOT NULL,
  last_at INTEGER NOT NULL,
  PRIMARY KEY(level, account_id)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS dash_devices(
  account_id TEXT PRIMARY KEY,
  first_at INTEGER NOT NULL,
  last_at INTEGER NOT NULL) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS dash_devices_first ON dash_devices(first_at);
CREATE INDEX IF NOT EXISTS dash_devices_last ON dash_devices(last_at);
CREATE TABLE IF NOT EXISTS dash_device_days(
  account_id TEXT NOT NULL,
  day INTEGER NOT NULL,
  PRIMARY KEY(account_id, day)) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS dash_device_groups(
  account_id TEXT NOT NULL,
  name TEXT NOT NULL,
  value TEXT NOT NULL,
  report_seq INTEGER NOT NULL,
  PRIMARY KEY(account_id, name)) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS dash_device_groups_group ON dash_device_groups(name, value, account_id);
)sql";

// Dropped together when the stored version is not kSummaryVersion; dash_progress goes too, so the
// next Summarize() folds everything from the beginning. A table added to the schema needs its name
// here as well: the schema creates only what is absent, so a table that was not dropped would keep
// its old shape.
constexpr std::array<const char*, 15> kSummaryTables = {
    "dash_progress", "dash_minutes", "dash_hours", "dash_days", "dash_ad_minutes", "dash_ad_hours",
    "dash_ad_days", "dash_device_events", "dash_device_levels", "dash_devices", "dash_device_days",
    "dash_device_groups",
    // Tables of earlier versions.
    "dash_ads", "dash_levels", "dash_groups"};

/// A prepared statement with its values bound at construction, read row by row. Values never
/// reach the SQL text.
class Query {
public:
    // Binds the values in argument order: the fold over the comma operator runs left to right, so
    // the first value becomes ?1 and the second ?2. A parameter the SQL uses twice is still passed
    // once.
    template <class... Values>
    Query(sqlite3* db, const char* sql, const Values&... values) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw StoreError(std::string("SQL prepare failed: ") + sqlite3_errmsg(db));
        // SQLite counts parameters from 1, so the index is raised before each bind.
        int index = 0;
        (Put(++index, values), ...);
    }
    // Also ends the read of a statement that was left before its last row, as when a page is cut
    // at its limit.
    ~Query() { sqlite3_finalize(stmt_); }
    // A copy would finalize the same statement a second time.
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    /// True while there is a row to read.
    bool Next() {
        // Anything but a row or the end throws, including a lock that outlasted the connection's
        // busy timeout.
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw StoreError(std::string("SQL step failed: ") + sqlite3_errmsg(db_));
    }
    // For statements run for their effect; rows, if there are any, are passed over.
    void Run() {
        while (Next()) {
        }
    }
    // NULL reads as 0. Summarize() relies on this for MAX over an empty table; where the
    // difference matters, ask Null() first.
    std::int64_t Int(int column) { return sqlite3_column_int64(stmt_, column); }
    double Real(int column) { return sqlite3_column_double(stmt_, column); }
    // Ask before reading the column as another type, since SQLite leaves the type undefined after
    // a conversion.
    bool Null(int column) { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
    std::string Text(int column) {
        // The text is fetched before its length: the first call may convert the value to UTF-8,
        // and the length must be that of the converted form. Passing the length keeps zero bytes
        // inside the text.
        const auto* text = sqlite3_column_text(stmt_, column);
        if (!text) return {};
        return {reinterpret_cast<const char*>(text),
                static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
    }
    /// Valid until the next row.
    std::string_view View(int column) {
        // The view points into SQLite's own buffer, so reading the same column as another type can
        // end it early too. Callers that keep the text copy it, as Timeline() does for a name it
        // meets first.
        const auto* text = sqlite3_column_text(stmt_, column);
        if (!text) return {};
        return {reinterpret_cast<const char*>(text),
                static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
    }
    int Columns() { return sqlite3_column_count(stmt_); }
    std::string ColumnName(int column) {
        const char* name = sqlite3_column_name(stmt_, column);
        // SQLite gives null here when memory runs out, and a std::string must not be built from
        // null.
        return name ? name : "";
    }
    /// The column as JSON: numbers stay numbers, blobs are described, text is text.
    json Value(int column) {
        // The type is asked first and decides which read follows. A blob of 12 bytes becomes the
        // text "12 bytes", which keeps binary data, which need not be UTF-8, out of the JSON.
        switch (sqlite3_column_type(stmt_, column)) {
            case SQLITE_INTEGER:
                return Int(column);
            case SQLITE_FLOAT:
                return Real(column);
            case SQLITE_NULL:
                return nullptr;
            case SQLITE_BLOB:
                return std::to_string(sqlite3_column_bytes(stmt_, column)) + " bytes";
            default:
                return Text(column);
        }
    }

private:
    // Passing more values than the SQL has parameters fails here. Passing too few goes unnoticed:
    // SQLite treats an unbound parameter as NULL.
    void Check(int rc) {
        if (rc != SQLITE_OK)
            throw StoreError(std::string("SQL bind failed: ") + sqlite3_errmsg(db_));
    }
    void Put(int index, std::int64_t value) { Check(sqlite3_bind_int64(stmt_, index, value)); }
    // Without this overload an int would be ambiguous between the 64-bit and the double one.
    void Put(int index, int value) { Put(index, std::int64_t{value}); }
    void Put(int index, double value) { Check(sqlite3_bind_double(stmt_, index, value)); }
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the text may be a temporary that is gone
    // before the first step. The length is passed, so the view needs no terminating zero.
    void Put(int index, std::string_view text) {
        Check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT));
    }
    void Put(int index, const std::string& text) { Put(index, std::string_view(text)); }
    // Settles the call for string literals, which could otherwise turn into a view or a
    // std::string equally well.
    void Put(int index, const char* text) { Put(index, std::string_view(text)); }
    /// Null when absent.
    void Put(int index, const std::string* text) {
        // Latest() passes its optional name this way, and its SQL tests the parameter with IS
        // NULL.
        if (text)
            Put(index, std::string_view(*text));
        else
            Check(sqlite3_bind_null(stmt_, index));
    }

    // Borrowed, and used only for error texts; the connection must outlive the statement.
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Runs all statements in the text one after another, which the schema with its many tables needs.
// Nothing can be bound here, so pass only SQL built from constants.
void Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // Copied first, because the next line frees SQLite's buffer.
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw StoreError("SQL failed: " + message);
    }
}

/// Rolls back unless committed.
class Batch {
public:
    // IMMEDIATE takes the write lock at once. Any wait for another writer happens here, under the
    // busy timeout, and not at the first write, when rows may already have been read.
    explicit Batch(sqlite3* db) : db_(db) { Exec(db_, "BEGIN IMMEDIATE"); }
    ~Batch() {
        // Calls SQLite directly because Exec() throws, and an exception leaving a destructor would
        // end the program.
        if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void Commit() {
        Exec(db_, "COMMIT");
        // Set only after COMMIT has succeeded, so a failed commit is still rolled back.
        done_ = true;
    }

private:
    sqlite3* db_;
    bool done_ = false;
};

// The caller owns the connection and must close it. Neither set of flags used here includes
// SQLITE_OPEN_CREATE, so a missing file is an error and not a new, empty database.
sqlite3* Open(const std::string& path, int flags) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails. It carries the error text
        // and must be closed all the same; null means that not even the connection could be
        // allocated.
        std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw StoreError("Cannot open the database " + path + ": " + message);
    }
    // Waits up to five seconds for another connection's lock before a call fails as busy. The
    // setting belongs to the connection, so each one opened gets it.
    sqlite3_busy_timeout(db, 5000);
    return db;
}

// Rounds down, where plain division rounds towards zero: by days, -1 ms gives 0 with remainder -1
// and so day -1. An exact multiple such as -86'400'000 has no remainder and stays at -1. The unit
// must be positive.
std::int64_t FloorDiv(std::int64_t value, std::int64_t unit) {
    const std::int64_t q = value / unit;
    return (value % unit != 0 && value < 0) ? q - 1 : q;
}

// The inclusive start of a range, counted back from now and not from midnight: a day is the last
// 24 hours.
std::int64_t From(Range range, std::int64_t now) {
    switch (range) {
        case Range::Hour:
            return now - kHourMs;
        case Range::Day:
            return now - kDayMs;
        case Range::Week:
            return now - 7 * kDayMs;
        case Range::All:
            break;
    }
    // Before any real timestamp, yet far enough from the type's limit that rounding down or
    // subtracting a little cannot overflow.
    return std::numeric_limits<std::int64_t>::min() / 2;
}

/// "YYYY-MM-DD" of a UTC day number.
std::string DayText(std::int64_t day) {
    // Day 1 is 86'400 seconds, which prints as "1970-01-02".
    const std::time_t seconds = static_cast<std::time_t>(day * 86'400);
    std::tm tm{};
    // Fills the caller's own struct, so several threads can format dates at once; gmtime() would
    // share one between them.
    gmtime_r(&seconds, &tm);
    char text[16];
    std::strftime(text, sizeof(text), "%Y-%m-%d", &tm);
    return text;
}

/// One "vnl_…" ad event, read from its name and parameters.
struct AdEvent {
    std::string kind;
    std::string action;
    std::string placement;
    // Stays 0 unless the action is "revenue" and an amount could be read.
    double revenue = 0;
};

// Splits the name after "vnl_" into a token, an action and a rest that stands in for the
// placement. Without parameters, "vnl_rv_load_fail_shop" gives "rewarded", "load_fail" and "shop";
// the parameters "adType" and "placement" win over what the name says. The name must start with
// "vnl_", which the select in Summarize() ensures; one under four characters would make substr()
// throw.
AdEvent ParseAdEvent(std::string_view name, const std::string& parametersJson) {
    AdEvent ad;
    // Parsing without exceptions turns bad text into a value that is no object, so each lookup
    // below comes back empty and one bad event cannot fail its batch. The ordered type keeps the
    // client's order, which the revenue fallback depends on.
    const ordered_json parameters = ordered_json::parse(parametersJson, nullptr, false);
    const auto text = [&](const char* key) -> std::string {
        if (!parameters.is_object()) return {};
        const auto it = parameters.find(key);
        return it != parameters.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    std::string_view rest = name.substr(4);  // after "vnl_"
    const std::size_t cut = rest.find('_');
    const std::string_view token = rest.substr(0, cut);
    // A name that ends with its token, such as "vnl_purchase", leaves no rest.
    rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
    if (token == "rv")
        ad.kind = "rewarded";
    else if (token == "int")
        ad.kind = "interstitial";
    else if (token == "banner")
        ad.kind = "banner";
    if (token == "purchase") {
        // A purchase has no action in its name, so all that follows stays as the placement:
        // "vnl_purchase_gold" gives "gold".
        ad.action = "revenue";
    } else {
        // Longest first: "load_fail" before "load".
        static constexpr std::array<std::string_view, 8> kActions = {
            "load_fail", "show_fail", "complete", "revenue", "shown", "click", "close", "load"};
        // An action must end the name or be followed by an underscore, so "loader" does not count
        // as "load".
        for (const auto action : kActions)
            if (rest.substr(0, action.size()) == action &&
                (rest.size() == action.size() || rest[action.size()] == '_')) {
                ad.action = std::string(action);
                rest = rest.size() == action.size() ? std::string_view()
                                                    : rest.substr(action.size() + 1);
                break;
            }
        if (ad.action.empty()) {
            ad.action = "other";
            // After an unknown action the remaining words are dropped, so that they are not taken
            // for a placement.
            rest = {};
        }
    }
    const std::string adType = text("adType");
    if (!adType.empty()) ad.kind = adType;
    // A token without a kind of its own becomes the kind: "vnl_purchase" without an "adType" is
    // listed under "purchase".
    if (ad.kind.empty()) ad.kind = token.empty() ? "unknown" : std::string(token);
    ad.placement = text("placement");
    if (ad.placement.empty()) ad.placement = std::string(rest);
    if (ad.action == "revenue" && parameters.is_object() && !parameters.empty()) {
        // The revenue parameter's name is a setting of the client; it comes last.
        std::string value = text("vnlRevenue");
        if (value.empty() && parameters.back().is_string())
            value = parameters.back().get<std::string>();
        char* end = nullptr;
        const double revenue = std::strtod(value.c_str(), &end);
        // The whole text must be a number: "1.5 USD" stops the conversion early and leaves the
        // revenue at 0. The two comparisons also turn away NaN and infinity, which would spoil
        // every sum they were added to.
        if (!value.empty() && end == value.c_str() + value.size() && revenue >= 0 && revenue < 1e12)
            ad.revenue = revenue;
    }
    return ad;
}

/// Lets a map of names be searched with a view of SQLite's text, without a copy.
struct NameHash {
    using is_transparent = void;
    // Stored names and searched views both hash through this overload, so equal text gives equal
    // hashes. The map needs std::equal_to<> beside it for such a search.
    std::size_t operator()(std::string_view name) const {
        return std::hash<std::string_view>{}(name);
    }
};

/// One grain of the count tables.
struct Grain {
    const char* counts;
    const char* ads;
    // A row's `t` times this is the start of its unit in milliseconds.
    std::int64_t unitMs;
};

// Finest first: one GrainOf() searches from the back and the other picks by position, so the order
// must stay. The table names are put into SQL text and must remain constants.
constexpr std::array<Grain, 3> kGrains = {{{"dash_minutes", "dash_ad_minutes", kMinuteMs},
                                           {"dash_hours", "dash_ad_hours", kHourMs},
                                           {"dash_days", "dash_ad_days", kDayMs}}};

/// The coarsest grain that divides the bucket.
const Grain& GrainOf(std::int64_t bucketMs) {
    // Three hours are no whole number of days but are whole hours, so such buckets read
    // dash_hours. Testing the unsigned index before lowering it lets the loop reach 0 and end
    // there.
    for (std::size_t i = kGrains.size(); i-- > 0;)
        if (bucketMs % kGrains[i].unitMs == 0) return kGrains[i];
    // Reached for buckets that are not whole minutes; Timeline() then reads the raw events and
    // does not use the grain's tables.
    return kGrains[0];
}

/// Where a count over a range is read: the last hour and day by minutes, the week by hours,
/// all by days.
const Grain& GrainOf(Range range) {
    // A coarser grain reads fewer rows but starts at a whole unit, so the counts of a week can
    // include up to an hour before it.
    switch (range) {
        case Range::Hour:
        case Range::Day:
            return kGrains[0];
        case Range::Week:
            return kGrains[1];
        case Range::All:
            break;
    }
    return kGrains[2];
}

}  // namespace

// Takes exactly the names RangeName() gives, in lower case; anything else comes back empty for the
// caller to deal with.
std::optional<Range> ParseRange(std::string_view name) {
    if (name == "hour") return Range::Hour;
    if (name == "day") return Range::Day;
    if (name == "week") return Range::Week;
    if (name == "all") return Range::All;
    return std::nullopt;
}

std::string_view RangeName(Range range) {
    switch (range) {
        // There is no default label, so a compiler can warn when a new range has no case here.
        case Range::Hour:
            return "hour";
        case Range::Day:
            return "day";
        case Range::Week:
            return "week";
        case Range::All:
            break;
    }
    return "all";
}

/// A read-only connection from the pool, returned when done.
class DashboardQueries::Reader {
public:
    // Declare it before the queries that use it. They are then destroyed first, and the connection
    // goes back to the pool with no statement left on it.
    explicit Reader(DashboardQueries& owner) : owner_(owner), db_(owner.Acquire()) {}
    ~Reader() { owner_.Release(db_); }
    // A copy would release the same connection twice, and two threads could then be handed the
    // same one.
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    operator sqlite3*() const { return db_; }

private:
    DashboardQueries& owner_;
    sqlite3* db_;
};

// Brings the summary tables to the current shape in one transaction, so other connections see
// either the old set or the complete new one. The database file must exist and be writable.
DashboardQueries::DashboardQueries(const std::string& databasePath) : path_(databasePath) {
    writer_ = Open(path_, SQLITE_OPEN_READWRITE);
    try {
        bool current = false;
        {
            // Asked first because preparing a query on a table that does not exist would throw.
            Query exists(writer_,
                         "SELECT 1 FROM sqlite_master WHERE type = 'table' AND "
                         "name = 'dash_progress'");
            if (exists.Next()) {
                Query version(writer_,
                              "SELECT last_seq FROM dash_progress WHERE source = 'version'");
                // A table without a version row counts as outdated.
                current = version.Next() && version.Int(0) == kSummaryVersion;
            }
        }
        // The queries above are finalized by the end of their scope, before any table is dropped:
        // SQLite refuses to drop a table while a statement on the connection is still reading.
        Batch batch(writer_);
        if (!current)
            for (const char* table : kSummaryTables)
                Exec(writer_, (std::string("DROP TABLE IF EXISTS ") + table).c_str());
        Exec(writer_, kSummarySchema);
        // The version is kept as a row beside the sources' positions, so no source may be called
        // "version".
        Query(writer_,
              "INSERT OR REPLACE INTO dash_progress(source, last_seq) VALUES('version', ?1)",
              kSummaryVersion)
            .Run();
        batch.Commit();
    } catch (...) {
        // The destructor does not run for a constructor that throws. By this point unwinding has
        // finalized the queries and rolled back the batch, so the connection can be closed.
        sqlite3_close(writer_);
        throw;
    }
}

// Closes only the connections that are back in the pool, so no report may still be running, nor
// Summarize().
DashboardQueries::~DashboardQueries() {
    for (sqlite3* db : readers_) sqlite3_close(db);
    sqlite3_close(writer_);
}

// Hands out the connection released last or, with none idle, a new one. The caller has it to
// itself until Release().
sqlite3* DashboardQueries::Acquire() {
    {
        std::lock_guard lock(poolMutex_);
        if (!readers_.empty()) {
            sqlite3* db = readers_.back();
            readers_.pop_back();
            return db;
        }
    }
    // Opened after the lock is gone, so a slow open does not hold up threads that are returning
    // connections.
    return Open(path_, SQLITE_OPEN_READONLY);
}

// With eight connections already idle, the ninth is closed instead of kept.
void DashboardQueries::Release(sqlite3* db) {
    std::lock_guard lock(poolMutex_);
    if (readers_.size() < kMaxReaders)
        readers_.push_back(db);
    else
        sqlite3_close(db);
}

// Folds events, logins, accounts and reports in turn, and returns how many event sequence numbers
// this call covered, gaps included. Each batch is committed together with its new position, so
// after a stop or an error the next call goes on behind the last commit and counts no row twice.
// Calls from several threads wait for each other on the mutex, and a later one finds only what is
// new.
std::int64_t DashboardQueries::Summarize(const std::atomic<bool>* stop) {
    std::lock_guard lock(summarizeMutex_);
    // Null means run to the end. It is looked at between batches, so a stop waits for one batch at
    // most.
    const auto stopped = [stop] { return stop && stop->load(); };
    // 0 for a source not folded yet, which lies before its first row because rows are taken from
    // above the position.
    const auto progress = [this](const char* source) {
        Query last(writer_, "SELECT last_seq FROM dash_progress WHERE source = ?1", source);
        return last.Next() ? last.Int(0) : 0;
    };
    const auto setProgress = [this](const char* source, std::int64_t seq) {
        Query(writer_, "INSERT OR REPLACE INTO dash_progress(source, last_seq) VALUES(?1, ?2)",
              source, seq)
            .Run();
    };
    // MAX over an empty table gives one row holding NULL, read as 0, so there is nothing to fold.
    const auto newest = [this](const char* sql) {
        Query max(writer_, sql);
        return max.Next() ? max.Int(0) : 0;
    };
    // Every source marks the devices it names as seen, on the day it was received.
    const auto seen = [this](const char* fromSql, std::int64_t lo, std::int64_t hi) {
        // `fromSql` must yield account_id and t, and take ?1 as the excluded lower and ?2 as the
        // included upper bound. Rows without an account are skipped. Because the stored times only
        // widen, the order of the sources does not matter: an account folded after its events
        // still moves first_at back to its creation.
        const std::string devices =
            std::string(
                "INSERT INTO dash_devices(account_id, first_at, last_at) "
                "SELECT account_id, MIN(t), MAX(t) FROM (") +
            fromSql +
            ") WHERE account_id <> '' GROUP BY account_id "
            "ON CONFLICT(account_id) DO UPDATE SET first_at = MIN(first_at, excluded.first_at), "
            "last_at = MAX(last_at, excluded.last_at)";
        Query(writer_, devices.c_str(), lo, hi).Run();
        const std::string days = std::string(
                                     "INSERT OR IGNORE INTO dash_device_days(account_id, day) "
                                     "SELECT DISTINCT account_id, t / ?3 FROM (") +
                                 fromSql + ") WHERE account_id <> ''";
        // Dividing integers in SQL gives the UTC day number. A device already marked for that day
        // is ignored, so it has one row per day however often it is seen.
        Query(writer_, days.c_str(), lo, hi, kDayMs).Run();
    };

    // A source's new rows, a batch at a time, each batch and its progress in one transaction.
    const auto inBatches = [&](const char* source, const char* newestSql, const auto& fold) {
        // Read once, so that the loop ends under steady traffic too; rows that arrive meanwhile
        // wait for the next call.
        const std::int64_t last = newest(newestSql);
        for (std::int64_t lo = progress(source); lo < last && !stopped();) {
            // The lower bound is excluded and the upper included: 45'000 rows from 0 are folded as
            // 1 to 20'000, 20'001 to 40'000 and 40'001 to 45'000.
            const std::int64_t hi = std::min(lo + kBatch, last);
            Batch batch(writer_);
            fold(lo, hi);
            setProgress(source, hi);
            batch.Commit();
            lo = hi;
        }
    };

    // Events.
    std::int64_t folded = 0;
    inBatches("events", "SELECT MAX(seq) FROM events", [&](std::int64_t lo, std::int64_t hi) {
        folded += hi - lo;
        // One minute, hour or day can be spread over several batches, so the upsert adds to the
        // count already stored instead of replacing it.
        for (const Grain& grain : kGrains) {
            const std::string counts =
                std::string("INSERT INTO ") + grain.counts +
                "(t, event_name, n) SELECT received_at / ?3, event_name, COUNT(*) FROM events "
                "WHERE seq > ?1 AND seq <= ?2 GROUP BY 1, 2 "
                "ON CONFLICT(t, event_name) DO UPDATE SET n = n + excluded.n";
            Query(writer_, counts.c_str(), lo, hi, grain.unitMs).Run();
        }
        // The levels a device won: "level_" and digits only.
        Query(writer_,
              "INSERT INTO dash_device_levels(level, account_id, last_at) "
              "SELECT CAST(substr(event_name, 7) AS INTEGER), account_id, MAX(received_at) "
              "FROM events WHERE seq > ?1 AND seq <= ?2 AND event_name >= 'level_' AND "
              "event_name < 'level`' AND length(event_name) BETWEEN 7 AND 21 AND "
              "substr(event_name, 7) NOT GLOB '*[^0-9]*' AND account_id <> '' GROUP BY 1, 2 "
              "ON CONFLICT(level, account_id) DO UPDATE SET "
              "last_at = MAX(last_at, excluded.last_at)",
              lo, hi)
            .Run();
        // One row per device and event name. The funnels read their milestones from it, and
        // Retention() the "login_day" events.
        Query(writer_,
              "INSERT INTO dash_device_events(account_id, event_name, first_at, last_at, n) "
              "SELECT account_id, event_name, MIN(received_at), MAX(received_at), COUNT(*) "
              "FROM events WHERE seq > ?1 AND seq <= ?2 AND account_id <> '' GROUP BY 1, 2 "
              "ON CONFLICT(account_id, event_name) DO UPDATE SET "
              "first_at = MIN(first_at, excluded.first_at), "
              "last_at = MAX(last_at, excluded.last_at), n = n + excluded.n",
              lo, hi)
            .Run();
        seen("SELECT account_id, received_at AS t FROM events WHERE seq > ?1 AND seq <= ?2", lo,
             hi);
        {
            using Key = std::tuple<std::int64_t, std::string, std::string, std::string>;
            // The names are taken apart in C++, so ads are added up in memory, one map per grain,
            // and written once per key after the whole batch has been read.
            std::array<std::map<Key, std::pair<std::int64_t, double>>, kGrains.size()> ads;
            // The backtick follows the underscore in ASCII, so the two comparisons pick out
            // exactly the names starting with "vnl_", as one range that an index can serve.
            Query select(writer_,
                         "SELECT received_at, event_name, parameters_json FROM events "
                         "WHERE seq > ?1 AND seq <= ?2 AND event_name >= 'vnl_' AND "
                         "event_name < 'vnl`'",
                         lo, hi);
            while (select.Next()) {
                const AdEvent ad = ParseAdEvent(select.Text(1), select.Text(2));
                for (std::size_t g = 0; g < kGrains.size(); ++g) {
                    // Time, kind, placement and action: the order of ?1 to ?4 in the upsert below.
                    auto& entry = ads[g][{FloorDiv(select.Int(0), kGrains[g].unitMs), ad.kind,
                                          ad.placement, ad.action}];
                    entry.first += 1;
                    entry.second += ad.revenue;
                }
            }
            for (std::size_t g = 0; g < kGrains.size(); ++g) {
                const std::string upsert =
                    std::string("INSERT INTO ") + kGrains[g].ads +
                    "(t, kind, placement, action, n, revenue) VALUES(?1, ?2, ?3, ?4, ?5, ?6) "
                    "ON CONFLICT(t, kind, placement, action) DO UPDATE SET "
                    "n = n + excluded.n, revenue = revenue + excluded.revenue";
                for (const auto& [key, value] : ads[g])
                    Query(writer_, upsert.c_str(), std::get<0>(key), std::get<1>(key),
                          std::get<2>(key), std::get<3>(key), value.first, value.second)
                        .Run();
            }
        }
    });

    // Logins and the accounts' creation.
    inBatches("logins", "SELECT MAX(seq) FROM logins", [&](std::int64_t lo, std::int64_t hi) {
        seen("SELECT account_id, received_at AS t FROM logins WHERE seq > ?1 AND seq <= ?2", lo,
             hi);
    });
    // The position is a rowid here, which relies on new accounts getting higher rowids than those
    // already folded. Through this source a device counts from its account's creation, even if it
    // never sends an event.
    inBatches("accounts", "SELECT MAX(rowid) FROM accounts", [&](std::int64_t lo, std::int64_t hi) {
        seen(
            "SELECT id AS account_id, created_at AS t FROM accounts "
            "WHERE rowid > ?1 AND rowid <= ?2",
            lo, hi);
    });

    // User-info reports: presence, and the A/B groups each device reports.
    inBatches(
        "reports", "SELECT MAX(seq) FROM user_info_reports", [&](std::int64_t lo, std::int64_t hi) {
            seen(
                "SELECT account_id, received_at AS t FROM user_info_reports "
                "WHERE seq > ?1 AND seq <= ?2",
                lo, hi);
            // A report is any JSON the client sent: only well-formed group entries are read, and
            // the CASEs keep the JSON functions away from text they would refuse.
            Query(writer_,
                  "INSERT INTO dash_device_groups(account_id, name, value, report_seq) "
                  "SELECT account_id, name, value, seq FROM ("
                  " SELECT r.account_id, r.seq,"
                  "  CASE WHEN g.type = 'object' THEN json_extract(g.value, '$.name') END AS name,"
                  "  CASE WHEN g.type = 'object' THEN json_extract(g.value, '$.value') END AS value"
                  " FROM user_info_reports r, json_each(CASE WHEN json_valid(r.body) THEN"
                  "   CASE WHEN json_type(r.body, '$.abGroups') = 'array'"
                  "     THEN json_extract(r.body, '$.abGroups') ELSE '[]' END ELSE '[]' END) g"
                  " WHERE r.seq > ?1 AND r.seq <= ?2 AND r.account_id <> '')"
                  " WHERE typeof(name) = 'text' AND typeof(value) = 'text' AND name <> '' "
                  "ON CONFLICT(account_id, name) DO UPDATE SET value = excluded.value, "
                  "report_seq = excluded.report_seq WHERE excluded.report_seq > report_seq",
                  lo, hi)
                .Run();
        });
    return folded;
}

// The headline figures. Events, levels and ads come from the range's grain and so start at a whole
// unit; active and new devices are compared with the exact start.
json DashboardQueries::Summary(Range range, std::int64_t now) {
    Reader db(*this);
    const std::int64_t from = From(range, now);
    const Grain& grain = GrainOf(range);
    json out = {{"range", RangeName(range)}, {"now", now}};
    {
        const std::string sql = std::string("SELECT COALESCE(SUM(n), 0), COALESCE(SUM(CASE WHEN ") +
                                kIsLevel + " THEN n END), 0) FROM " + grain.counts +
                                " WHERE t >= ?1";
        // Rounded down to the unit holding the start: for the last hour at 10:05:30, counting
        // begins with the minute 09:05.
        Query counts(db, sql.c_str(), FloorDiv(from, grain.unitMs));
        // A sum without GROUP BY gives one row even for an empty table, and COALESCE turns its
        // NULL into 0, so the result needs no check.
        counts.Next();
        out["events"] = counts.Int(0);
        out["levelsWon"] = counts.Int(1);
    }
    {
        // SQLite's comparisons give 1 or 0, so their sum counts the devices for which they hold.
        // COUNT(*) has no time limit: devicesSeen is the same for each range.
        Query devices(db,
                      "SELECT COUNT(*), COALESCE(SUM(last_at >= ?1), 0), "
                      "COALESCE(SUM(first_at >= ?1), 0) FROM dash_devices",
                      from);
        devices.Next();
        out["devicesSeen"] = devices.Int(0);
        out["activeDevices"] = devices.Int(1);
        out["newDevices"] = devices.Int(2);
    }
    {
        const std::string sql =
            std::string(
                "SELECT COALESCE(SUM(CASE WHEN action = 'shown' THEN n END), 0), "
                "COALESCE(SUM(revenue), 0) FROM ") +
            grain.ads + " WHERE t >= ?1";
        // Revenue is summed over every action, since rows of the other actions hold 0.
        Query ads(db, sql.c_str(), FloorDiv(from, grain.unitMs));
        ads.Next();
        out["adImpressions"] = ads.Int(0);
        out["adRevenue"] = ads.Real(1);
    }
    {
        // Read from the events themselves, so it is current even while the summaries lag behind;
        // null when there are no events.
        Query last(db, "SELECT received_at FROM events ORDER BY seq DESC LIMIT 1");
        out["lastEventAt"] = last.Next() ? json(last.Int(0)) : json(nullptr);
    }
    return out;
}

// Chooses a bucket size, reads the rows of one grain or the raw events, and adds them up per name.
// Buckets begin at multiples of their size since 1970 and not at the range's start, so the first
// one can reach back before the range and is then only partly filled.
json DashboardQueries::Timeline(Range range, std::int64_t now) {
    Reader db(*this);
    std::int64_t from = From(range, now);
    std::int64_t to = now;
    if (range == Range::All) {
        // The whole of the data, however short: a run of a few seconds gets second buckets.
        Query span(db,
                   "SELECT (SELECT MIN(received_at) FROM events), "
                   "(SELECT MAX(received_at) FROM events)");
        // This select gives a row even without events, so an empty table shows as NULL and not as
        // a missing row.
        if (span.Next() && !span.Null(0)) {
            from = span.Int(0);
            to = span.Int(1);
        } else {
            // With no events the span is a single instant, which becomes one empty bucket.
            from = now;
        }
    }
    static constexpr std::array<std::int64_t, 21> kBuckets = {
        1'000,       2'000,         5'000,          10'000,         15'000,     30'000,
        kMinuteMs,   5 * kMinuteMs, 15 * kMinuteMs, 30 * kMinuteMs, kHourMs,    3 * kHourMs,
        6 * kHourMs, 12 * kHourMs,  kDayMs,         2 * kDayMs,     7 * kDayMs, 14 * kDayMs,
        30 * kDayMs, 91 * kDayMs,   365 * kDayMs};
    // Used when even this size gives too many steps; `count` then limits the points.
    std::int64_t bucketMs = kBuckets.back();
    // The sizes rise, so the first that fits is the finest: a day has 96 quarter hours, too many,
    // but 48 half hours, which just fit. The last hour has 120 steps of 30 seconds and 60 of a
    // minute, so it gets minutes.
    for (const std::int64_t size : kBuckets)
        if (FloorDiv(to, size) - FloorDiv(from, size) <=
            (range == Range::Hour ? kMaxBuckets : kMaxLongBuckets)) {
            bucketMs = size;
            break;
        }
    // Buckets under a minute count the raw events, which is quick only for a few of them.
    bool raw = false;
    // Only the whole range over a short run of data gets here, as the other ranges choose a minute
    // or more.
    if (bucketMs < kMinuteMs) {
        // The minutes table tells cheaply how many events there are before the events themselves
        // are read.
        Query few(db, "SELECT COALESCE(SUM(n), 0) FROM dash_minutes WHERE t >= ?1",
                  FloorDiv(from, kMinuteMs));
        raw = few.Next() && few.Int(0) <= kMaxRawEvents;
        if (!raw) bucketMs = kMinuteMs;
    }
    const std::int64_t first = FloorDiv(from, bucketMs);
    const std::int64_t last = std::max(first, FloorDiv(to, bucketMs));
    // The first and last buckets both count, hence the 1: a difference of 60 minutes makes 61
    // points.
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::int64_t>(last - first + 1, kMaxBuckets + 1));
    const Grain& grain = GrainOf(bucketMs);

    // Per name: its total and its counts per bucket. Rows come in time order and are added
    // up here, which is quicker than grouping them in SQL.
    std::unordered_map<std::string, std::pair<std::int64_t, std::vector<std::int64_t>>, NameHash,
                       std::equal_to<>>
        names;
    const std::string sql =
        raw ? std::string("SELECT received_at, event_name, 1 FROM events WHERE received_at >= ?1")
            : std::string("SELECT t, event_name, n FROM ") + grain.counts + " WHERE t >= ?1";
    // Turns a row's first column into milliseconds. Raw rows already hold milliseconds; in the
    // hours table, 5 stands for 18'000'000.
    const std::int64_t unitMs = raw ? 1 : grain.unitMs;
    Query select(db, sql.c_str(), FloorDiv(from, unitMs));
    std::int64_t total = 0;
    while (select.Next()) {
        const std::string_view name = select.View(1);
        // Searched with the view, so a string is built only when a name appears for the first
        // time.
        auto it = names.find(name);
        if (it == names.end())
            it =
                names
                    .emplace(std::string(name), std::make_pair(0, std::vector<std::int64_t>(count)))
                    .first;
        auto& entry = it->second;
        // With 3-hour buckets the hour 7 is 25'200'000 ms and so bucket 2, counted from `first`.
        // Events received after the last bucket are left off the chart but stay in the totals.
        const std::int64_t index = FloorDiv(select.Int(0) * unitMs, bucketMs) - first;
        const std::int64_t n = select.Int(2);
        if (index >= 0 && index < static_cast<std::int64_t>(count))
            entry.second[static_cast<std::size_t>(index)] += n;
        entry.first += n;
        total += n;
    }
    std::vector<
        const std::pair<const std::string, std::pair<std::int64_t, std::vector<std::int64_t>>>*>
        order;
    for (const auto& entry : names) order.push_back(&entry);
    // Sorts pointers into the map, which must not change from here on. Names with equal totals go
    // by name, so the order does not depend on the hash map.
    std::sort(order.begin(), order.end(), [](auto* a, auto* b) {
        return a->second.first != b->second.first ? a->second.first > b->second.first
                                                  : a->first < b->first;
    });

    json buckets = json::array();
    for (std::size_t i = 0; i < count; ++i)
        buckets.push_back((first + static_cast<std::int64_t>(i)) * bucketMs);
    json series = json::array();
    json all = json::array();
    std::vector<std::int64_t> other(count, 0);
    bool hasOther = false;
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto& [name, entry] = *order[i];
        all.push_back({{"name", name}, {"count", entry.first}});
        if (i < kTopNames) {
            series.push_back({{"name", name}, {"counts", entry.second}});
        } else {
            // Names past the first eight share one series but keep their own entry in `names`.
            hasOther = true;
            for (std::size_t b = 0; b < count; ++b) other[b] += entry.second[b];
        }
    }
    // A null name marks the sum of the rest, so an event that is really called "other" cannot be
    // confused with it.
    if (hasOther) series.push_back({{"name", nullptr}, {"counts", other}});
    return {{"range", RangeName(range)}, {"bucketMs", bucketMs}, {"buckets", buckets},
            {"series", series},          {"names", all},         {"total", total}};
}

// One page of events, newest first. `before` is the `next` of the page shown last, and that event
// is excluded, so events arriving in between neither repeat nor shift rows. `total` comes from the
// summaries: it starts at a whole unit and knows only folded events, so it can differ a little
// from the rows that paging yields.
json DashboardQueries::Latest(Range range, std::int64_t now, const std::string& name,
                              std::optional<std::int64_t> before, int limit) {
    Reader db(*this);
    const std::int64_t from = From(range, now);
    // At least one, because `next` is taken from the last event on the page, and at most 200.
    limit = std::clamp(limit, 1, 200);
    const std::string* nameFilter = name.empty() ? nullptr : &name;
    json out = {{"range", RangeName(range)}, {"events", json::array()}, {"next", nullptr}};

    // The range as a span of sequence numbers (rows are stored in time order), so paging
    // walks an index instead of filtering the whole table.
    std::int64_t firstSeq = 0;
    if (range != Range::All) {
        Query first(db,
                    "SELECT seq FROM events WHERE received_at >= ?1 ORDER BY received_at, seq "
                    "LIMIT 1",
                    from);
        // With no event in the range, a start past every sequence number leaves the page empty.
        firstSeq = first.Next() ? first.Int(0) : std::numeric_limits<std::int64_t>::max();
    }
    {
        const Grain& grain = GrainOf(range);
        const std::string sql = std::string("SELECT COALESCE(SUM(n), 0) FROM ") + grain.counts +
                                " WHERE t >= ?1 AND (?2 IS NULL OR event_name = ?2)";
        // A null name makes the second condition true for each row, so all names are counted.
        Query total(db, sql.c_str(), FloorDiv(from, grain.unitMs), nameFilter);
        total.Next();
        out["total"] = total.Int(0);
    }
    // With a name the rows come from the name's index: a rare name must not walk the table.
    Query select(db,
                 nameFilter ? "SELECT seq, received_at, event_time, local_time, account_id, "
                              "event_name, parameters_json, uploads FROM events "
                              "INDEXED BY events_event_name WHERE event_name = ?4 AND "
                              "seq >= ?1 AND seq < ?2 AND received_at >= ?3 "
                              "ORDER BY seq DESC LIMIT ?5"
                            : "SELECT seq, received_at, event_time, local_time, account_id, "
                              "event_name, parameters_json, uploads FROM events "
                              "WHERE seq >= ?1 AND seq < ?2 AND received_at >= ?3 AND "
                              "?4 IS NULL ORDER BY seq DESC LIMIT ?5",
                 firstSeq, before.value_or(std::numeric_limits<std::int64_t>::max()), from,
                 nameFilter, limit + 1);
    int rows = 0;
    while (select.Next()) {
        // The select asks for one row more than the page holds. That row only shows that another
        // page exists: with a limit of 50, a 51st row sets `next` to the sequence number of the
        // 50th and is not sent itself.
        if (++rows > limit) {
            out["next"] = out["events"].back()["seq"];
            break;
        }
        // The client's text as it came: the page reads it in the client's order.
        out["events"].push_back({{"seq", select.Int(0)},
                                 {"receivedAt", select.Int(1)},
                                 {"eventTime", select.Int(2)},
                                 {"localTime", select.Int(3)},
                                 {"account", select.Text(4)},
                                 {"name", select.Text(5)},
                                 {"parameters", select.Text(6)},
                                 {"uploads", select.Int(7)}});
    }
    return out;
}

// Returns one funnel per group, in the order of the group numbers. `groupOf` maps an account to a
// number below `groups`, and accounts missing from it are left out; null puts every device into
// group 0. The time limit applies to each device's last win of a level, so a level won only before
// `from` does not count.
std::vector<json> DashboardQueries::LevelFunnels(sqlite3* db, std::int64_t from,
                                                 const GroupOf* groupOf, std::size_t groups) {
    // Finishing level N is its "level_N" event; a device reached N when it finished N - 1 or
    // N, or, for level 1, when it started its first game. One pass over the won levels serves
    // every group: each level's devices come sorted, so its union with the level before is
    // one merge per group.
    const auto group = [groupOf](std::string_view account) -> std::optional<std::size_t> {
        if (!groupOf) return 0;
        const auto it = groupOf->find(std::string(account));
        if (it == groupOf->end()) return std::nullopt;
        return it->second;
    };
    struct Counts {
        std::int64_t reached = 0;
        std::int64_t finished = 0;
    };
    struct Funnel {
        // Sorted by account, as the merge in unionSize() needs.
        std::vector<std::string> starters;
        std::map<std::int64_t, Counts> levels;
        std::vector<std::string> previous;  // the devices that finished the level before
        // Tells whether `previous` belongs to the level directly below. After a gap in a group's
        // levels it does not, and nobody is taken over from it.
        std::int64_t previousLevel = 0;
        std::vector<std::string> current;
        json first = {{"started", 0}, {"finished", 0}, {"won", 0}};
    };
    std::vector<Funnel> funnels(groups);
    {
        Query select(db,
                     "SELECT account_id FROM dash_device_events WHERE event_name = "
                     "'first_game_start' AND last_at >= ?1 ORDER BY account_id",
                     from);
        while (select.Next())
            if (const auto g = group(select.View(0)))
                funnels[*g].starters.emplace_back(select.View(0));
    }
    const auto unionSize = [](const std::vector<std::string>& a,
                              const std::vector<std::string>& b) {
        // Both lists must be sorted by bytes, as SQLite's default order and std::string's compare
        // do, and hold no account twice. For a, b, c and b, d one account is in both, so the union
        // is 3 + 2 - 1 = 4.
        std::int64_t both = 0;
        for (std::size_t i = 0, j = 0; i < a.size() && j < b.size();) {
            const int order = a[i].compare(b[j]);
            both += order == 0;
            i += order <= 0;
            j += order >= 0;
        }
        return static_cast<std::int64_t>(a.size() + b.size()) - both;
    };
    // Run once all devices of a level are read, with the levels rising. A group where nobody won
    // the level keeps its earlier state.
    const auto close = [&](std::int64_t level) {
        static const std::vector<std::string> none;
        for (Funnel& f : funnels) {
            if (f.current.empty()) continue;
            const std::vector<std::string>& before = level == 1                     ? f.starters
                                                     : f.previousLevel == level - 1 ? f.previous
                                                                                    : none;
            // If 10 devices finished level 3 and 7 finished level 4, 6 of them both, then level 4
            // was reached by 10 + 7 - 6 = 11 and finished by 7, so 4 dropped out.
            f.levels[level] = {unionSize(before, f.current),
                               static_cast<std::int64_t>(f.current.size())};
            // The level after this one was reached by everyone who finished this one.
            auto& next = f.levels[level + 1].reached;
            // Gives the next level a row even if nobody finishes it. If somebody does, closing
            // that level replaces this figure with the full union.
            next = std::max<std::int64_t>(next, static_cast<std::int64_t>(f.current.size()));
            // Hands the sorted list on without copying it; the old list's memory is emptied below
            // and used for the next level.
            f.previous.swap(f.current);
            f.previousLevel = level;
            f.current.clear();
        }
    };
    {
        Query select(db,
                     "SELECT level, account_id FROM dash_device_levels WHERE level >= 1 AND "
                     "last_at >= ?1 ORDER BY level, account_id",
                     from);
        std::int64_t level = 0;
        while (select.Next()) {
            // The select starts at level 1, so the first row closes level 0, for which nothing has
            // been gathered.
            if (select.Int(0) != level) {
                close(level);
                level = select.Int(0);
            }
            if (const auto g = group(select.View(1)))
                funnels[*g].current.emplace_back(select.View(1));
        }
        // No further row follows to close the last level.
        close(level);
    }
    {
        Query milestones(db,
                         "SELECT event_name, account_id FROM dash_device_events WHERE event_name "
                         "IN ('first_game_start', 'first_level_finish', 'first_level_success') "
                         "AND last_at >= ?1",
                         from);
        // The table has one row per device and event name, so adding 1 counts devices and not
        // events.
        while (milestones.Next()) {
            const auto g = group(milestones.View(1));
            if (!g) continue;
            const std::string_view name = milestones.View(0);
            auto& count = funnels[*g].first[name == "first_game_start"     ? "started"
                                            : name == "first_level_finish" ? "finished"
                                                                           : "won"];
            count = count.get<std::int64_t>() + 1;
        }
    }
    std::vector<json> out;
    for (Funnel& f : funnels) {
        // When devices started but none finished level 1, the funnel still shows that level,
        // reached by all who started.
        if (!f.starters.empty() && !f.levels.count(1))
            f.levels[1] = {static_cast<std::int64_t>(f.starters.size()), 0};
        json rows = json::array();
        for (const auto& [level, counts] : f.levels)
            rows.push_back(
                {{"level", level},
                 {"reached", counts.reached},
                 {"finished", counts.finished},
                 {"dropped", std::max<std::int64_t>(counts.reached - counts.finished, 0)}});
        out.push_back({{"levels", rows}, {"first", f.first}});
    }
    return out;
}

// The same funnel with all devices in a single group.
json DashboardQueries::Funnel(Range range, std::int64_t now) {
    Reader db(*this);
    json out = LevelFunnels(db, From(range, now), nullptr, 1).front();
    out["range"] = RangeName(range);
    return out;
}

// Groups devices by the UTC day they were first seen, newest first, and counts how many came back
// 1, 3 and 7 days later. EXISTS gives 1 or 0, so a device counts once per figure even when both
// signs of its return are present.
json DashboardQueries::Retention(Range range, std::int64_t now) {
    Reader db(*this);
    const std::int64_t from = From(range, now);
    const std::int64_t today = FloorDiv(now, kDayMs);
    // Back on day k: seen by the backend on the k-th day after the first, or the device's own
    // "login_day_-k" event (its count of days since its first launch).
    Query select(db,
                 "SELECT d0, COUNT(*), "
                 " SUM(EXISTS(SELECT 1 FROM dash_device_days x WHERE x.account_id = f.account_id"
                 "   AND x.day = f.d0 + 1) OR EXISTS(SELECT 1 FROM dash_device_events e"
                 "   WHERE e.account_id = f.account_id AND e.event_name = 'login_day_-1')),"
                 " SUM(EXISTS(SELECT 1 FROM dash_device_days x WHERE x.account_id = f.account_id"
                 "   AND x.day = f.d0 + 3) OR EXISTS(SELECT 1 FROM dash_device_events e"
                 "   WHERE e.account_id = f.account_id AND e.event_name = 'login_day_-3')),"
                 " SUM(EXISTS(SELECT 1 FROM dash_device_days x WHERE x.account_id = f.account_id"
                 "   AND x.day = f.d0 + 7) OR EXISTS(SELECT 1 FROM dash_device_events e"
                 "   WHERE e.account_id = f.account_id AND e.event_name = 'login_day_-7')) "
                 "FROM (SELECT account_id, first_at / ?2 AS d0 FROM dash_devices "
                 "  WHERE first_at >= ?1 AND first_at >= (?3 - ?4) * ?2) f "
                 "GROUP BY d0 ORDER BY d0 DESC",
                 from, kDayMs, today, kCohortDays);
    json cohorts = json::array();
    std::int64_t devices = 0;
    while (select.Next()) {
        const std::int64_t day = select.Int(0);
        json cohort = {{"day", DayText(day)}, {"dayMs", day * kDayMs}, {"devices", select.Int(1)}};
        const std::array<std::pair<const char*, int>, 3> returns = {
            {{"day1", 1}, {"day3", 3}, {"day7", 7}}};
        // `returns` must keep the order of the three sums, which start at column 2 after the day
        // and the device count. For day 100 with today at 103, day1 and day3 have figures and day7
        // is null. A figure due today can still grow until the day ends.
        for (std::size_t i = 0; i < returns.size(); ++i) {
            // A day still to come has no figure yet.
            cohort[returns[i].first] = day + returns[i].second <= today
                                           ? json(select.Int(2 + static_cast<int>(i)))
                                           : json(nullptr);
        }
        // Adds up the listed cohorts only, so devices older than the cohort limit are missing even
        // for the whole range.
        devices += select.Int(1);
        cohorts.push_back(std::move(cohort));
    }
    return {{"range", RangeName(range)}, {"devices", devices}, {"cohorts", cohorts}};
}

// Takes the largest groups among the devices active in the range, puts them in order by test, and
// runs LevelFunnels() once per test with the groups numbered from 0.
json DashboardQueries::AbGroups(Range range, std::int64_t now) {
    Reader db(*this);
    const std::int64_t from = From(range, now);
    // The table keeps one value per device and test, the one from the latest report, so a device
    // is counted in one group of a test at most.
    Query select(db,
                 "SELECT g.name, g.value, COUNT(*) FROM dash_device_groups g "
                 "JOIN dash_devices d ON d.account_id = g.account_id WHERE d.last_at >= ?1 "
                 "GROUP BY g.name, g.value ORDER BY 3 DESC, 1, 2",
                 from);
    std::vector<std::tuple<std::string, std::string, std::int64_t>> groups;
    while (select.Next() && groups.size() < kMaxGroups)
        groups.emplace_back(select.Text(0), select.Text(1), select.Int(2));
    // The limit was applied by device count; now the groups are put in order by test and value,
    // because the loop below expects those of one test side by side.
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    json tests = json::array();
    for (std::size_t begin = 0; begin < groups.size();) {
        // One test: its groups are next to each other.
        const std::string& name = std::get<0>(groups[begin]);
        std::size_t end = begin;
        while (end < groups.size() && std::get<0>(groups[end]) == name) ++end;
        std::unordered_map<std::string, std::size_t> index;
        // The number is the group's place within its test. LevelFunnels() returns its funnels in
        // the same order, which is why they are read back at `g - begin`.
        for (std::size_t g = begin; g < end; ++g) index[std::get<1>(groups[g])] = g - begin;
        GroupOf groupOf;
        Query members(db, "SELECT account_id, value FROM dash_device_groups WHERE name = ?1", name);
        while (members.Next()) {
            const auto it = index.find(members.Text(1));
            // Devices whose group was cut by the limit find no number here and stay out of the
            // funnels.
            if (it != index.end()) groupOf.emplace(members.Text(0), it->second);
        }
        const auto funnels = LevelFunnels(db, from, &groupOf, end - begin);
        json entries = json::array();
        for (std::size_t g = begin; g < end; ++g)
            entries.push_back({{"value", std::get<1>(groups[g])},
                               {"devices", std::get<2>(groups[g])},
                               {"funnel", funnels[g - begin]}});
        tests.push_back({{"name", name}, {"groups", entries}});
        begin = end;
    }
    return {{"range", RangeName(range)}, {"tests", tests}};
}

// Adds each summary row to two totals, that of its kind and placement and that of its kind alone.
// Sorted maps hold them, so the lists come out in a fixed order.
json DashboardQueries::Ads(Range range, std::int64_t now) {
    Reader db(*this);
    const Grain& grain = GrainOf(range);
    const std::string sql =
        std::string("SELECT kind, placement, action, SUM(n), SUM(revenue) FROM ") + grain.ads +
        " WHERE t >= ?1 GROUP BY 1, 2, 3";
    Query select(db, sql.c_str(), FloorDiv(From(range, now), grain.unitMs));
    struct Row {
        std::int64_t impressions = 0, clicks = 0, completions = 0, loads = 0, failures = 0;
        double revenue = 0;
    };
    std::map<std::pair<std::string, std::string>, Row> placements;
    std::map<std::string, Row> kinds;
    while (select.Next()) {
        const std::string action = select.Text(2);
        const std::int64_t n = select.Int(3);
        // Looking up a new key creates a row of zeros, so a placement is listed even if none of
        // its actions has a counter.
        for (Row* row : {&placements[{select.Text(0), select.Text(1)}], &kinds[select.Text(0)]}) {
            // The actions are spelled as ParseAdEvent() writes them. "close", "revenue" and
            // "other" raise no counter, though their revenue is still added.
            if (action == "shown") row->impressions += n;
            if (action == "click") row->clicks += n;
            if (action == "complete") row->completions += n;
            if (action == "load") row->loads += n;
            if (action == "load_fail" || action == "show_fail") row->failures += n;
            row->revenue += select.Real(4);
        }
    }
    const auto rowJson = [](const Row& row) {
        return json{{"impressions", row.impressions}, {"clicks", row.clicks},
                    {"completions", row.completions}, {"loads", row.loads},
                    {"failures", row.failures},       {"revenue", row.revenue}};
    };
    json byPlacement = json::array();
    for (const auto& [key, row] : placements) {
        json entry = rowJson(row);
        entry["kind"] = key.first;
        entry["placement"] = key.second;
        byPlacement.push_back(std::move(entry));
    }
    json byKind = json::array();
    for (const auto& [kind, row] : kinds) {
        json entry = rowJson(row);
        entry["kind"] = kind;
        byKind.push_back(std::move(entry));
    }
    return {{"range", RangeName(range)}, {"placements", byPlacement}, {"kinds", byKind}};
}

// Shows the newest crash reports if the database has a table for them. The columns are not known
// beforehand, so names and values are sent as lists in the same order.
json DashboardQueries::Crashes(Range range, std::int64_t now) {
    Reader db(*this);
    // All keys are set up front, so the early return without a table gives JSON of the same shape.
    json out = {{"range", RangeName(range)},
                {"available", false},
                {"count", 0},
                {"columns", json::array()},
                {"rows", json::array()}};
    {
        Query exists(db,
                     "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = "
                     "'crash_reports'");
        if (!exists.Next()) return out;
    }
    out["available"] = true;
    // The table belongs to whoever stores the reports: its columns are shown as they are,
    // filtered by time only when it has the backend's "received_at".
    bool timed = false;
    {
        Query columns(db, "SELECT name FROM pragma_table_info('crash_reports')");
        while (columns.Next()) timed = timed || columns.Text(0) == "received_at";
    }
    const std::int64_t from = From(range, now);
    {
        // The variant without a time column still mentions ?1, in a test that is true for each
        // row, because binding a value to a parameter the SQL lacks would throw.
        Query count(db,
                    timed ? "SELECT COUNT(*) FROM crash_reports WHERE received_at >= ?1"
                          : "SELECT COUNT(*) FROM crash_reports WHERE ?1 IS NOT NULL",
                    from);
        count.Next();
        out["count"] = count.Int(0);
    }
    // Without a time column the rows come in no promised order, so these are 20 of the reports and
    // not surely the newest.
    Query rows(db,
               timed ? "SELECT * FROM crash_reports WHERE received_at >= ?1 "
                       "ORDER BY received_at DESC LIMIT 20"
                     : "SELECT * FROM crash_reports WHERE ?1 IS NOT NULL LIMIT 20",
               from);
    // The names are known once the statement is prepared, so the columns are listed even when
    // there are no rows.
    for (int c = 0; c < rows.Columns(); ++c) out["columns"].push_back(rows.ColumnName(c));
    while (rows.Next()) {
        json row = json::array();
        for (int c = 0; c < rows.Columns(); ++c) row.push_back(rows.Value(c));
        out["rows"].push_back(std::move(row));
    }
    return out;
}

}  // namespace CloudDev
