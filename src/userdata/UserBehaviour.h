#pragma once
/// A user's behaviour counters. Main thread only; the notification runs synchronously inside
/// Add.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "userdata/JsonFields.h"
#include "userdata/Notification.h"

namespace Tessik::App::Users {

/// One counter. JSON: {"code", "value"}.
struct Behaviour {
    std::string Code;
    std::int64_t Value = 0;

    friend bool operator==(const Behaviour&, const Behaviour&) = default;
};

/// JSON: {"userId", "behaviours"}; a missing or null list reads as empty.
class UserBehaviour {
public:
    std::string UserId;
    std::vector<Behaviour> Behaviours;

    /// (code, newValue, oldValue) after Add with a positive amount.
    Notification<const std::string&, std::int64_t, std::int64_t> BehaviourChanged;

    /// The counter of the first entry with this code; 0 when there is none. Creates nothing.
    std::int64_t GetBehaviour(std::string_view code) const;
    /// Adds `value` (creating the entry at 0 if needed, also for 0; wraps on 64-bit overflow),
    /// raises BehaviourChanged when value > 0, and returns the counter read after the
    /// notification. No change record is kept.
    std::int64_t Add(std::string code, std::int64_t value);
};

template <Json::BasicJson J>
void to_json(J& j, const Behaviour& value);
template <Json::BasicJson J>
void from_json(const J& j, Behaviour& value);
template <Json::BasicJson J>
void to_json(J& j, const UserBehaviour& value);
template <Json::BasicJson J>
void from_json(const J& j, UserBehaviour& value);

}  // namespace Tessik::App::Users
