#pragma once
/// The cloud client's persisted state, stored through the local storage under "varnelData", and
/// the user record it holds. Member names are the declared ones ("IsFirstOpen", "User", …); the
/// records inside keep their own names ("isOrganic", "type", "name" …).

#include <cstdint>
#include <string>
#include <vector>

#include "cloud/VarnelCoreConfig.h"
#include "userdata/AttributionData.h"
#include "userdata/JsonFields.h"
#include "userdata/ThirdPartyUser.h"

namespace Tessik::App::Cloud {

/// The user as the cloud knows them. JSON: {"Level", "VarnelId", "UserName", "HeadImageUrl",
/// "IsNewLogin", "LoginDays", "TotalOnlineTime"}.
struct UserInfo {
    std::int32_t Level = 1;
    /// The cloud account id; empty until the device is bound.
    std::string VarnelId;
    std::string UserName;
    std::string HeadImageUrl;
    bool IsNewLogin = true;
    std::int32_t LoginDays = 0;
    std::int64_t TotalOnlineTime = 0;
    friend bool operator==(const UserInfo&, const UserInfo&) = default;
};

/// JSON: {"IsFirstOpen", "FirstLoginSuccessed", "DeviceId", "AbGroups", "User", "ControlData",
/// "Attribution", "ThirdPartyUsers"}. Missing members keep the defaults below.
struct VarnelData {
    /// True while nothing was ever stored; every save stores false.
    bool IsFirstOpen = true;
    bool FirstLoginSuccessed = false;
    std::string DeviceId;
    std::vector<AbGroupDto> AbGroups;
    UserInfo User;
    std::string ControlData;
    Users::AttributionData Attribution;
    std::vector<Users::ThirdPartyUser> ThirdPartyUsers;
    friend bool operator==(const VarnelData&, const VarnelData&) = default;
};

TESSIK_CLOUD_RECORD_JSON(UserInfo);
TESSIK_CLOUD_RECORD_JSON(VarnelData);

}  // namespace Tessik::App::Cloud
