/*
 * Converts the intercept records to and from JSON. Each reader fills a local record and moves it
 * into the target as its last step, so a field that throws leaves the target unchanged.
 */
#include "analytics/Intercepts/InterceptConfigurations.h"

#include <utility>

namespace Tessik::App::LogEvents::Intercepts {

template <Json::BasicJson J>
void to_json(J& j, const AbGroupEvent& value) {
    // The base fields go in first, and eventNames is then added to the same object.
    to_json(j, static_cast<const Users::AbGroup&>(value));
    j["eventNames"] = value.EventNames;
}

template <Json::BasicJson J>
void from_json(const J& j, AbGroupEvent& value) {
    constexpr std::string_view kRecord = "AbGroupEvent";
    AbGroupEvent r;
    from_json(j, static_cast<Users::AbGroup&>(r));
    Json::ReadValueList(j, kRecord, "eventNames", r.EventNames);
    value = std::move(r);
}

template <Json::BasicJson J>
void to_json(J& j, const EventCounterConfiguration& value) {
    j = J::object();
    j["name"] = value.Name;
    j["countList"] = value.CountList;
}

template <Json::BasicJson J>
void from_json(const J& j, EventCounterConfiguration& value) {
    constexpr std::string_view kRecord = "EventCounterConfiguration";
    // Checked before any field is looked up, so a value of another kind is turned down as a whole.
    Json::RequireObject(j, kRecord);
    EventCounterConfiguration r;
    Json::Read(j, kRecord, "name", r.Name);
    Json::ReadValueList(j, kRecord, "countList", r.CountList);
    value = std::move(r);
}

template <Json::BasicJson J>
void to_json(J& j, const EventCounterDao& value) {
    j = J::object();
    j["name"] = value.Name;
    j["count"] = value.Count;
}

template <Json::BasicJson J>
void from_json(const J& j, EventCounterDao& value) {
    constexpr std::string_view kRecord = "EventCounterDao";
    Json::RequireObject(j, kRecord);
    EventCounterDao r;
    Json::Read(j, kRecord, "name", r.Name);
    Json::Read(j, kRecord, "count", r.Count);
    value = std::move(r);
}

// The header only declares these templates, so other sources can link to them only if each record
// is instantiated here, where the definitions are visible.
TESSIK_RECORD_JSON_INSTANTIATE(AbGroupEvent);
TESSIK_RECORD_JSON_INSTANTIATE(EventCounterConfiguration);
TESSIK_RECORD_JSON_INSTANTIATE(EventCounterDao);

}  // namespace Tessik::App::LogEvents::Intercepts
