#pragma once
/// The backend's SQLite database: accounts and their bindings, logins, user-info reports with
/// the latest assets and behaviours, events (one row per id) and the nonces of the signature
/// window. Every value reaches SQL through a bound parameter.
///
/// Thread-safe: one connection, one lock. The database runs in WAL mode, so the sqlite3 shell
/// can read it while the backend writes. Failures throw StoreError.

#include <sqlite3.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace CloudDev {

class StoreError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A bind request as received; absent strings are empty. Tokens are not part of it: the
/// backend never keeps an outside service's credentials.
struct BindInfo {
    std::string accountId;
    std::string type;
    std::string appId;
    std::string userId;
    std::string userId2;
    std::string boundDevice;
    std::string deviceId;
    std::string userName;
    std::string userHeader;
    std::string userEmail;
    std::string originalMessage;
};

/// What the login and user-info answers tell the client about its account.
struct AccountSummary {
    std::string id;
    bool isNewLogin = true;
    int loginDays = 0;
    std::int64_t totalOnlineTime = 0;
    std::string name;
    std::string headImage;
};

struct CodeValue {
    std::string code;
    std::int64_t value = 0;
};

struct LoginInfo {
    std::string accountId;
    std::string appId;
    bool isOrganic = true;
    std::string mediaSource;
    std::string appVersion;
};

struct UserInfoReport {
    LoginInfo login;
    int level = 0;
    std::int64_t onlineTimeIncreased = 0;
    std::vector<CodeValue> assets;
    std::vector<CodeValue> behaviours;
    /// The report as received, kept verbatim.
    std::string body;
};

struct EventRecord {
    std::string id;
    std::string appId;
    std::string accountId;
    std::string eventName;
    std::string parametersJson;
    std::int64_t eventTime = 0;
    std::int64_t localTime = 0;
    /// How many uploads carried this id (read back only).
    int uploads = 0;
};

class Store {
public:
    /// Opens or creates the database at `path` and its tables.
    explicit Store(const std::string& path);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    /// Records `nonce` until `expiresAt` (ms); false when it is already on record. Forgets the
    /// nonces that expired before `now`.
    bool RememberNonce(const std::string& nonce, std::int64_t expiresAt, std::int64_t now);

    /// The account bound to (type, appId, userId): the one it was first bound to, else
    /// `info.accountId` (created when unknown), else `newAccountId`, created. A non-device
    /// binding gives an account without a name or picture its user name and header.
    std::string Bind(const BindInfo& info, const std::string& newAccountId, std::int64_t now);

    /// Notes a login (creating an unknown account) and counts its day.
    AccountSummary RecordLogin(const LoginInfo& login, std::int64_t now);
    /// Keeps the report, adds its online time (negative counts as 0), replaces the account's
    /// assets and behaviours of the codes it names and counts the day.
    AccountSummary RecordUserInfo(const UserInfoReport& report, std::int64_t now);

    /// Stores each record once per id; a repeated id only counts one more upload.
    void StoreEvents(const std::vector<EventRecord>& events, std::int64_t now);

    // Reading back, for tests and tools.
    std::vector<EventRecord> Events();
    std::optional<AccountSummary> Account(const std::string& accountId);
    std::int64_t CountRows(const std::string& table);
    std::vector<CodeValue> Assets(const std::string& accountId);

private:
    void Execute(const char* sql);
    void EnsureAccount(const std::string& accountId, std::int64_t now);
    void CountLoginDay(const std::string& accountId, std::int64_t now);
    AccountSummary Summary(const std::string& accountId);

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
};

}  // namespace CloudDev
