/*
 * Finds a user's values by scanning a list from the front, and converts them and their change log
 * to and from JSON. Set finds or creates the entry, logs the old and new value, stores the new one
 * and notifies last, so a subscriber sees list and log already in step. Reading fills a fresh
 * record and then moves it into the target.
 */
#include "userdata/UserAppData.h"

#include <utility>

#include "userdata/detail/RecordSupport.h"

namespace Tessik::App::Users {

std::int64_t UserAppData::GetAppData(std::string_view code) const {
    for (const auto& data : AppDatas) {
        if (data.Code == code) return data.Value;
    }
    return 0;
}

void UserAppData::Set(std::string code, std::int64_t value, std::string source,
                      std::string sourceId) {
    AppData* entry = nullptr;
    for (auto& data : AppDatas) {
        if (data.Code == code) {
            entry = &data;
            break;
        }
    }
    // A first Set of 5 appends the entry at 0, so its log record holds 0 before and 5 after, and
    // subscribers get (code, 5, 0).
    if (entry == nullptr) entry = &AppDatas.emplace_back(AppData{code, 0});
    const std::int64_t old = entry->Value;

    // Appending to Records cannot move the AppDatas entry.
    Records.push_back(detail::NewChangeRecord<UserAppDataRecord>(
        UserId, code, old, value, std::move(source), std::move(sourceId),
        detail::NowUnixMilliseconds()));

    entry->Value = value;
    // Nothing uses entry after this: a subscriber may call Set again, which can grow AppDatas and
    // leave the pointer dangling.
    if (!AppDataChanged.empty()) AppDataChanged.Invoke(code, value, old);
}

template <Json::BasicJson J>
void to_json(J& j, const AppData& value) {
    j = J::object();
    j["code"] = value.Code;
    j["value"] = value.Value;
}

template <Json::BasicJson J>
void from_json(const J& j, AppData& value) {
    constexpr std::string_view kRecord = "AppData";
    Json::RequireObject(j, kRecord);
    AppData r;
    Json::Read(j, kRecord, "code", r.Code);
    Json::Read(j, kRecord, "value", r.Value);
    value = std::move(r);
}

template <Json::BasicJson J>
void to_json(J& j, const UserAppDataRecord& value) {
    detail::ChangeRecordToJson(j, value);
}

template <Json::BasicJson J>
void from_json(const J& j, UserAppDataRecord& value) {
    detail::ChangeRecordFromJson(j, "UserAppDataRecord", value);
}

template <Json::BasicJson J>
void to_json(J& j, const UserAppData& value) {
    j = J::object();
    j["userId"] = value.UserId;
    j["appDatas"] = value.AppDatas;
    j["records"] = value.Records;
}

template <Json::BasicJson J>
void from_json(const J& j, UserAppData& value) {
    constexpr std::string_view kRecord = "UserAppData";
    Json::RequireObject(j, kRecord);
    // A bad member throws before value is touched, so the target keeps its old data.
    UserAppData r;
    Json::Read(j, kRecord, "userId", r.UserId);
    Json::ReadList(j, kRecord, "appDatas", r.AppDatas);
    Json::ReadList(j, kRecord, "records", r.Records);
    value = std::move(r);
}

TESSIK_RECORD_JSON_INSTANTIATE(AppData);
TESSIK_RECORD_JSON_INSTANTIATE(UserAppDataRecord);
TESSIK_RECORD_JSON_INSTANTIATE(UserAppData);

}  // namespace Tessik::App::Users
