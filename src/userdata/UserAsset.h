#pragma once
/// A user's asset balances, the log of changes made in this run, and per-period statistics.
/// Main thread only; notifications run synchronously inside AddAsset / SubAsset.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "userdata/Asset.h"
#include "userdata/JsonFields.h"
#include "userdata/Notification.h"
#include "userdata/UserAssetRecord.h"
#include "userdata/UserPeriodicAsset.h"

namespace Tessik::App::Assets {

/// JSON: {"userId", "assets", "periodicAssets"}; `Records` is never written or read, so a
/// record read back starts with an empty change log. A missing or null list reads as empty.
class UserAsset {
public:
    std::string UserId;
    /// Balances in the order in which codes were first met; one entry per code when changed
    /// only through the operations below (lookups take the first match).
    std::vector<Asset> Assets;
    std::vector<UserPeriodicAsset> PeriodicAssets;
    /// Changes made through AddAsset / SubAsset since creation or the last ClearRecords().
    std::vector<UserAssetRecord> Records;

    /// (code, newValue, oldValue) after an increase by a positive amount.
    Notification<const std::string&, std::int64_t, std::int64_t> AssetIncreased;
    /// (code, newValue, oldValue) after SubAsset with a non-zero amount (a negative amount
    /// raises it although the balance grew).
    Notification<const std::string&, std::int64_t, std::int64_t> AssetReduced;

    /// The balance of the first entry with this code; 0 when there is none. Creates nothing.
    std::int64_t GetAsset(std::string_view code) const;

    /// Same as AddAsset(code, value, "", "").
    std::int64_t AddAsset(std::string code, std::int64_t value);
    /// Logs the change (stamped with the current UTC time), adds `value` to the balance
    /// (creating the entry at 0 if needed; wraps on 64-bit overflow, no floor), raises
    /// AssetIncreased when value > 0, and returns the balance read after the notification.
    std::int64_t AddAsset(std::string code, std::int64_t value, std::string source,
                          std::string sourceId);
    /// Logs the change (Value = -value, Time 0), subtracts `value` without any check, raises
    /// AssetReduced when value != 0, and returns the balance read after the notification.
    std::int64_t SubAsset(std::string code, std::int64_t value, std::string source = "",
                          std::string sourceId = "");

    /// Empties the change log.
    void ClearRecords();

private:
    enum class Change { Increase, Decrease };
    std::int64_t Apply(std::string code, std::int64_t value, std::string source,
                       std::string sourceId, Change change);
};

template <Json::BasicJson J>
void to_json(J& j, const UserAsset& value);
template <Json::BasicJson J>
void from_json(const J& j, UserAsset& value);

}  // namespace Tessik::App::Assets
