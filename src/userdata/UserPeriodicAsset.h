#pragma once
/// Statistics of one asset over one statistical period. Entries arrive with the stored record;
/// nothing on the device creates or updates them.

#include <cstdint>
#include <string>

#include "userdata/JsonFields.h"

namespace Tessik::App::Assets {

/// JSON: {"accountId", "periodCode", "startTime", "endTime", "assetCode", "income",
/// "consumption", "assetDeltaValue", "isPeriodEnded"}.
struct UserPeriodicAsset {
    std::string AccountId;
    std::string PeriodCode;
    std::int64_t StartTime = 0;
    std::int64_t EndTime = 0;
    std::string AssetCode;
    /// Total increase in the period.
    std::int64_t Income = 0;
    /// Total decrease in the period.
    std::int64_t Consumption = 0;
    /// Net change in the period.
    std::int64_t AssetDeltaValue = 0;
    bool IsPeriodEnded = false;

    friend bool operator==(const UserPeriodicAsset&, const UserPeriodicAsset&) = default;
};

template <Json::BasicJson J>
void to_json(J& j, const UserPeriodicAsset& value);
template <Json::BasicJson J>
void from_json(const J& j, UserPeriodicAsset& value);

}  // namespace Tessik::App::Assets
