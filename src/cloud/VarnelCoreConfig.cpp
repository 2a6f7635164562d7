/*
 * Converts the remote configuration and its member records between structs and JSON, with a writer
 * and a reader template for each type. The writers fill a fresh object in a fixed key order; the
 * readers build a new record and hand it over only once its members have been read. Parse and
 * ToJson start at the outermost pair, and writing a list member reaches the smaller records'
 * writers through argument-dependent lookup. GetEnabledEvents works on the loaded lists alone,
 * without touching JSON.
 */
#include "cloud/VarnelCoreConfig.h"

#include <utility>

#include "cloud/detail/CloudJson.h"

namespace Tessik::App::Cloud {

// The order of the assignments is the key order in an ordered_json, so moving a line changes the
// text that AbGroupsJson and ToJson produce. A plain nlohmann::json sorts its keys instead.
template <Json::BasicJson J>
void to_json(J& j, const AbGroupDto& value) {
    // Starting from an empty object discards whatever j held, so no stale key survives.
    j = J::object();
    j["name"] = value.Name;
    j["value"] = value.Value;
    j["abGroupConfigTime"] = value.AbGroupConfigTime;
    j["time"] = value.Time;
}

// Fills a local record and assigns it last, so a throw midway leaves value as it was. Members
// missing from the JSON therefore come out with their declared defaults, not with what value held
// before: reading {"name":"a"} over a record whose Time is 5 gives Time 0. The other readers here
// follow the same pattern.
template <Json::BasicJson J>
void from_json(const J& j, AbGroupDto& value) {
    constexpr std::string_view kRecord = "AbGroupDto";
    Json::RequireObject(j, kRecord);
    AbGroupDto r;
    Json::Read(j, kRecord, "name", r.Name);
    Json::Read(j, kRecord, "value", r.Value);
    Json::Read(j, kRecord, "abGroupConfigTime", r.AbGroupConfigTime);
    Json::Read(j, kRecord, "time", r.Time);
    value = std::move(r);
}

template <Json::BasicJson J>
void to_json(J& j, const EnabledEvent& value) {
    j = J::object();
    j["name"] = value.Name;
    j["events"] = value.Events;
}

template <Json::BasicJson J>
void from_json(const J& j, EnabledEvent& value) {
    constexpr std::string_view kRecord = "EnabledEvent";
    Json::RequireObject(j, kRecord);
    EnabledEvent r;
    Json::Read(j, kRecord, "name", r.Name);
    // ReadValueList is used for lists of plain strings; lists of records go through ReadList.
    Json::ReadValueList(j, kRecord, "events", r.Events);
    value = std::move(r);
}

template <Json::BasicJson J>
void to_json(J& j, const AbGroupValueConfigurationDto& value) {
    j = J::object();
    j["value"] = value.Value;
    j["strategyValue"] = value.StrategyValue;
}

template <Json::BasicJson J>
void from_json(const J& j, AbGroupValueConfigurationDto& value) {
    constexpr std::string_view kRecord = "AbGroupValueConfigurationDto";
    Json::RequireObject(j, kRecord);
    AbGroupValueConfigurationDto r;
    Json::Read(j, kRecord, "value", r.Value);
    Json::Read(j, kRecord, "strategyValue", r.StrategyValue);
    value = std::move(r);
}

template <Json::BasicJson J>
void to_json(J& j, const AbGroupConfigurationDto& value) {
    j = J::object();
    j["name"] = value.Name;
    j["values"] = value.Values;
    j["defaultValue"] = value.DefaultValue;
    j["strategyName"] = value.StrategyName;
    j["lastModifyTime"] = value.LastModifyTime;
}

template <Json::BasicJson J>
void from_json(const J& j, AbGroupConfigurationDto& value) {
    constexpr std::string_view kRecord = "AbGroupConfigurationDto";
    Json::RequireObject(j, kRecord);
    AbGroupConfigurationDto r;
    Json::Read(j, kRecord, "name", r.Name);
    // A value entry with a member of the wrong type throws out of this reader too, so one bad
    // entry rejects the whole configuration around it.
    Json::ReadList(j, kRecord, "values", r.Values);
    Json::Read(j, kRecord, "defaultValue", r.DefaultValue);
    Json::Read(j, kRecord, "strategyName", r.StrategyName);
    Json::Read(j, kRecord, "lastModifyTime", r.LastModifyTime);
    value = std::move(r);
}

template <Json::BasicJson J>
void to_json(J& j, const AbGroupControlDataDto& value) {
    j = J::object();
    j["abGroupName"] = value.AbGroupName;
    j["abGroupValue"] = value.AbGroupValue;
    j["controlData"] = value.ControlData;
}

// The control data stays a string and is not parsed here, so malformed content inside it goes
// unnoticed at load.
template <Json::BasicJson J>
void from_json(const J& j, AbGroupControlDataDto& value) {
    constexpr std::string_view kRecord = "AbGroupControlDataDto";
    Json::RequireObject(j, kRecord);
    AbGroupControlDataDto r;
    Json::Read(j, kRecord, "abGroupName", r.AbGroupName);
    Json::Read(j, kRecord, "abGroupValue", r.AbGroupValue);
    Json::Read(j, kRecord, "controlData", r.ControlData);
    value = std::move(r);
}

template <Json::BasicJson J>
void to_json(J& j, const AssetStatisticalPeriodConfigurationDto& value) {
    j = J::object();
    j["code"] = value.Code;
    j["description"] = value.Description;
    j["periodDuration"] = value.PeriodDuration;
    j["periodStartExpression"] = value.PeriodStartExpression;
}

// The start expression is kept as text; nothing in this reader evaluates or checks it.
template <Json::BasicJson J>
void from_json(const J& j, AssetStatisticalPeriodConfigurationDto& value) {
    constexpr std::string_view kRecord = "AssetStatisticalPeriodConfigurationDto";
    Json::RequireObject(j, kRecord);
    AssetStatisticalPeriodConfigurationDto r;
    Json::Read(j, kRecord, "code", r.Code);
    Json::Read(j, kRecord, "description", r.Description);
    Json::Read(j, kRecord, "periodDuration", r.PeriodDuration);
    Json::Read(j, kRecord, "periodStartExpression", r.PeriodStartExpression);
    value = std::move(r);
}

template <Json::BasicJson J>
void to_json(J& j, const VarnelCoreConfig& value) {
    j = J::object();
    j["id"] = value.Id;
    j["appId"] = value.AppId;
    j["eventCounters"] = value.EventCounters;
    j["abGroupEvents"] = value.AbGroupEvents;
    j["assetChangedEvents"] = value.AssetChangedEvents;
    j["varnelEvents"] = value.VarnelEvents;
    j["enabledEvents"] = value.EnabledEvents;
    j["controlData"] = value.ControlData;
    j["controlDataVersion"] = value.ControlDataVersion;
    j["assetEventParameterName"] = value.AssetEventParameterName;
    // The key and the field differ here: "abGroups" on the next line belongs to
    // AbGroupConfigurations, not to AbGroups.
    j["userAbGroups"] = value.AbGroups;
    j["abGroups"] = value.AbGroupConfigurations;
    j["abGroupControlDatas"] = value.AbGroupControlDatas;
    j["invitationCode"] = value.InvitationCode;
    j["assetStatisticalPeriods"] = value.AssetStatisticalPeriods;
    j["countryCode"] = value.CountryCode;
    j["isBanned"] = value.IsBanned;
}

template <Json::BasicJson J>
void from_json(const J& j, VarnelCoreConfig& value) {
    constexpr std::string_view kRecord = "VarnelCoreConfig";
    Json::RequireObject(j, kRecord);
    VarnelCoreConfig r;
    Json::Read(j, kRecord, "id", r.Id);
    Json::Read(j, kRecord, "appId", r.AppId);
    Json::ReadList(j, kRecord, "eventCounters", r.EventCounters);
    Json::ReadList(j, kRecord, "abGroupEvents", r.AbGroupEvents);
    Json::ReadList(j, kRecord, "assetChangedEvents", r.AssetChangedEvents);
    Json::ReadValueList(j, kRecord, "varnelEvents", r.VarnelEvents);
    Json::ReadList(j, kRecord, "enabledEvents", r.EnabledEvents);
    Json::Read(j, kRecord, "controlData", r.ControlData);
    Json::Read(j, kRecord, "controlDataVersion", r.ControlDataVersion);
    Json::Read(j, kRecord, "assetEventParameterName", r.AssetEventParameterName);
    // Swapping this key with "abGroups" would not fail loudly. A test definition also has a "name"
    // but no "value", so it would load as an AbGroupDto with an empty Value and zero times.
    Json::ReadList(j, kRecord, "userAbGroups", r.AbGroups);
    Json::ReadList(j, kRecord, "abGroups", r.AbGroupConfigurations);
    Json::ReadList(j, kRecord, "abGroupControlDatas", r.AbGroupControlDatas);
    Json::Read(j, kRecord, "invitationCode", r.InvitationCode);
    Json::ReadList(j, kRecord, "assetStatisticalPeriods", r.AssetStatisticalPeriods);
    Json::Read(j, kRecord, "countryCode", r.CountryCode);
    Json::Read(j, kRecord, "isBanned", r.IsBanned);
    value = std::move(r);
}

// The name match is exact and case-sensitive, and the search stops at the first hit, so a later
// entry with the same name is ignored rather than merged. The result is a copy. A matching entry
// with no events gives the same empty list as no match, so callers cannot tell the two apart.
std::vector<std::string> VarnelCoreConfig::GetEnabledEvents(
    std::string_view logEventReporterProvider) const {
    for (const auto& enabled : EnabledEvents)
        if (enabled.Name == logEventReporterProvider) return enabled.Events;
    return {};
}

// Malformed or empty text fails in the parse step, well-formed text of the wrong shape in
// from_json. The text {} is accepted and gives the defaults, such as Id 0 and IsBanned false.
VarnelCoreConfig VarnelCoreConfig::Parse(std::string_view text) {
    return nlohmann::json::parse(text).get<VarnelCoreConfig>();
}

// Goes through ordered_json because a plain json would sort the keys and put "abGroupControlDatas"
// ahead of "id".
std::string VarnelCoreConfig::ToJson() const {
    // The parentheses matter: with braces, nlohmann's initializer-list constructor could wrap the
    // object in an extra array.
    return detail::Dump(nlohmann::ordered_json(*this));
}

// An empty vector gives the text [], not null, because the vector converts to a JSON array
// whatever its size.
std::string AbGroupsJson(const std::vector<AbGroupDto>& groups) {
    return detail::Dump(nlohmann::ordered_json(groups));
}

// The template bodies are visible only in this source file, so other translation units link
// against these instantiations. A record added to the header needs its own line here, after its
// definitions.
TESSIK_RECORD_JSON_INSTANTIATE(AbGroupDto);
TESSIK_RECORD_JSON_INSTANTIATE(EnabledEvent);
TESSIK_RECORD_JSON_INSTANTIATE(AbGroupValueConfigurationDto);
TESSIK_RECORD_JSON_INSTANTIATE(AbGroupConfigurationDto);
TESSIK_RECORD_JSON_INSTANTIATE(AbGroupControlDataDto);
TESSIK_RECORD_JSON_INSTANTIATE(AssetStatisticalPeriodConfigurationDto);
TESSIK_RECORD_JSON_INSTANTIATE(VarnelCoreConfig);

}  // namespace Tessik::App::Cloud
