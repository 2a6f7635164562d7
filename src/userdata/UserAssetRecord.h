#pragma once
/// One logged change of an asset balance.

#include <cstdint>
#include <string>

#include "userdata/JsonFields.h"

namespace Tessik::App::Assets {

/// JSON: {"flowId", "userId", "code", "valueOfBefore", "value", "source", "sourceId", "time"}.
struct UserAssetRecord {
    /// A new random GUID, 36 lower-case characters, made when the change is logged.
    std::string FlowId;
    std::string UserId;
    std::string Code;
    std::int64_t ValueOfBefore = 0;
    /// The signed change: the amount of an increase, the negated amount of a decrease.
    std::int64_t Value = 0;
    std::string Source;
    std::string SourceId;
    /// Unix milliseconds, UTC; stamped by increases only, 0 on decreases.
    std::int64_t Time = 0;

    friend bool operator==(const UserAssetRecord&, const UserAssetRecord&) = default;
};

template <Json::BasicJson J>
void to_json(J& j, const UserAssetRecord& value);
template <Json::BasicJson J>
void from_json(const J& j, UserAssetRecord& value);

}  // namespace Tessik::App::Assets
