#pragma once
/// Where the user's install came from.

#include <cstdint>
#include <string>

#include "userdata/JsonFields.h"

namespace Tessik::App::Users {

/// JSON: {"isOrganic", "lastModifiedTime", "mediaSource", "invitationCode",
/// "upperInvitationCode"}; missing members keep the defaults below.
struct AttributionData {
    /// The install was not attributed to a campaign.
    bool IsOrganic = true;
    /// When the attribution was last changed; 0 = never.
    std::int64_t LastModifiedTime = 0;
    std::string MediaSource;
    /// The user's own invitation code.
    std::string InvitationCode;
    /// The invitation code of the user who invited this one.
    std::string UpperInvitationCode;

    friend bool operator==(const AttributionData&, const AttributionData&) = default;
};

template <Json::BasicJson J>
void to_json(J& j, const AttributionData& value);
template <Json::BasicJson J>
void from_json(const J& j, AttributionData& value);

}  // namespace Tessik::App::Users
