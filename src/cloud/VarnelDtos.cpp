/*
 * Builds the JSON bodies of the client's requests and reads back its answers and log events.
 * Request types have writers only, while the bind response, the user info response and the log
 * event can also be read. The login members are written by one shared helper, which both the plain
 * login record and the larger user info record call after creating their object. Text members that
 * may be absent pass through OptionalText on the way out, and in the log event through
 * ReadOptional on the way in.
 */
#include "cloud/VarnelDtos.h"

#include <utility>

#include "cloud/detail/CloudJson.h"

namespace Tessik::App::Cloud {

using detail::OptionalText;

// Each key is assigned without a condition, so all of them appear in the object even when a member
// holds no text.
template <Json::BasicJson J>
void to_json(J& j, const ThirdPartyBindRequestInfo& value) {
    j = J::object();
    j["accountId"] = OptionalText<J>(value.AccountId);
    j["type"] = OptionalText<J>(value.Type);
    j["appId"] = OptionalText<J>(value.AppId);
    j["userId"] = OptionalText<J>(value.UserId);
    j["userId2"] = OptionalText<J>(value.UserId2);
    j["token"] = OptionalText<J>(value.Token);
    j["refreshToken"] = OptionalText<J>(value.RefreshToken);
    j["boundDevice"] = OptionalText<J>(value.BoundDevice);
    j["deviceId"] = OptionalText<J>(value.DeviceId);
    j["userName"] = OptionalText<J>(value.UserName);
    j["userHeader"] = OptionalText<J>(value.UserHeader);
    j["userEmail"] = OptionalText<J>(value.UserEmail);
    j["originalMessage"] = OptionalText<J>(value.OriginalMessage);
}

template <Json::BasicJson J>
void to_json(J& j, const ThirdPartyBindResponseInfo& value) {
    j = J::object();
    j["accountId"] = value.AccountId;
}

// An object without "accountId" is accepted and keeps the record's default, so a successful read
// does not prove that an id arrived. RequireObject turns away anything that is not an object.
template <Json::BasicJson J>
void from_json(const J& j, ThirdPartyBindResponseInfo& value) {
    constexpr std::string_view kRecord = "ThirdPartyBindResponseInfo";
    Json::RequireObject(j, kRecord);
    ThirdPartyBindResponseInfo r;
    Json::Read(j, kRecord, "accountId", r.AccountId);
    value = std::move(r);
}

// Adds its members to j without resetting it, so that a larger record can put them in front of its
// own. The caller must have made j an object first.
template <Json::BasicJson J>
void WriteAppLogin(J& j, const AppLoginInfoDto& value) {
    j["appId"] = OptionalText<J>(value.AppId);
    j["accountId"] = OptionalText<J>(value.AccountId);
    j["isOrganic"] = value.IsOrganic;
    j["mediaSource"] = OptionalText<J>(value.MediaSource);
    j["appVersion"] = OptionalText<J>(value.AppVersion);
}

template <Json::BasicJson J>
void to_json(J& j, const AppLoginInfoDto& value) {
    j = J::object();
    WriteAppLogin(j, value);
}

// The shape is the same as that of BehaviourDto, so once written only the enclosing key can tell
// the two apart.
template <Json::BasicJson J>
void to_json(J& j, const AssetDto& value) {
    j = J::object();
    j["code"] = value.Code;
    j["value"] = value.Value;
}

template <Json::BasicJson J>
void to_json(J& j, const BehaviourDto& value) {
    j = J::object();
    j["code"] = value.Code;
    j["value"] = value.Value;
}

// Copies the figures as held: assetDeltaValue is not computed here from income and consumption,
// nor isPeriodEnded from endTime.
template <Json::BasicJson J>
void to_json(J& j, const UserPeriodicAssetDto& value) {
    j = J::object();
    j["periodCode"] = OptionalText<J>(value.PeriodCode);
    j["startTime"] = value.StartTime;
    j["endTime"] = value.EndTime;
    j["assetCode"] = OptionalText<J>(value.AssetCode);
    j["income"] = value.Income;
    j["consumption"] = value.Consumption;
    j["assetDeltaValue"] = value.AssetDeltaValue;
    j["isPeriodEnded"] = value.IsPeriodEnded;
}

// A UserInfoDto is also accepted where an AppLoginInfoDto is expected, so without this overload
// the login writer could take it and drop the assets, behaviours and the rest.
template <Json::BasicJson J>
void to_json(J& j, const UserInfoDto& value) {
    j = J::object();
    // Has to follow the reset above; assigning a new object afterwards would lose the login
    // members.
    WriteAppLogin(j, value);
    j["assets"] = value.Assets;
    j["behaviours"] = value.Behaviours;
    j["onlineTimeIncreased"] = value.OnlineTimeIncreased;
    j["abGroups"] = value.AbGroups;
    j["invitationCode"] = OptionalText<J>(value.InvitationCode);
    j["level"] = value.Level;
    j["periodicAssets"] = value.PeriodicAssets;
}

template <Json::BasicJson J>
void to_json(J& j, const UserInfoResponseDto& value) {
    j = J::object();
    j["isNewLogin"] = value.IsNewLogin;
    j["loginDays"] = value.LoginDays;
    j["totalOnlineTime"] = value.TotalOnlineTime;
    j["name"] = value.Name;
    j["headImage"] = value.HeadImage;
}

// Builds a fresh record, so a member left out of this answer gets its default and does not carry
// over from an earlier answer held in value.
template <Json::BasicJson J>
void from_json(const J& j, UserInfoResponseDto& value) {
    constexpr std::string_view kRecord = "UserInfoResponseDto";
    Json::RequireObject(j, kRecord);
    UserInfoResponseDto r;
    Json::Read(j, kRecord, "isNewLogin", r.IsNewLogin);
    Json::Read(j, kRecord, "loginDays", r.LoginDays);
    Json::Read(j, kRecord, "totalOnlineTime", r.TotalOnlineTime);
    Json::Read(j, kRecord, "name", r.Name);
    Json::Read(j, kRecord, "headImage", r.HeadImage);
    value = std::move(r);
}

template <Json::BasicJson J>
void to_json(J& j, const LogEventDto& value) {
    j = J::object();
    j["appId"] = OptionalText<J>(value.AppId);
    j["accountId"] = OptionalText<J>(value.AccountId);
    j["eventName"] = value.EventName;
    j["parametersJson"] = value.ParametersJson;
    j["eventTime"] = value.EventTime;
    j["localTime"] = value.LocalTime;
    j["id"] = value.Id;
}

// Reads the same keys the writer produces, so an event can be stored as JSON and restored. A throw
// on any member leaves value untouched.
template <Json::BasicJson J>
void from_json(const J& j, LogEventDto& value) {
    constexpr std::string_view kRecord = "LogEventDto";
    Json::RequireObject(j, kRecord);
    LogEventDto r;
    // The two members written with OptionalText are read with ReadOptional to match; changing one
    // side alone could break the round trip.
    detail::ReadOptional(j, kRecord, "appId", r.AppId);
    detail::ReadOptional(j, kRecord, "accountId", r.AccountId);
    Json::Read(j, kRecord, "eventName", r.EventName);
    Json::Read(j, kRecord, "parametersJson", r.ParametersJson);
    Json::Read(j, kRecord, "eventTime", r.EventTime);
    Json::Read(j, kRecord, "localTime", r.LocalTime);
    Json::Read(j, kRecord, "id", r.Id);
    value = std::move(r);
}

// Instantiates the writer for both the sorted and the ordered JSON type, and no reader. The last
// line has no semicolon because each use supplies it.
#define TESSIK_CLOUD_WRITE_ONLY(Type)                    \
    template void to_json(nlohmann::json&, const Type&); \
    template void to_json(nlohmann::ordered_json&, const Type&)

TESSIK_CLOUD_WRITE_ONLY(ThirdPartyBindRequestInfo);
TESSIK_CLOUD_WRITE_ONLY(AppLoginInfoDto);
TESSIK_CLOUD_WRITE_ONLY(AssetDto);
TESSIK_CLOUD_WRITE_ONLY(BehaviourDto);
TESSIK_CLOUD_WRITE_ONLY(UserPeriodicAssetDto);
TESSIK_CLOUD_WRITE_ONLY(UserInfoDto);
// These types have a from_json as well, so they use the macro shared with the other record files.
// A type moved up to the write-only group would leave other translation units without a reader to
// link to.
TESSIK_RECORD_JSON_INSTANTIATE(ThirdPartyBindResponseInfo);
TESSIK_RECORD_JSON_INSTANTIATE(UserInfoResponseDto);
TESSIK_RECORD_JSON_INSTANTIATE(LogEventDto);

}  // namespace Tessik::App::Cloud
