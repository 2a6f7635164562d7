#pragma once
/// A user's application values with a log of every change, stored together with the values.
/// Main thread only; the notification runs synchronously inside Set.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "userdata/JsonFields.h"
#include "userdata/Notification.h"

namespace Tessik::App::Users {

/// One application value. JSON: {"code", "value"}.
struct AppData {
    std::string Code;
    std::int64_t Value = 0;

    friend bool operator==(const AppData&, const AppData&) = default;
};

/// One logged Set. JSON: {"flowId", "userId", "code", "valueOfBefore", "value", "source",
/// "sourceId", "time"}.
struct UserAppDataRecord {
    /// A new random GUID, 36 lower-case characters, made when the change is logged.
    std::string FlowId;
    std::string UserId;
    std::string Code;
    std::int64_t ValueOfBefore = 0;
    /// The value set (not a difference).
    std::int64_t Value = 0;
    std::string Source;
    std::string SourceId;
    /// Unix milliseconds, UTC.
    std::int64_t Time = 0;

    friend bool operator==(const UserAppDataRecord&, const UserAppDataRecord&) = default;
};

/// JSON: {"userId", "appDatas", "records"}; the change log is stored with the values and grows
/// with every Set until the owner replaces it. A missing or null list reads as empty.
class UserAppData {
public:
    std::string UserId;
    /// Values in the order in which codes were first set.
    std::vector<AppData> AppDatas;
    std::vector<UserAppDataRecord> Records;

    /// (code, newValue, oldValue) after every Set, also when the value did not change.
    Notification<const std::string&, std::int64_t, std::int64_t> AppDataChanged;

    /// The value of the first entry with this code; 0 when there is none. Creates nothing.
    std::int64_t GetAppData(std::string_view code) const;
    /// Logs the change (stamped with the current UTC time), sets the value (creating the entry
    /// if needed) and raises AppDataChanged.
    void Set(std::string code, std::int64_t value, std::string source, std::string sourceId);
};

template <Json::BasicJson J>
void to_json(J& j, const AppData& value);
template <Json::BasicJson J>
void from_json(const J& j, AppData& value);
template <Json::BasicJson J>
void to_json(J& j, const UserAppDataRecord& value);
template <Json::BasicJson J>
void from_json(const J& j, UserAppDataRecord& value);
template <Json::BasicJson J>
void to_json(J& j, const UserAppData& value);
template <Json::BasicJson J>
void from_json(const J& j, UserAppData& value);

}  // namespace Tessik::App::Users
