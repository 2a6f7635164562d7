/*
 * Keeps accounts, bindings, logins, reports, events and nonces in SQLite through a single
 * connection. Each public operation takes the mutex and works through short-lived Statement
 * objects; those that write also open a Transaction, so a throw undoes the whole call. The private
 * helpers that create an account, count its day and read its summary take no lock and rely on the
 * caller's. Logins and reports run them in that order, because the day count needs the account row
 * and the summary must show the new count. Times come from the caller in milliseconds; no clock is
 * read here.
 */
#include "clouddev/Store.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace CloudDev {

namespace {

constexpr std::int64_t kDayMs = 86'400'000;

// Runs on every open, so each statement has to tolerate tables that already exist. For the same
// reason a column added here does not reach a database created earlier. The primary keys and the
// UNIQUE event id are the conflict targets of the inserts below, so changing one means changing
// the matching SQL.
constexpr const char* kSchema = R"sql(
BEGIN;
CREATE TABLE IF NOT EXISTS accounts(
  id TEXT PRIMARY KEY,
  created_at INTEGER NOT NULL,
  name TEXT NOT NULL DEFAULT '',
  head_image TEXT NOT NULL DEFAULT '',
  login_days INTEGER NOT NULL DEFAULT 0,
  last_login_day INTEGER NOT NULL DEFAULT -1,
  total_online_time INTEGER NOT NULL DEFAULT 0);
CREATE TABLE IF NOT EXISTS bindings(
  account_id TEXT NOT NULL REFERENCES accounts(id),
  type TEXT NOT NULL,
  app_id TEXT NOT NULL,
  user_id TEXT NOT NULL,
  user_id2 TEXT NOT NULL,
  bound_device TEXT NOT NULL,
  device_id TEXT NOT NULL,
  user_name TEXT NOT NULL,
  user_header TEXT NOT NULL,
  user_email TEXT NOT NULL,
  original_message TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  PRIMARY KEY(type, app_id, user_id));
CREATE TABLE IF NOT EXISTS logins(
  seq INTEGER PRIMARY KEY,
  account_id TEXT NOT NULL,
  app_id TEXT NOT NULL,
  is_organic INTEGER NOT NULL,
  media_source TEXT NOT NULL,
  app_version TEXT NOT NULL,
  received_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS user_info_reports(
  seq INTEGER PRIMARY KEY,
  account_id TEXT NOT NULL,
  app_id TEXT NOT NULL,
  level INTEGER NOT NULL,
  online_time_increased INTEGER NOT NULL,
  body TEXT NOT NULL,
  received_at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS user_assets(
  account_id TEXT NOT NULL,
  code TEXT NOT NULL,
  value INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY(account_id, code));
CREATE TABLE IF NOT EXISTS user_behaviours(
  account_id TEXT NOT NULL,
  code TEXT NOT NULL,
  value INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY(account_id, code));
CREATE TABLE IF NOT EXISTS events(
  seq INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  app_id TEXT NOT NULL,
  account_id TEXT NOT NULL,
  event_name TEXT NOT NULL,
  parameters_json TEXT NOT NULL,
  event_time INTEGER NOT NULL,
  local_time INTEGER NOT NULL,
  received_at INTEGER NOT NULL,
  uploads INTEGER NOT NULL DEFAULT 1);
CREATE TABLE IF NOT EXISTS nonces(
  nonce TEXT PRIMARY KEY,
  expires_at INTEGER NOT NULL);
-- The dashboard's reads: events by time and by name.
CREATE INDEX IF NOT EXISTS events_received_at ON events(received_at, event_name);
CREATE INDEX IF NOT EXISTS events_event_name ON events(event_name);
COMMIT;
)sql";

// The names CountRows accepts. A table added to kSchema must be added here too, with the array
// size, or counting it throws.
constexpr std::array<std::string_view, 8> kTables = {
    "accounts",    "bindings",        "logins", "user_info_reports",
    "user_assets", "user_behaviours", "events", "nonces"};

/// One prepared statement; values go in through Bind, never into the SQL text.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        // When prepare fails, SQLite leaves the statement null, so throwing here leaks nothing
        // although the destructor will not run.
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
            throw StoreError(std::string("SQL prepare failed: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameter indexes start at 1, unlike the column numbers of Int and Text. SQLITE_TRANSIENT
    // makes SQLite copy the bytes, so the view may end right after the call. A view with a null
    // data pointer would bind NULL instead of empty text; a std::string never yields one.
    Statement& Bind(int index, std::string_view text) {
        Check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Statement& Bind(int index, std::int64_t value) {
        Check(sqlite3_bind_int64(stmt_, index, value));
        return *this;
    }
    /// True while there is a row to read.
    bool Step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        // A lock that outlasts the busy timeout ends up here too, as do constraint violations.
        throw StoreError(std::string("SQL step failed: ") + sqlite3_errmsg(db_));
    }
    // For statements whose rows do not matter; a write takes effect only when it is stepped.
    void Run() {
        while (Step()) {
        }
    }
    // Int and Text read the current row, so they are valid only after Step returned true. A NULL
    // column reads as 0 here and as an empty string in Text.
    std::int64_t Int(int column) { return sqlite3_column_int64(stmt_, column); }
    std::string Text(int column) {
        const auto* text = sqlite3_column_text(stmt_, column);
        if (!text) return {};
        // The length is asked for after the text, so it counts the bytes of the UTF-8 form just
        // fetched, and text with a zero byte inside is not cut short.
        return {reinterpret_cast<const char*>(text),
                static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))};
    }

private:
    void Check(int rc) {
        if (rc != SQLITE_OK)
            throw StoreError(std::string("SQL bind failed: ") + sqlite3_errmsg(db_));
    }

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

/// Rolls back unless committed.
class Transaction {
public:
    // IMMEDIATE takes the write lock at once, so waiting for another writer happens here and not
    // halfway through, when a read has to turn into a write. If BEGIN fails the constructor
    // throws, the destructor does not run and no stray ROLLBACK is sent.
    explicit Transaction(sqlite3* db) : db_(db) { Exec("BEGIN IMMEDIATE"); }
    ~Transaction() {
        // The result is ignored because a destructor must not throw, least of all while another
        // exception is passing through.
        if (!done_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    void Commit() {
        Exec("COMMIT");
        // Set only after COMMIT succeeded; a failed COMMIT throws first and leaves the rollback to
        // the destructor.
        done_ = true;
    }

private:
    void Exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            // Copied before sqlite3_free releases SQLite's own buffer.
            std::string message = error ? error : "unknown error";
            sqlite3_free(error);
            throw StoreError("SQL failed: " + message);
        }
    }

    sqlite3* db_;
    bool done_ = false;
};

// Day number rounded down, also below zero, where plain division would round towards zero. For
// example -1 gives (-1 - 86,400,000 + 1) / 86,400,000 = -1, while 0 to 86,399,999 give day 0.
std::int64_t DayOf(std::int64_t ms) {
    return ms >= 0 ? ms / kDayMs : (ms - kDayMs + 1) / kDayMs;
}

}  // namespace

Store::Store(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // A failed open usually still yields a handle, which carries the error text and has to be
        // closed; it is null only when SQLite could not allocate one.
        std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw StoreError("Cannot open the database " + path + ": " + message);
    }
    // The destructor does not run for a constructor that throws, so the handle is closed here
    // before the error goes on. Closing also drops a schema transaction left open by a failing
    // statement.
    try {
        // Set first, so that the journal switch and the schema already wait up to five seconds for
        // a lock held by another process.
        sqlite3_busy_timeout(db_, 5000);
        Execute("PRAGMA journal_mode=WAL");
        // This setting belongs to the connection, not to the database file, so it has to be made
        // on every open.
        Execute("PRAGMA foreign_keys=ON");
        Execute(kSchema);
    } catch (...) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

Store::~Store() {
    // sqlite3_close refuses while statements are still open; none are, since every Statement lives
    // inside a single call.
    sqlite3_close(db_);
}

// Takes no lock: it is called from the constructor, before another thread can hold the object.
void Store::Execute(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw StoreError("SQL failed: " + message);
    }
}

bool Store::RememberNonce(const std::string& nonce, std::int64_t expiresAt, std::int64_t now) {
    // Declared before the transaction here and in the other writing methods, so that a rollback
    // finishes before the lock is released.
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    // Purging comes first, so an expired nonce counts as fresh again. The comparison is strict: a
    // nonce whose expiry equals `now` stays on record.
    Statement(db_, "DELETE FROM nonces WHERE expires_at < ?1").Bind(1, now).Run();
    Statement insert(db_, "INSERT OR IGNORE INTO nonces(nonce, expires_at) VALUES(?1, ?2)");
    insert.Bind(1, nonce).Bind(2, expiresAt).Run();
    // An ignored duplicate changes no row, so the count is 1 only for a new nonce. It must be read
    // before another write replaces it.
    const bool fresh = sqlite3_changes(db_) == 1;
    // Committed for a repeated nonce as well, which keeps the purge.
    tx.Commit();
    return fresh;
}

// An existing account is left as it is, including its first created_at.
void Store::EnsureAccount(const std::string& accountId, std::int64_t now) {
    Statement(db_, "INSERT OR IGNORE INTO accounts(id, created_at) VALUES(?1, ?2)")
        .Bind(1, accountId)
        .Bind(2, now)
        .Run();
}

// Adds at most one per day: the first call of a day stores its number, and later calls that day
// match no row. The column starts at -1, so a new account seen on day 0 is counted as well.
void Store::CountLoginDay(const std::string& accountId, std::int64_t now) {
    Statement(db_,
              "UPDATE accounts SET login_days = login_days + 1, last_login_day = ?2 "
              "WHERE id = ?1 AND last_login_day <> ?2")
        .Bind(1, accountId)
        .Bind(2, DayOf(now))
        .Run();
}

// Must not lock, because the callers hold the mutex and std::mutex is not recursive. An unknown id
// gives the default summary with only the id filled in.
AccountSummary Store::Summary(const std::string& accountId) {
    Statement select(db_,
                     "SELECT login_days, total_online_time, name, head_image FROM accounts "
                     "WHERE id = ?1");
    select.Bind(1, accountId);
    AccountSummary summary;
    summary.id = accountId;
    if (select.Step()) {
        summary.loginDays = static_cast<int>(select.Int(0));
        // Stays true through the whole first counted day, not just the first login; an account
        // created by a binding alone has 0 days and is new too.
        summary.isNewLogin = summary.loginDays <= 1;
        summary.totalOnlineTime = select.Int(1);
        summary.name = select.Text(2);
        summary.headImage = select.Text(3);
    }
    return summary;
}

std::string Store::Bind(const BindInfo& info, const std::string& newAccountId, std::int64_t now) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    Statement find(db_,
                   "SELECT account_id FROM bindings WHERE type = ?1 AND app_id = ?2 AND "
                   "user_id = ?3");
    find.Bind(1, info.type).Bind(2, info.appId).Bind(3, info.userId);
    std::string account;
    // An existing binding decides alone: both account ids offered by the caller are ignored and
    // the stored row is not refreshed.
    if (find.Step()) {
        account = find.Text(0);
    } else {
        account = info.accountId.empty() ? newAccountId : info.accountId;
        // The account row must exist before the binding, whose account_id is a foreign key.
        EnsureAccount(account, now);
        Statement(db_,
                  "INSERT INTO bindings(account_id, type, app_id, user_id, user_id2, "
                  "bound_device, device_id, user_name, user_header, user_email, "
                  "original_message, created_at) "
                  "VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)")
            .Bind(1, account)
            .Bind(2, info.type)
            .Bind(3, info.appId)
            .Bind(4, info.userId)
            .Bind(5, info.userId2)
            .Bind(6, info.boundDevice)
            .Bind(7, info.deviceId)
            .Bind(8, info.userName)
            .Bind(9, info.userHeader)
            .Bind(10, info.userEmail)
            .Bind(11, info.originalMessage)
            .Bind(12, now)
            .Run();
        // Name and picture are filled by separate updates, so an account that has a name but no
        // picture still gets the picture and keeps its name.
        if (info.type != "Device") {
            Statement(db_, "UPDATE accounts SET name = ?2 WHERE id = ?1 AND name = ''")
                .Bind(1, account)
                .Bind(2, info.userName)
                .Run();
            Statement(db_, "UPDATE accounts SET head_image = ?2 WHERE id = ?1 AND head_image = ''")
                .Bind(1, account)
                .Bind(2, info.userHeader)
                .Run();
        }
    }
    tx.Commit();
    return account;
}

AccountSummary Store::RecordLogin(const LoginInfo& login, std::int64_t now) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    // The logins table has no foreign key, but without an account row the day count would update
    // nothing and the summary would show defaults.
    EnsureAccount(login.accountId, now);
    Statement(db_,
              "INSERT INTO logins(account_id, app_id, is_organic, media_source, app_version, "
              "received_at) VALUES(?1, ?2, ?3, ?4, ?5, ?6)")
        .Bind(1, login.accountId)
        .Bind(2, login.appId)
        .Bind(3, std::int64_t{login.isOrganic ? 1 : 0})
        .Bind(4, login.mediaSource)
        .Bind(5, login.appVersion)
        .Bind(6, now)
        .Run();
    CountLoginDay(login.accountId, now);
    // Read before the commit, on the same connection, so it sees the writes above and no other
    // writer can come between.
    auto summary = Summary(login.accountId);
    tx.Commit();
    return summary;
}

AccountSummary Store::RecordUserInfo(const UserInfoReport& report, std::int64_t now) {
    const std::string& account = report.login.accountId;
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    EnsureAccount(account, now);
    // The clamped value goes into both the report row and the total: an increase of -30 is stored
    // as 0 and leaves the total alone, while `body` still holds what was sent.
    const std::int64_t online = std::max<std::int64_t>(report.onlineTimeIncreased, 0);
    Statement(db_,
              "INSERT INTO user_info_reports(account_id, app_id, level, online_time_increased, "
              "body, received_at) VALUES(?1, ?2, ?3, ?4, ?5, ?6)")
        .Bind(1, account)
        .Bind(2, report.login.appId)
        .Bind(3, std::int64_t{report.level})
        .Bind(4, online)
        .Bind(5, report.body)
        .Bind(6, now)
        .Run();
    Statement(db_, "UPDATE accounts SET total_online_time = total_online_time + ?2 WHERE id = ?1")
        .Bind(1, account)
        .Bind(2, online)
        .Run();
    // Both statements must take account, code, value and time in this order. If a report names a
    // code twice, the later entry wins; codes it does not name keep their old value and time.
    const auto upsert = [&](const char* sql, const std::vector<CodeValue>& values) {
        for (const auto& entry : values)
            Statement(db_, sql)
                .Bind(1, account)
                .Bind(2, entry.code)
                .Bind(3, entry.value)
                .Bind(4, now)
                .Run();
    };
    upsert(
        "INSERT INTO user_assets(account_id, code, value, updated_at) VALUES(?1, ?2, ?3, ?4) "
        "ON CONFLICT(account_id, code) DO UPDATE SET value = excluded.value, "
        "updated_at = excluded.updated_at",
        report.assets);
    upsert(
        "INSERT INTO user_behaviours(account_id, code, value, updated_at) VALUES(?1, ?2, ?3, ?4) "
        "ON CONFLICT(account_id, code) DO UPDATE SET value = excluded.value, "
        "updated_at = excluded.updated_at",
        report.behaviours);
    CountLoginDay(account, now);
    auto summary = Summary(account);
    tx.Commit();
    return summary;
}

// The batch is stored whole or not at all, so after a failure it can be sent again without
// counting any upload twice. For a known id the first contents, received_at and position stay, and
// only `uploads` grows: an id sent three times has one row with 3.
void Store::StoreEvents(const std::vector<EventRecord>& events, std::int64_t now) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_);
    for (const auto& event : events)
        Statement(db_,
                  "INSERT INTO events(id, app_id, account_id, event_name, parameters_json, "
                  "event_time, local_time, received_at) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) "
                  "ON CONFLICT(id) DO UPDATE SET uploads = uploads + 1")
            .Bind(1, event.id)
            .Bind(2, event.appId)
            .Bind(3, event.accountId)
            .Bind(4, event.eventName)
            .Bind(5, event.parametersJson)
            .Bind(6, event.eventTime)
            .Bind(7, event.localTime)
            .Bind(8, now)
            .Run();
    tx.Commit();
}

std::vector<EventRecord> Store::Events() {
    std::lock_guard lock(mutex_);
    // Ordered by `seq`, that is by first arrival, not by the client's event times. The column
    // numbers below follow the order of this SELECT.
    Statement select(db_,
                     "SELECT id, app_id, account_id, event_name, parameters_json, event_time, "
                     "local_time, uploads FROM events ORDER BY seq");
    std::vector<EventRecord> events;
    while (select.Step()) {
        EventRecord event;
        event.id = select.Text(0);
        event.appId = select.Text(1);
        event.accountId = select.Text(2);
        event.eventName = select.Text(3);
        event.parametersJson = select.Text(4);
        event.eventTime = select.Int(5);
        event.localTime = select.Int(6);
        event.uploads = static_cast<int>(select.Int(7));
        events.push_back(std::move(event));
    }
    return events;
}

std::optional<AccountSummary> Store::Account(const std::string& accountId) {
    std::lock_guard lock(mutex_);
    Statement exists(db_, "SELECT 1 FROM accounts WHERE id = ?1");
    exists.Bind(1, accountId);
    // Checked separately because Summary cannot tell an unknown account from one without logins.
    if (!exists.Step()) return std::nullopt;
    return Summary(accountId);
}

std::int64_t Store::CountRows(const std::string& table) {
    // Table names cannot be bound: only the backend's own tables are counted.
    if (std::find(kTables.begin(), kTables.end(), table) == kTables.end())
        throw StoreError("Unknown table " + table);
    std::lock_guard lock(mutex_);
    Statement count(db_, ("SELECT COUNT(*) FROM " + table).c_str());
    // COUNT(*) without grouping yields exactly one row, even for an empty table, so the result of
    // Step needs no check.
    count.Step();
    return count.Int(0);
}

// Sorted by code so the order does not depend on when assets were reported; an unknown account
// gives an empty list.
std::vector<CodeValue> Store::Assets(const std::string& accountId) {
    std::lock_guard lock(mutex_);
    Statement select(db_,
                     "SELECT code, value FROM user_assets WHERE account_id = ?1 ORDER BY code");
    select.Bind(1, accountId);
    std::vector<CodeValue> assets;
    while (select.Step()) assets.push_back({select.Text(0), select.Int(1)});
    return assets;
}

}  // namespace CloudDev
