#pragma once
/// Configuration records of the A/B group and event counter intercepts (they arrive inside the
/// cloud configuration's JSON) and the persisted counter record.

#include <cstdint>
#include <string>
#include <vector>

#include "userdata/AbGroup.h"
#include "userdata/JsonFields.h"

namespace Tessik::App::LogEvents::Intercepts {

/// An A/B group and the events to duplicate for it. JSON: {"name", "value", "eventNames"}.
struct AbGroupEvent : Users::AbGroup {
    /// Name patterns.
    std::vector<std::string> EventNames;

    friend bool operator==(const AbGroupEvent&, const AbGroupEvent&) = default;
};

/// Events to count and the counts that emit a milestone event. JSON: {"name", "countList"}.
struct EventCounterConfiguration {
    /// A name pattern.
    std::string Name;
    std::vector<std::int32_t> CountList;

    friend bool operator==(const EventCounterConfiguration&,
                           const EventCounterConfiguration&) = default;
};

/// One stored counter. JSON: {"name", "count"}.
struct EventCounterDao {
    /// The actual event name counted.
    std::string Name;
    std::int32_t Count = 0;

    friend bool operator==(const EventCounterDao&, const EventCounterDao&) = default;
};

template <Json::BasicJson J>
void to_json(J& j, const AbGroupEvent& value);
template <Json::BasicJson J>
void from_json(const J& j, AbGroupEvent& value);
template <Json::BasicJson J>
void to_json(J& j, const EventCounterConfiguration& value);
template <Json::BasicJson J>
void from_json(const J& j, EventCounterConfiguration& value);
template <Json::BasicJson J>
void to_json(J& j, const EventCounterDao& value);
template <Json::BasicJson J>
void from_json(const J& j, EventCounterDao& value);

}  // namespace Tessik::App::LogEvents::Intercepts
