// JSON of the small user records: attribution, outside-service accounts, A/B groups.

#include <utility>

#include "userdata/AbGroup.h"
#include "userdata/AttributionData.h"
#include "userdata/ThirdPartyUser.h"
#include "userdata/detail/RecordSupport.h"

namespace Tessik::App::Users {

template <Json::BasicJson J>
void to_json(J& j, const AttributionData& value) {
    // Starts from an empty object, so whatever j held before is dropped. With an ordered JSON type
    // the members come out in the order they are assigned here.
    j = J::object();
    j["isOrganic"] = value.IsOrganic;
    j["lastModifiedTime"] = value.LastModifiedTime;
    j["mediaSource"] = value.MediaSource;
    j["invitationCode"] = value.InvitationCode;
    j["upperInvitationCode"] = value.UpperInvitationCode;
}

template <Json::BasicJson J>
void from_json(const J& j, AttributionData& value) {
    constexpr std::string_view kRecord = "AttributionData";
    Json::RequireObject(j, kRecord);
    // Fills a local record and moves it into value after the last read, so a read that throws
    // leaves the caller's record as it was.
    AttributionData r;
    Json::Read(j, kRecord, "isOrganic", r.IsOrganic);
    Json::Read(j, kRecord, "lastModifiedTime", r.LastModifiedTime);
    Json::Read(j, kRecord, "mediaSource", r.MediaSource);
    Json::Read(j, kRecord, "invitationCode", r.InvitationCode);
    Json::Read(j, kRecord, "upperInvitationCode", r.UpperInvitationCode);
    value = std::move(r);
}

// The keys written here are spelled out again in from_json. A key changed on one side only would
// leave stored fields unfound on loading.
template <Json::BasicJson J>
void to_json(J& j, const ThirdPartyUser& value) {
    j = J::object();
    j["type"] = value.Type;
    j["appId"] = value.AppId;
    j["userId"] = value.UserId;
    j["userId2"] = value.UserId2;
}

template <Json::BasicJson J>
void from_json(const J& j, ThirdPartyUser& value) {
    constexpr std::string_view kRecord = "ThirdPartyUser";
    Json::RequireObject(j, kRecord);
    ThirdPartyUser r;
    Json::Read(j, kRecord, "type", r.Type);
    Json::Read(j, kRecord, "appId", r.AppId);
    Json::Read(j, kRecord, "userId", r.UserId);
    Json::Read(j, kRecord, "userId2", r.UserId2);
    value = std::move(r);
}

template <Json::BasicJson J>
void to_json(J& j, const AbGroup& value) {
    j = J::object();
    j["name"] = value.Name;
    j["value"] = value.Value;
}

template <Json::BasicJson J>
void from_json(const J& j, AbGroup& value) {
    constexpr std::string_view kRecord = "AbGroup";
    Json::RequireObject(j, kRecord);
    AbGroup r;
    Json::Read(j, kRecord, "name", r.Name);
    Json::Read(j, kRecord, "value", r.Value);
    value = std::move(r);
}

// The template bodies are in this source file, so other files can link only against the JSON types
// instantiated here. A new record type needs its own line, or its users fail to link.
TESSIK_RECORD_JSON_INSTANTIATE(AttributionData);
TESSIK_RECORD_JSON_INSTANTIATE(ThirdPartyUser);
TESSIK_RECORD_JSON_INSTANTIATE(AbGroup);

}  // namespace Tessik::App::Users
