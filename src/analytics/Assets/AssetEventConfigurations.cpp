/*
 * Converts milestone configurations to and from JSON. The template bodies live in this source
 * file, so the instantiation at the end must cover the JSON types that other files use.
 */
#include "analytics/Assets/AssetEventConfigurations.h"

#include <utility>

namespace Tessik::App::Assets::EventIntercepts {

template <Json::BasicJson J>
void to_json(J& j, const AssetChangedEventConfiguration& value) {
    j = J::object();
    j["assetCode"] = value.AssetCode;
    j["eventName"] = value.EventName;
    j["values"] = value.Values;
}

template <Json::BasicJson J>
void from_json(const J& j, AssetChangedEventConfiguration& value) {
    constexpr std::string_view kRecord = "AssetChangedEventConfiguration";
    Json::RequireObject(j, kRecord);
    // Fields are read into a local record first, so an exception midway leaves the caller's value
    // unchanged.
    AssetChangedEventConfiguration r;
    Json::Read(j, kRecord, "assetCode", r.AssetCode);
    Json::Read(j, kRecord, "eventName", r.EventName);
    Json::ReadValueList(j, kRecord, "values", r.Values);
    value = std::move(r);
}

TESSIK_RECORD_JSON_INSTANTIATE(AssetChangedEventConfiguration);

}  // namespace Tessik::App::Assets::EventIntercepts
