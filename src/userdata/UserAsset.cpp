/*
 * Changes a user's asset balances and converts them to and from JSON. Both AddAsset forms and
 * SubAsset go through Apply, which finds or creates the balance, logs a signed change, stores the
 * new balance, notifies and then looks the balance up again for its result. Subscribers run inside
 * that call and may change the same object, so after notifying, Apply trusts no earlier position
 * in the list.
 */
#include "userdata/UserAsset.h"

#include <utility>

#include "userdata/detail/RecordSupport.h"

namespace Tessik::App::Assets {

namespace {

// Returns an index, not a reference, because a later append can reallocate the list; the caller
// can still check an index against the size and the code. A new code starts at 0.
std::size_t FindOrAppend(std::vector<Asset>& assets, const std::string& code) {
    for (std::size_t i = 0; i < assets.size(); ++i) {
        if (assets[i].Code == code) return i;
    }
    assets.push_back(Asset{code, 0});
    return assets.size() - 1;
}

}  // namespace

std::int64_t UserAsset::GetAsset(std::string_view code) const {
    for (const auto& asset : Assets) {
        if (asset.Code == code) return asset.Value;
    }
    return 0;
}

std::int64_t UserAsset::AddAsset(std::string code, std::int64_t value) {
    return Apply(std::move(code), value, "", "", Change::Increase);
}

std::int64_t UserAsset::AddAsset(std::string code, std::int64_t value, std::string source,
                                 std::string sourceId) {
    return Apply(std::move(code), value, std::move(source), std::move(sourceId), Change::Increase);
}

std::int64_t UserAsset::SubAsset(std::string code, std::int64_t value, std::string source,
                                 std::string sourceId) {
    return Apply(std::move(code), value, std::move(source), std::move(sourceId), Change::Decrease);
}

// Balances stay as they are. Until this is called the log grows with each AddAsset or SubAsset,
// zero amounts included.
void UserAsset::ClearRecords() {
    Records.clear();
}

// With 100 coins, SubAsset of 30 logs 100 before and a change of -30, stores 70 and raises
// AssetReduced(code, 70, 100). AddAsset of -30 also ends at 70, but raises nothing, since
// AssetIncreased needs a positive amount. Neither path checks for a negative balance.
std::int64_t UserAsset::Apply(std::string code, std::int64_t value, std::string source,
                              std::string sourceId, Change change) {
    const bool increase = change == Change::Increase;
    std::size_t index = FindOrAppend(Assets, code);
    const std::int64_t old = Assets[index].Value;
    // Plain negation of the lowest 64-bit value is undefined behaviour; the wrapping helper
    // returns that same value instead.
    const std::int64_t delta = increase ? value : detail::WrappingNegate(value);

    // The change is logged before the balance moves, so a subscriber finds it in Records.
    Records.push_back(detail::NewChangeRecord<UserAssetRecord>(
        UserId, code, old, delta, std::move(source), std::move(sourceId),
        increase ? detail::NowUnixMilliseconds() : 0));

    const std::int64_t now = detail::WrappingAdd(old, delta);
    Assets[index].Value = now;

    // The new balance is already stored here, so a subscriber can read it or make a nested change.
    // now and old are local copies: a nested change does not alter what this call reports.
    if (increase && value > 0 && !AssetIncreased.empty()) AssetIncreased.Invoke(code, now, old);
    if (!increase && value != 0 && !AssetReduced.empty()) AssetReduced.Invoke(code, now, old);

    // A subscriber may have changed this balance (seen in the result) or the list itself
    // (the entry may have moved); read the balance afresh.
    if (index < Assets.size() && Assets[index].Code == code) return Assets[index].Value;
    for (const auto& asset : Assets) {
        if (asset.Code == code) return asset.Value;
    }
    // Reached when a subscriber removed the entry; the result is then the balance this call had
    // stored.
    return now;
}

// ---------------------------------------------------------------- JSON

template <Json::BasicJson J>
void to_json(J& j, const Asset& value) {
    j = J::object();
    j["code"] = value.Code;
    j["value"] = value.Value;
}

template <Json::BasicJson J>
void from_json(const J& j, Asset& value) {
    constexpr std::string_view kRecord = "Asset";
    Json::RequireObject(j, kRecord);
    Asset r;
    Json::Read(j, kRecord, "code", r.Code);
    Json::Read(j, kRecord, "value", r.Value);
    value = std::move(r);
}

template <Json::BasicJson J>
void to_json(J& j, const UserAssetRecord& value) {
    detail::ChangeRecordToJson(j, value);
}

template <Json::BasicJson J>
void from_json(const J& j, UserAssetRecord& value) {
    detail::ChangeRecordFromJson(j, "UserAssetRecord", value);
}

template <Json::BasicJson J>
void to_json(J& j, const UserPeriodicAsset& value) {
    j = J::object();
    j["accountId"] = value.AccountId;
    j["periodCode"] = value.PeriodCode;
    j["startTime"] = value.StartTime;
    j["endTime"] = value.EndTime;
    j["assetCode"] = value.AssetCode;
    j["income"] = value.Income;
    j["consumption"] = value.Consumption;
    j["assetDeltaValue"] = value.AssetDeltaValue;
    j["isPeriodEnded"] = value.IsPeriodEnded;
}

template <Json::BasicJson J>
void from_json(const J& j, UserPeriodicAsset& value) {
    constexpr std::string_view kRecord = "UserPeriodicAsset";
    Json::RequireObject(j, kRecord);
    // The totals, the net change and the ended flag are taken as stored; none is worked out from
    // the others or checked against them.
    UserPeriodicAsset r;
    Json::Read(j, kRecord, "accountId", r.AccountId);
    Json::Read(j, kRecord, "periodCode", r.PeriodCode);
    Json::Read(j, kRecord, "startTime", r.StartTime);
    Json::Read(j, kRecord, "endTime", r.EndTime);
    Json::Read(j, kRecord, "assetCode", r.AssetCode);
    Json::Read(j, kRecord, "income", r.Income);
    Json::Read(j, kRecord, "consumption", r.Consumption);
    Json::Read(j, kRecord, "assetDeltaValue", r.AssetDeltaValue);
    Json::Read(j, kRecord, "isPeriodEnded", r.IsPeriodEnded);
    value = std::move(r);
}

template <Json::BasicJson J>
void to_json(J& j, const UserAsset& value) {
    j = J::object();
    j["userId"] = value.UserId;
    j["assets"] = value.Assets;
    j["periodicAssets"] = value.PeriodicAssets;
}

template <Json::BasicJson J>
void from_json(const J& j, UserAsset& value) {
    constexpr std::string_view kRecord = "UserAsset";
    Json::RequireObject(j, kRecord);
    // Everything that can throw on a malformed member runs on this local record, so a failed read
    // leaves the target's balances and its change log alone.
    UserAsset r;
    Json::Read(j, kRecord, "userId", r.UserId);
    Json::ReadList(j, kRecord, "assets", r.Assets);
    Json::ReadList(j, kRecord, "periodicAssets", r.PeriodicAssets);
    // The change log belongs to this run only: whatever the target held is dropped too.
    value = std::move(r);
    value.Records.clear();
}

// The template bodies are in this .cpp, so other sources link against these instantiations; a new
// record type needs its own line.
TESSIK_RECORD_JSON_INSTANTIATE(Asset);
TESSIK_RECORD_JSON_INSTANTIATE(UserAssetRecord);
TESSIK_RECORD_JSON_INSTANTIATE(UserPeriodicAsset);
TESSIK_RECORD_JSON_INSTANTIATE(UserAsset);

}  // namespace Tessik::App::Assets
