#pragma once
/// The user's account at an outside service.

#include <string>

#include "userdata/JsonFields.h"

namespace Tessik::App::Users {

/// JSON: {"type", "appId", "userId", "userId2"}.
struct ThirdPartyUser {
    /// Which service (the callers fix the values, e.g. "Device").
    std::string Type;
    /// The application id at that service.
    std::string AppId;
    std::string UserId;
    /// A second id the service gives.
    std::string UserId2;

    friend bool operator==(const ThirdPartyUser&, const ThirdPartyUser&) = default;
};

template <Json::BasicJson J>
void to_json(J& j, const ThirdPartyUser& value);
template <Json::BasicJson J>
void from_json(const J& j, ThirdPartyUser& value);

}  // namespace Tessik::App::Users
