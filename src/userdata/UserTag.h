#pragma once
/// A named tag on a user, with the date-time of its last change.

#include <chrono>
#include <cstdint>
#include <optional>
#include <ratio>
#include <string>
#include <string_view>

#include "userdata/JsonFields.h"

namespace Tessik::App::Users {

/// 100-nanosecond ticks: the finest step of the JSON date-time text.
using DateTimeTicks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
/// A UTC date-time from 0001-01-01T00:00:00 to 9999-12-31T23:59:59.9999999.
using DateTime = std::chrono::sys_time<DateTimeTicks>;

/// 0001-01-01T00:00:00, the default of a new tag.
DateTime MinDateTime();
DateTime MaxDateTime();

/// ISO 8601 text: "yyyy-MM-ddTHH:mm:ss", a fraction of up to seven digits without trailing
/// zeros, then "Z"; the minimum date-time (an unset value) is written without "Z". Values
/// outside the range above are clamped.
std::string FormatDateTime(DateTime value);
/// Reads the form above; an offset ("+02:00") is converted to UTC, text without a zone is taken
/// as UTC. Nothing for any other text or a date outside the range.
std::optional<DateTime> ParseDateTime(std::string_view text);

/// JSON: {"name", "value", "lastModifiedTime"}.
struct UserTag {
    std::string Name;
    std::string Value;
    DateTime LastModifiedTime = MinDateTime();

    friend bool operator==(const UserTag&, const UserTag&) = default;
};

template <Json::BasicJson J>
void to_json(J& j, const UserTag& value);
template <Json::BasicJson J>
void from_json(const J& j, UserTag& value);

}  // namespace Tessik::App::Users
