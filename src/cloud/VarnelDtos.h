#pragma once
/// Bodies of the cloud requests and the "data" of their answers. Requests write every member,
/// in the order listed, unset strings as JSON null. Answers are read strictly: a missing or null
/// member keeps its default, a member of the wrong type throws RecordFormatError.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cloud/VarnelCoreConfig.h"
#include "userdata/JsonFields.h"

namespace Tessik::App::Cloud {

using OptionalString = std::optional<std::string>;

/// Body of a bind: "accountId", "type", "appId", "userId", "userId2", "token", "refreshToken",
/// "boundDevice", "deviceId", "userName", "userHeader", "userEmail", "originalMessage".
struct ThirdPartyBindRequestInfo {
    OptionalString AccountId;
    OptionalString Type;
    OptionalString AppId;
    OptionalString UserId;
    OptionalString UserId2;
    OptionalString Token;
    OptionalString RefreshToken;
    OptionalString BoundDevice;
    OptionalString DeviceId;
    OptionalString UserName;
    OptionalString UserHeader;
    OptionalString UserEmail;
    OptionalString OriginalMessage;
};

/// Data of a bind answer: {"accountId"}.
struct ThirdPartyBindResponseInfo {
    std::string AccountId;
};

/// Body of the first-login report: "appId", "accountId", "isOrganic", "mediaSource",
/// "appVersion".
struct AppLoginInfoDto {
    OptionalString AppId;
    OptionalString AccountId;
    bool IsOrganic = true;
    OptionalString MediaSource;
    OptionalString AppVersion;
};

/// {"code", "value"}.
struct AssetDto {
    std::string Code;
    std::int64_t Value = 0;
};

/// {"code", "value"}.
struct BehaviourDto {
    std::string Code;
    std::int64_t Value = 0;
};

/// {"periodCode", "startTime", "endTime", "assetCode", "income", "consumption",
/// "assetDeltaValue", "isPeriodEnded"}.
struct UserPeriodicAssetDto {
    OptionalString PeriodCode;
    std::int64_t StartTime = 0;
    std::int64_t EndTime = 0;
    OptionalString AssetCode;
    std::int64_t Income = 0;
    std::int64_t Consumption = 0;
    std::int64_t AssetDeltaValue = 0;
    bool IsPeriodEnded = false;
};

/// Body of the user-info report: the first-login members, then "assets", "behaviours",
/// "onlineTimeIncreased", "abGroups", "invitationCode", "level", "periodicAssets".
struct UserInfoDto : AppLoginInfoDto {
    std::vector<AssetDto> Assets;
    std::vector<BehaviourDto> Behaviours;
    /// Milliseconds.
    std::int32_t OnlineTimeIncreased = 0;
    std::vector<AbGroupDto> AbGroups;
    OptionalString InvitationCode;
    std::int32_t Level = 0;
    std::vector<UserPeriodicAssetDto> PeriodicAssets;
};

/// Data of the first-login and user-info answers: {"isNewLogin", "loginDays",
/// "totalOnlineTime", "name", "headImage"}.
struct UserInfoResponseDto {
    bool IsNewLogin = false;
    std::int32_t LoginDays = 0;
    std::int64_t TotalOnlineTime = 0;
    std::string Name;
    std::string HeadImage;
};

/// One event record of the cloud reporter, uploaded and stored in the waiting list:
/// {"appId", "accountId", "eventName", "parametersJson", "eventTime", "localTime", "id"}.
struct LogEventDto {
    OptionalString AppId;
    /// None until the device is bound.
    OptionalString AccountId;
    std::string EventName;
    /// The JSON object text of the event's parameters, in parameter order.
    std::string ParametersJson;
    /// Server-aligned milliseconds when the event was logged.
    std::int64_t EventTime = 0;
    /// The local wall clock (as if UTC) when the event was logged.
    std::int64_t LocalTime = 0;
    /// A random UUID, lower case with hyphens.
    std::string Id;
    friend bool operator==(const LogEventDto&, const LogEventDto&) = default;
};

template <Json::BasicJson J>
void to_json(J& j, const ThirdPartyBindRequestInfo& value);
TESSIK_CLOUD_RECORD_JSON(ThirdPartyBindResponseInfo);
template <Json::BasicJson J>
void to_json(J& j, const AppLoginInfoDto& value);
template <Json::BasicJson J>
void to_json(J& j, const AssetDto& value);
template <Json::BasicJson J>
void to_json(J& j, const BehaviourDto& value);
template <Json::BasicJson J>
void to_json(J& j, const UserPeriodicAssetDto& value);
template <Json::BasicJson J>
void to_json(J& j, const UserInfoDto& value);
TESSIK_CLOUD_RECORD_JSON(UserInfoResponseDto);
TESSIK_CLOUD_RECORD_JSON(LogEventDto);

}  // namespace Tessik::App::Cloud
