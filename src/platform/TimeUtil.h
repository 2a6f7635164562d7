#pragma once
/// Conversions between Unix timestamps and date-times, spans, month counts and day boundaries.
///
/// A `UtcTime` is a UTC instant. A local wall-clock reading (what Time::LocalNow() gives) is a
/// `DateTime` of kind Local; converting it to a timestamp takes the local offset off first. Local
/// offsets come from the running Runtime's clock, else from the machine's time zone.

#include <chrono>
#include <cstdint>

#include "platform/Clock.h"

namespace Engine {

enum class DateTimeKind { Utc, Local };

/// A date-time that knows whether it is a UTC instant or a local wall-clock reading.
struct DateTime {
    UtcTime value;
    DateTimeKind kind = DateTimeKind::Utc;

    static DateTime Utc(UtcTime t) { return {t, DateTimeKind::Utc}; }
    static DateTime Local(UtcTime wallClock) { return {wallClock, DateTimeKind::Local}; }
};

class TimeUtil {
public:
    using Span = UtcTime::duration;

    /// The UTC date-time `seconds` after 1970-01-01T00:00:00Z; clamped to the representable
    /// range (about the years 1678 to 2262).
    static UtcTime UnixTimestampToDateTime(std::int64_t seconds);
    static UtcTime UnixMillisecondsTimeStampToDateTime(std::int64_t milliseconds);

    /// Whole seconds since the epoch, truncated toward zero; clamped to the 32-bit range.
    static std::int32_t DateTimeToUnixTimestamp(UtcTime t);
    static std::int32_t DateTimeToUnixTimestamp(const DateTime& t);
    /// Whole milliseconds since the epoch, truncated toward zero.
    static std::int64_t DateTimeToUnixMillisecondsTimeStamp(UtcTime t);
    static std::int64_t DateTimeToUnixMillisecondsTimeStamp(const DateTime& t);

    /// The UTC instant of `t`: unchanged for Utc, the local offset taken off for Local.
    static UtcTime ToUtc(const DateTime& t);

    /// `later - previous`, or zero when that is negative.
    static Span TimePast(UtcTime later, UtcTime previous);
    /// 0 when `later` is earlier; else the difference of (year * 12 + month) of the two UTC
    /// dates, days ignored (Jan 31 to Feb 1 is one month).
    static int MonthsPast(UtcTime later, UtcTime previous);

    /// Start of the UTC day holding `t`.
    static UtcTime UtcMidnight(UtcTime t);
    /// Start of the UTC day after the one holding `t` (always later than `t`).
    static UtcTime NextUtcMidnight(UtcTime t);

    /// The instant the local day holding `t` began, for a fixed offset from UTC.
    static UtcTime LocalMidnight(UtcTime t, std::int64_t offsetSeconds);
    static UtcTime NextLocalMidnight(UtcTime t, std::int64_t offsetSeconds);
    /// The same with the local offset in force (the Runtime's clock, else the machine's zone).
    static UtcTime LocalMidnight(UtcTime t);
    static UtcTime NextLocalMidnight(UtcTime t);

    /// Offset of local time from UTC at the instant `t`, in seconds.
    static std::int64_t LocalOffsetSeconds(UtcTime t);
};

}  // namespace Engine
