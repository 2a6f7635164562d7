#pragma once
/// The asset side of the intercepts: the accessor through which the asset intercept reads the
/// user's balances, and the configuration of the asset-changed milestone events.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Task.h"
#include "userdata/Asset.h"
#include "userdata/JsonFields.h"

namespace Tessik::App::Assets::EventIntercepts {

/// Reads the user's current balances.
class IAssetAccessor {
public:
    virtual ~IAssetAccessor() = default;
    /// Fresh copies of the balances, in the record's order.
    virtual Engine::Task<std::vector<Asset>> GetAssets() = 0;
};

/// Thresholds of one asset's balance. JSON: {"assetCode", "eventName", "values"}.
struct AssetChangedEventConfiguration {
    std::string AssetCode;
    std::string EventName;
    std::vector<std::int64_t> Values;

    friend bool operator==(const AssetChangedEventConfiguration&,
                           const AssetChangedEventConfiguration&) = default;
};

template <Json::BasicJson J>
void to_json(J& j, const AssetChangedEventConfiguration& value);
template <Json::BasicJson J>
void from_json(const J& j, AssetChangedEventConfiguration& value);

}  // namespace Tessik::App::Assets::EventIntercepts
