#pragma once
/// The remote configuration of the cloud client and its member records. It arrives in the
/// "data" of the configuration answer and is cached as a file; both are read with the strict
/// readers of userdata/JsonFields.h: a missing or null member keeps its default, a member of the
/// wrong type makes the whole configuration unreadable (RecordFormatError).
///
/// Two A/B members: "userAbGroups" (`AbGroups`) holds the user's assignments, "abGroups"
/// (`AbGroupConfigurations`) the test definitions.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analytics/Assets/AssetEventConfigurations.h"
#include "analytics/Intercepts/InterceptConfigurations.h"
#include "userdata/JsonFields.h"

namespace Tessik::App::Cloud {

/// A user's group in an A/B test as the server assigned it.
/// JSON: {"name", "value", "abGroupConfigTime", "time"}.
struct AbGroupDto {
    std::string Name;
    std::string Value;
    std::int64_t AbGroupConfigTime = 0;
    std::int64_t Time = 0;
    friend bool operator==(const AbGroupDto&, const AbGroupDto&) = default;
};

/// The events one reporter takes. JSON: {"name", "events"}.
struct EnabledEvent {
    /// A reporter's Name.
    std::string Name;
    /// Name patterns.
    std::vector<std::string> Events;
    friend bool operator==(const EnabledEvent&, const EnabledEvent&) = default;
};

/// JSON: {"value", "strategyValue"}.
struct AbGroupValueConfigurationDto {
    std::string Value;
    std::string StrategyValue;
    friend bool operator==(const AbGroupValueConfigurationDto&,
                           const AbGroupValueConfigurationDto&) = default;
};

/// An A/B test definition (carried, not used by the client).
/// JSON: {"name", "values", "defaultValue", "strategyName", "lastModifyTime"}.
struct AbGroupConfigurationDto {
    std::string Name;
    std::vector<AbGroupValueConfigurationDto> Values;
    std::string DefaultValue;
    std::string StrategyName;
    std::int64_t LastModifyTime = 0;
    friend bool operator==(const AbGroupConfigurationDto&,
                           const AbGroupConfigurationDto&) = default;
};

/// JSON: {"abGroupName", "abGroupValue", "controlData"} (carried, not used by the client).
struct AbGroupControlDataDto {
    std::string AbGroupName;
    std::string AbGroupValue;
    std::string ControlData;
    friend bool operator==(const AbGroupControlDataDto&, const AbGroupControlDataDto&) = default;
};

/// JSON: {"code", "description", "periodDuration", "periodStartExpression"} (carried, not used
/// by the client).
struct AssetStatisticalPeriodConfigurationDto {
    std::string Code;
    std::string Description;
    std::int64_t PeriodDuration = 0;
    std::string PeriodStartExpression;
    friend bool operator==(const AssetStatisticalPeriodConfigurationDto&,
                           const AssetStatisticalPeriodConfigurationDto&) = default;
};

/// The remote configuration. Members in declaration order: "id", "appId", "eventCounters",
/// "abGroupEvents", "assetChangedEvents", "varnelEvents", "enabledEvents", "controlData",
/// "controlDataVersion", "assetEventParameterName", "userAbGroups", "abGroups",
/// "abGroupControlDatas", "invitationCode", "assetStatisticalPeriods", "countryCode",
/// "isBanned". Every list is empty in a new configuration.
struct VarnelCoreConfig {
    std::int64_t Id = 0;
    std::int64_t AppId = 0;
    std::vector<LogEvents::Intercepts::EventCounterConfiguration> EventCounters;
    std::vector<LogEvents::Intercepts::AbGroupEvent> AbGroupEvents;
    std::vector<Assets::EventIntercepts::AssetChangedEventConfiguration> AssetChangedEvents;
    std::vector<std::string> VarnelEvents;
    std::vector<EnabledEvent> EnabledEvents;
    std::string ControlData;
    std::int32_t ControlDataVersion = 0;
    std::string AssetEventParameterName;
    /// The user's groups as the server assigned them ("userAbGroups").
    std::vector<AbGroupDto> AbGroups;
    /// The test definitions ("abGroups").
    std::vector<AbGroupConfigurationDto> AbGroupConfigurations;
    std::vector<AbGroupControlDataDto> AbGroupControlDatas;
    std::string InvitationCode;
    std::vector<AssetStatisticalPeriodConfigurationDto> AssetStatisticalPeriods;
    std::string CountryCode;
    bool IsBanned = false;

    /// The Events of the first EnabledEvent named `logEventReporterProvider`, or an empty list.
    std::vector<std::string> GetEnabledEvents(std::string_view logEventReporterProvider) const;

    /// Parses a configuration from JSON text; throws (nlohmann's parse_error or
    /// RecordFormatError) when the text is not one.
    static VarnelCoreConfig Parse(std::string_view text);
    /// Compact JSON text, members in declaration order.
    std::string ToJson() const;

    friend bool operator==(const VarnelCoreConfig&, const VarnelCoreConfig&) = default;
};

/// The JSON array text of A/B groups, as sent in requests and event parameters.
std::string AbGroupsJson(const std::vector<AbGroupDto>& groups);

#define TESSIK_CLOUD_RECORD_JSON(Type)     \
    template <Json::BasicJson J>           \
    void to_json(J& j, const Type& value); \
    template <Json::BasicJson J>           \
    void from_json(const J& j, Type& value)

TESSIK_CLOUD_RECORD_JSON(AbGroupDto);
TESSIK_CLOUD_RECORD_JSON(EnabledEvent);
TESSIK_CLOUD_RECORD_JSON(AbGroupValueConfigurationDto);
TESSIK_CLOUD_RECORD_JSON(AbGroupConfigurationDto);
TESSIK_CLOUD_RECORD_JSON(AbGroupControlDataDto);
TESSIK_CLOUD_RECORD_JSON(AssetStatisticalPeriodConfigurationDto);
TESSIK_CLOUD_RECORD_JSON(VarnelCoreConfig);

}  // namespace Tessik::App::Cloud
