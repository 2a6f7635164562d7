/*
 * Counts behaviours by code and converts the counters to and from JSON. Add finds or creates a
 * counter, stores the new sum, notifies for positive amounts and returns the counter as it stands
 * after subscribers have run. Unlike a balance change, nothing is logged.
 */
#include "userdata/UserBehaviour.h"

#include <utility>

#include "userdata/detail/RecordSupport.h"

namespace Tessik::App::Users {

std::int64_t UserBehaviour::GetBehaviour(std::string_view code) const {
    for (const auto& behaviour : Behaviours) {
        if (behaviour.Code == code) return behaviour.Value;
    }
    return 0;
}

// With a counter at 4, Add of 2 notifies with (code, 6, 4); if a subscriber then adds 1 more, this
// outer call returns 7.
std::int64_t UserBehaviour::Add(std::string code, std::int64_t value) {
    // The list size stands for "not found". With 3 entries and no match, index stays 3, which is
    // exactly where push_back puts the new one.
    std::size_t index = Behaviours.size();
    for (std::size_t i = 0; i < Behaviours.size(); ++i) {
        if (Behaviours[i].Code == code) {
            index = i;
            break;
        }
    }
    if (index == Behaviours.size()) Behaviours.push_back(Behaviour{code, 0});

    const std::int64_t old = Behaviours[index].Value;
    const std::int64_t now = detail::WrappingAdd(old, value);
    Behaviours[index].Value = now;
    if (value > 0 && !BehaviourChanged.empty()) BehaviourChanged.Invoke(code, now, old);

    // A subscriber may have changed the counter (seen in the result) or moved the entry.
    if (index < Behaviours.size() && Behaviours[index].Code == code) {
        return Behaviours[index].Value;
    }
    for (const auto& behaviour : Behaviours) {
        if (behaviour.Code == code) return behaviour.Value;
    }
    // Reached when a subscriber removed the code; gives the sum stored before the notification.
    return now;
}

template <Json::BasicJson J>
void to_json(J& j, const Behaviour& value) {
    j = J::object();
    j["code"] = value.Code;
    j["value"] = value.Value;
}

template <Json::BasicJson J>
void from_json(const J& j, Behaviour& value) {
    constexpr std::string_view kRecord = "Behaviour";
    Json::RequireObject(j, kRecord);
    Behaviour r;
    Json::Read(j, kRecord, "code", r.Code);
    Json::Read(j, kRecord, "value", r.Value);
    value = std::move(r);
}

template <Json::BasicJson J>
void to_json(J& j, const UserBehaviour& value) {
    j = J::object();
    j["userId"] = value.UserId;
    j["behaviours"] = value.Behaviours;
}

template <Json::BasicJson J>
void from_json(const J& j, UserBehaviour& value) {
    constexpr std::string_view kRecord = "UserBehaviour";
    Json::RequireObject(j, kRecord);
    UserBehaviour r;
    Json::Read(j, kRecord, "userId", r.UserId);
    Json::ReadList(j, kRecord, "behaviours", r.Behaviours);
    // Replaces the data but keeps the target's subscribers, since assigning a Notification does
    // nothing.
    value = std::move(r);
}

TESSIK_RECORD_JSON_INSTANTIATE(Behaviour);
TESSIK_RECORD_JSON_INSTANTIATE(UserBehaviour);

}  // namespace Tessik::App::Users
