/*
 * Converts between timestamps and UTC instants and finds day boundaries, with local time expressed
 * as an offset in seconds. Conversions of local readings go through ToUtc first and then share the
 * UTC path. Whatever needs the offset in force asks LocalOffsetSeconds, which prefers the running
 * Runtime's clock, so results follow that clock when one exists.
 */
#include "platform/TimeUtil.h"

#include <algorithm>
#include <limits>

#include "platform/Runtime.h"

namespace Engine {
namespace {
using namespace std::chrono;

template <class D>
UtcTime FromCount(std::int64_t count) {
    // The largest whole units the clock can hold; beyond them the multiplication would overflow.
    constexpr std::int64_t kMax = duration_cast<D>(UtcTime::duration::max()).count();
    constexpr std::int64_t kMin = duration_cast<D>(UtcTime::duration::min()).count();
    // Clamping happens in the caller's unit, before conversion. If the clock counts nanoseconds in
    // 64 bits, seconds are held to ±9223372036.
    return UtcTime(duration_cast<UtcTime::duration>(D(std::clamp(count, kMin, kMax))));
}

std::int32_t ClampToInt32(std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(
        v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The instant at which the local clock reads `wallClock`; `hint` is an offset near it.
UtcTime WallClockToUtc(UtcTime wallClock, std::int64_t hint) {
    // The offset depends on the instant, which is not known yet, so the hint gives an approximate
    // instant and the offset found there is the one taken off.
    return wallClock - seconds(TimeUtil::LocalOffsetSeconds(wallClock - seconds(hint)));
}

}  // namespace

UtcTime TimeUtil::UnixTimestampToDateTime(std::int64_t s) {
    return FromCount<seconds>(s);
}

UtcTime TimeUtil::UnixMillisecondsTimeStampToDateTime(std::int64_t ms) {
    return FromCount<milliseconds>(ms);
}

std::int32_t TimeUtil::DateTimeToUnixTimestamp(UtcTime t) {
    // duration_cast truncates toward zero, before and after 1970 alike.
    return ClampToInt32(duration_cast<seconds>(t.time_since_epoch()).count());
}

std::int32_t TimeUtil::DateTimeToUnixTimestamp(const DateTime& t) {
    return DateTimeToUnixTimestamp(ToUtc(t));
}

std::int64_t TimeUtil::DateTimeToUnixMillisecondsTimeStamp(UtcTime t) {
    return duration_cast<milliseconds>(t.time_since_epoch()).count();
}

std::int64_t TimeUtil::DateTimeToUnixMillisecondsTimeStamp(const DateTime& t) {
    return DateTimeToUnixMillisecondsTimeStamp(ToUtc(t));
}

UtcTime TimeUtil::ToUtc(const DateTime& t) {
    if (t.kind == DateTimeKind::Utc) return t.value;
    // The wall-clock reading is passed as if it were UTC, only to get a nearby offset as the hint.
    return WallClockToUtc(t.value, LocalOffsetSeconds(t.value));
}

TimeUtil::Span TimeUtil::TimePast(UtcTime later, UtcTime previous) {
    return later > previous ? later - previous : Span::zero();
}

int TimeUtil::MonthsPast(UtcTime later, UtcTime previous) {
    if (later < previous) return 0;
    auto monthIndex = [](UtcTime t) {
        // floor goes to the earlier day even before 1970, where truncation would move an instant
        // into the following day.
        year_month_day d{floor<days>(t)};
        return static_cast<int>(d.year()) * 12 + static_cast<int>(static_cast<unsigned>(d.month()));
    };
    // November 2023 is 24287 and February 2024 is 24290, so the result is 3.
    return monthIndex(later) - monthIndex(previous);
}

UtcTime TimeUtil::UtcMidnight(UtcTime t) {
    return floor<days>(t);
}

UtcTime TimeUtil::NextUtcMidnight(UtcTime t) {
    return floor<days>(t) + days(1);
}

UtcTime TimeUtil::LocalMidnight(UtcTime t, std::int64_t offsetSeconds) {
    // Shifts into local time, cuts to the day and shifts back. With an offset of 3600, 23:30 UTC
    // is 00:30 local the next day, so the result is 23:00 UTC.
    return UtcTime(floor<days>(t + seconds(offsetSeconds))) - seconds(offsetSeconds);
}

UtcTime TimeUtil::NextLocalMidnight(UtcTime t, std::int64_t offsetSeconds) {
    return LocalMidnight(t, offsetSeconds) + days(1);
}

UtcTime TimeUtil::LocalMidnight(UtcTime t) {
    // The offset at midnight may differ from the one at `t` (a daylight-saving change that day).
    std::int64_t offset = LocalOffsetSeconds(t);
    // If clocks went from +1 to +2 hours earlier that day, the hint is 7200 but the lookup near
    // midnight finds 3600, which is the offset used.
    return WallClockToUtc(floor<days>(t + seconds(offset)), offset);
}

UtcTime TimeUtil::NextLocalMidnight(UtcTime t) {
    std::int64_t offset = LocalOffsetSeconds(t);
    // The day is added to the wall-clock reading, not to the instant, so a local day of 23 or 25
    // hours still ends at its own midnight.
    return WallClockToUtc(floor<days>(t + seconds(offset)) + days(1), offset);
}

std::int64_t TimeUtil::LocalOffsetSeconds(UtcTime t) {
    if (Runtime* rt = Runtime::TryCurrent()) return rt->clock().LocalOffsetSeconds(t);
    // Built on the first call without a Runtime, then reused.
    static const SystemClock machine;
    return machine.LocalOffsetSeconds(t);
}

}  // namespace Engine
