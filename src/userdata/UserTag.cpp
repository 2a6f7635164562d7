/*
 * Turns tags into JSON and back, carrying the time of the last change as ISO 8601 text.
 * FormatDateTime forces a value into the supported range, while ParseDateTime refuses anything
 * outside it. The two must stay in step: the minimum date-time is written without a zone, and text
 * without a zone is read as UTC, so an unset tag survives a round trip.
 */
#include "userdata/UserTag.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "userdata/detail/RecordSupport.h"

namespace Tessik::App::Users {

using namespace std::chrono;

DateTime MinDateTime() {
    return DateTime(sys_days{year{1} / January / 1});
}

DateTime MaxDateTime() {
    // The last tick before year 10000. Both limits fit easily in 64-bit ticks counted from 1970,
    // about -6.2e17 and 2.5e18.
    return DateTime(sys_days{year{10000} / January / 1}) - DateTimeTicks{1};
}

std::string FormatDateTime(DateTime value) {
    value = std::clamp(value, MinDateTime(), MaxDateTime());
    // floor rounds towards the past, so the ticks within the day stay non-negative before 1970
    // too. One tick before 1970 gives 1969-12-31 with 863,999,999,999 ticks, written as
    // 23:59:59.9999999.
    const auto day = floor<days>(value);
    const year_month_day date{day};
    const std::int64_t ticks = (value - day).count();
    const std::int64_t seconds = ticks / 10'000'000;
    const std::int64_t fraction = ticks % 10'000'000;

    char buffer[48];
    int n = std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d",
                          static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                          static_cast<unsigned>(date.day()), static_cast<int>(seconds / 3600),
                          static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    std::string text(buffer, static_cast<std::size_t>(n));
    if (fraction != 0) {
        std::snprintf(buffer, sizeof buffer, ".%07lld", static_cast<long long>(fraction));
        std::string digits(buffer);
        // The fraction is not zero here, so at least one digit stays after the point: 5,000,000
        // ticks become ".5000000", then ".5".
        digits.erase(digits.find_last_not_of('0') + 1);
        text += digits;
    }
    // An unset value carries no time zone, as a default date-time is written by the original.
    if (value != MinDateTime()) text += 'Z';
    return text;
}

namespace {

// Reads exactly count ASCII digits starting at `at`. Signs, spaces and text that is too short
// fail, and out is then left unchanged.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& out) {
    if (at + count > text.size()) return false;
    int v = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    out = v;
    return true;
}

}  // namespace

std::optional<DateTime> ParseDateTime(std::string_view text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // The length test has to come before the single characters are indexed; only the first Digits
    // call, which checks its own bounds, may precede it.
    if (!Digits(text, 0, 4, y) || text.size() < 19 || text[4] != '-' || !Digits(text, 5, 2, mo) ||
        text[7] != '-' || !Digits(text, 8, 2, d) || text[10] != 'T' || !Digits(text, 11, 2, h) ||
        text[13] != ':' || !Digits(text, 14, 2, mi) || text[16] != ':' || !Digits(text, 17, 2, s)) {
        return std::nullopt;
    }
    const year_month_day date{year{y}, month{static_cast<unsigned>(mo)},
                              day{static_cast<unsigned>(d)}};
    // date.ok() refuses days such as 30 February but accepts year 0, hence the separate test. A
    // leap second written as 60 is refused.
    if (y < 1 || !date.ok() || h > 23 || mi > 59 || s > 59) return std::nullopt;

    std::size_t at = 19;
    std::int64_t fraction = 0;
    if (at < text.size() && text[at] == '.') {
        ++at;
        std::size_t digits = 0;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            // Digits beyond the seventh are finer than a tick and dropped.
            if (digits < 7) fraction = fraction * 10 + (text[at] - '0');
            ++digits;
            ++at;
        }
        if (digits == 0) return std::nullopt;
        // Scales a short fraction to ticks: ".5" has one digit, so 5 is multiplied by ten six
        // times to 5,000,000.
        for (std::size_t i = digits; i < 7; ++i) fraction *= 10;
    }

    seconds offset{0};
    if (at < text.size()) {
        if (text[at] == 'Z' && at + 1 == text.size()) {
            at = text.size();
        } else if ((text[at] == '+' || text[at] == '-') && at + 6 == text.size() &&
                   text[at + 3] == ':') {
            int oh = 0, om = 0;
            if (!Digits(text, at + 1, 2, oh) || !Digits(text, at + 4, 2, om) || oh > 23 ||
                om > 59) {
                return std::nullopt;
            }
            offset = hours{oh} + minutes{om};
            if (text[at] == '-') offset = -offset;
        } else {
            return std::nullopt;
        }
    }

    // Local time minus its offset is UTC: 12:00 at +02:00 becomes 10:00. The range is tested
    // afterwards because the offset can push a valid local date past either limit.
    DateTime value = DateTime(sys_days{date}) + hours{h} + minutes{mi} + seconds{s} +
                     DateTimeTicks{fraction} - offset;
    if (value < MinDateTime() || value > MaxDateTime()) return std::nullopt;
    return value;
}

template <Json::BasicJson J>
void to_json(J& j, const UserTag& value) {
    j = J::object();
    j["name"] = value.Name;
    j["value"] = value.Value;
    j["lastModifiedTime"] = FormatDateTime(value.LastModifiedTime);
}

template <Json::BasicJson J>
void from_json(const J& j, UserTag& value) {
    constexpr std::string_view kRecord = "UserTag";
    Json::RequireObject(j, kRecord);
    UserTag r;
    Json::Read(j, kRecord, "name", r.Name);
    Json::Read(j, kRecord, "value", r.Value);
    // Without a member here the tag keeps the minimum date-time. Text that does not parse is an
    // error and is not treated as unset.
    if (const J* m = Json::Member(j, "lastModifiedTime")) {
        std::string text;
        Json::ReadValue(*m, kRecord, "lastModifiedTime", text);
        auto parsed = ParseDateTime(text);
        if (!parsed)
            Json::Fail(kRecord, "lastModifiedTime", "an ISO 8601 date-time", "\"" + text + "\"");
        r.LastModifiedTime = *parsed;
    }
    value = std::move(r);
}

TESSIK_RECORD_JSON_INSTANTIATE(UserTag);

}  // namespace Tessik::App::Users
