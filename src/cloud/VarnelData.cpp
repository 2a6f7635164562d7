/*
 * Saves and restores the client's local state as JSON, with the user record nested inside. Both
 * readers fill a local record and assign it at the end, so a failure anywhere, even in a nested
 * record, leaves the caller's object unchanged. The nested user and attribution records are
 * located first and then passed to their own readers, while the lists go through ReadList.
 */
#include "cloud/VarnelData.h"

#include <utility>

namespace Tessik::App::Cloud {

template <Json::BasicJson J>
void to_json(J& j, const UserInfo& value) {
    j = J::object();
    j["Level"] = value.Level;
    j["VarnelId"] = value.VarnelId;
    j["UserName"] = value.UserName;
    j["HeadImageUrl"] = value.HeadImageUrl;
    j["IsNewLogin"] = value.IsNewLogin;
    j["LoginDays"] = value.LoginDays;
    j["TotalOnlineTime"] = value.TotalOnlineTime;
}

template <Json::BasicJson J>
void from_json(const J& j, UserInfo& value) {
    constexpr std::string_view kRecord = "UserInfo";
    Json::RequireObject(j, kRecord);
    UserInfo r;
    Json::Read(j, kRecord, "Level", r.Level);
    Json::Read(j, kRecord, "VarnelId", r.VarnelId);
    Json::Read(j, kRecord, "UserName", r.UserName);
    Json::Read(j, kRecord, "HeadImageUrl", r.HeadImageUrl);
    Json::Read(j, kRecord, "IsNewLogin", r.IsNewLogin);
    Json::Read(j, kRecord, "LoginDays", r.LoginDays);
    Json::Read(j, kRecord, "TotalOnlineTime", r.TotalOnlineTime);
    value = std::move(r);
}

// Copies IsFirstOpen as it stands; writing does not clear the flag.
template <Json::BasicJson J>
void to_json(J& j, const VarnelData& value) {
    j = J::object();
    j["IsFirstOpen"] = value.IsFirstOpen;
    j["FirstLoginSuccessed"] = value.FirstLoginSuccessed;
    j["DeviceId"] = value.DeviceId;
    j["AbGroups"] = value.AbGroups;
    j["User"] = value.User;
    j["ControlData"] = value.ControlData;
    j["Attribution"] = value.Attribution;
    j["ThirdPartyUsers"] = value.ThirdPartyUsers;
}

// An empty object loads as a new state: IsFirstOpen true, and a user with Level 1 and IsNewLogin
// true.
template <Json::BasicJson J>
void from_json(const J& j, VarnelData& value) {
    constexpr std::string_view kRecord = "VarnelData";
    Json::RequireObject(j, kRecord);
    VarnelData r;
    Json::Read(j, kRecord, "IsFirstOpen", r.IsFirstOpen);
    Json::Read(j, kRecord, "FirstLoginSuccessed", r.FirstLoginSuccessed);
    Json::Read(j, kRecord, "DeviceId", r.DeviceId);
    Json::ReadList(j, kRecord, "AbGroups", r.AbGroups);
    // With no "User" member the default user stays. A partial one such as {"Level":7} gives Level
    // 7 and leaves LoginDays at 0.
    if (const J* user = Json::Member(j, "User")) from_json(*user, r.User);
    Json::Read(j, kRecord, "ControlData", r.ControlData);
    if (const J* attribution = Json::Member(j, "Attribution"))
        from_json(*attribution, r.Attribution);
    Json::ReadList(j, kRecord, "ThirdPartyUsers", r.ThirdPartyUsers);
    value = std::move(r);
}

// UserInfo and VarnelData are instantiated here because their template bodies are not in the
// header.
TESSIK_RECORD_JSON_INSTANTIATE(UserInfo);
TESSIK_RECORD_JSON_INSTANTIATE(VarnelData);

}  // namespace Tessik::App::Cloud
