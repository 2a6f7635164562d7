/*
 * Compares conversions between Unix numbers and UTC time points, elapsed time, calendar month
 * counts and midnights with hand-worked tables. Expected values come from a small date builder and
 * an epoch constant, so they do not depend on the functions under test. The midnight and
 * conversion tables include times before 1970, where rounding down and rounding toward zero give
 * different answers. Tests that read the current time or the local offset first set up a manual
 * clock and then build a Runtime on it; the others pass every input as an argument.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "platform/Runtime.h"
#include "platform/TimeUtil.h"

using namespace Engine;
using namespace std::chrono;

namespace {

// The time parts are added as plain durations and are not limited to their usual ranges: an h of
// 24 gives midnight of the next day.
UtcTime At(int y, unsigned m, unsigned d, int h = 0, int min = 0, int s = 0) {
    return sys_days{year{y} / month{m} / day{d}} + hours(h) + minutes(min) + seconds(s);
}
// Value initialisation leaves zero time since the clock's epoch, which for the system clock is
// 1970-01-01 00:00:00 UTC.
const UtcTime kEpoch{};

TEST(TimeUtilTest, TimestampsBecomeUtcDateTimes) {
    struct Case {
        std::int64_t seconds;
        UtcTime expected;
    };
    // 1700000000 is 19675 days of 86400 s plus 80000 s, and 80000 s is 22:13:20. The negative rows
    // count back from the epoch, so -1 lands on the last second of 1969.
    const std::vector<Case> cases = {
        {0, kEpoch},
        {1700000000, At(2023, 11, 14, 22, 13, 20)},
        {-1, At(1969, 12, 31, 23, 59, 59)},
        {-86400, At(1969, 12, 31)},
        {2147483647, At(2038, 1, 19, 3, 14, 7)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeUtil::UnixTimestampToDateTime(c.seconds), c.expected) << c.seconds;

    EXPECT_EQ(TimeUtil::UnixMillisecondsTimeStampToDateTime(1700000000123),
              At(2023, 11, 14, 22, 13, 20) + milliseconds(123));
    EXPECT_EQ(TimeUtil::UnixMillisecondsTimeStampToDateTime(-1), kEpoch - milliseconds(1));

    // Values past what the clock holds are clamped, not overflowed.
    const auto kInt64Max = std::numeric_limits<std::int64_t>::max();
    const auto kInt64Min = std::numeric_limits<std::int64_t>::min();
    // A 64-bit count of nanoseconds ends in April 2262 and begins in September 1677, so both
    // bounds lie just inside the range. Wrapping arithmetic would fail here: the maximum times 1e9
    // wraps to -1e9 ns, one second before 1970.
    EXPECT_GT(TimeUtil::UnixTimestampToDateTime(kInt64Max), At(2262, 1, 1));
    EXPECT_LT(TimeUtil::UnixTimestampToDateTime(kInt64Min), At(1678, 1, 1));
    EXPECT_GT(TimeUtil::UnixMillisecondsTimeStampToDateTime(kInt64Max), At(2262, 1, 1));
    EXPECT_LT(TimeUtil::UnixMillisecondsTimeStampToDateTime(kInt64Min), At(1678, 1, 1));
}

TEST(TimeUtilTest, DateTimesBecomeTimestampsTruncatedTowardZero) {
    struct Case {
        UtcTime t;
        std::int32_t seconds;
        std::int64_t milliseconds;
    };
    // Truncation shows in the negative rows: -1900 ms gives -1 s where flooring would give -2, and
    // -1500 µs gives -1 ms. Each 32-bit limit has a row exactly on it and another one second
    // beyond.
    const std::vector<Case> cases = {
        {kEpoch, 0, 0},
        {kEpoch + milliseconds(1900), 1, 1900},
        {kEpoch - milliseconds(1900), -1, -1900},
        {kEpoch - milliseconds(500), 0, -500},
        {kEpoch + microseconds(1500), 0, 1},
        {kEpoch - microseconds(1500), 0, -1},
        {kEpoch - nanoseconds(1), 0, 0},
        {At(2023, 11, 14, 22, 13, 20) + milliseconds(999), 1700000000, 1700000000999},
        {At(1901, 12, 13, 20, 45, 52), std::numeric_limits<std::int32_t>::min(), -2147483648000},
        {At(2038, 1, 19, 3, 14, 7), std::numeric_limits<std::int32_t>::max(), 2147483647000},
        // Past the 32-bit range the seconds saturate; the milliseconds do not need to.
        {At(2038, 1, 19, 3, 14, 8), std::numeric_limits<std::int32_t>::max(), 2147483648000},
        {At(1901, 12, 13, 20, 45, 51), std::numeric_limits<std::int32_t>::min(), -2147483649000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.milliseconds);
        EXPECT_EQ(TimeUtil::DateTimeToUnixTimestamp(c.t), c.seconds);
        EXPECT_EQ(TimeUtil::DateTimeToUnixMillisecondsTimeStamp(c.t), c.milliseconds);
        // A DateTime already marked as UTC must convert without any offset, giving the same result
        // as the bare time point.
        EXPECT_EQ(TimeUtil::DateTimeToUnixTimestamp(DateTime::Utc(c.t)), c.seconds);
    }
}

TEST(TimeUtilTest, LocalDateTimesAreConvertedToUtcFirst) {
    auto clock = std::make_shared<ManualClock>(At(2026, 3, 1, 12));
    // The last offset is 5 h 30 min, or 19800 s, which catches code that handles whole hours only.
    // With +8 h the local time reads 20:00 and must convert back to 12:00 UTC.
    for (std::int64_t offset : {8 * 3600, -5 * 3600, 0, 5 * 3600 + 1800}) {
        clock->SetLocalOffsetSeconds(offset);
        // The offset is set before this Runtime exists, and the Runtime lasts for one iteration.
        // The exact comparisons below need the clock to stand still between calls.
        Runtime rt(clock);
        DateTime local = DateTime::Local(Time::LocalNow());
        EXPECT_EQ(TimeUtil::ToUtc(local), Time::UtcNow()) << offset;
        EXPECT_EQ(TimeUtil::DateTimeToUnixTimestamp(local),
                  TimeUtil::DateTimeToUnixTimestamp(Time::UtcNow()));
        EXPECT_EQ(TimeUtil::DateTimeToUnixMillisecondsTimeStamp(local),
                  TimeUtil::DateTimeToUnixMillisecondsTimeStamp(Time::UtcNow()));
    }
}

TEST(TimeUtilTest, TimePastIsNeverNegative) {
    // The later time is the first argument. Swapped arguments give zero rather than a negative
    // span, as the third check shows.
    EXPECT_EQ(TimeUtil::TimePast(At(2026, 1, 2), At(2026, 1, 1, 23)), hours(1));
    EXPECT_EQ(TimeUtil::TimePast(At(2026, 1, 1), At(2026, 1, 1)), TimeUtil::Span::zero());
    EXPECT_EQ(TimeUtil::TimePast(At(2026, 1, 1), At(2026, 1, 2)), TimeUtil::Span::zero());
    EXPECT_EQ(TimeUtil::TimePast(kEpoch, At(1969, 12, 31)), hours(24));
}

TEST(TimeUtilTest, MonthsPastCountsCalendarMonthsIgnoringDays) {
    struct Case {
        UtcTime later, previous;
        int months;
    };
    // The count is twelve times the year difference plus the month difference, held at zero or
    // above: March 1970 against January 1969 is 12 + 2 = 14. The row one second before the epoch
    // must floor to December 1969; truncating to day zero would make it January 1970 and give 0.
    const std::vector<Case> cases = {
        {At(2024, 2, 1), At(2024, 1, 31, 23, 59, 59), 1},
        {At(2024, 1, 31), At(2024, 1, 1), 0},
        {At(2025, 1, 1), At(2024, 12, 31), 1},
        {At(2024, 3, 15), At(2023, 3, 20), 12},
        {At(2024, 3, 1), At(2024, 3, 1), 0},
        {At(2024, 1, 1), At(2024, 2, 1), 0},  // later is earlier
        {At(2023, 12, 1), At(2024, 11, 30), 0},
        {kEpoch, At(1969, 12, 31, 23, 59, 59), 1},
        {At(1970, 3, 1), At(1969, 1, 15), 14},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeUtil::MonthsPast(c.later, c.previous), c.months)
            << TimeUtil::DateTimeToUnixTimestamp(c.later) << " "
            << TimeUtil::DateTimeToUnixTimestamp(c.previous);
}

TEST(TimeUtilTest, UtcMidnights) {
    struct Case {
        UtcTime t, midnight;
    };
    const std::vector<Case> cases = {
        {At(2026, 1, 1), At(2026, 1, 1)},
        {At(2026, 1, 1, 23, 59, 59) + milliseconds(999), At(2026, 1, 1)},
        {At(2024, 2, 29, 12), At(2024, 2, 29)},
        {At(1969, 12, 31, 12), At(1969, 12, 31)},  // floors, not truncates, before 1970
        {kEpoch - nanoseconds(1), At(1969, 12, 31)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TimeUtil::UtcMidnight(c.t), c.midnight);
        EXPECT_EQ(TimeUtil::NextUtcMidnight(c.t), c.midnight + days(1));
        // The next midnight is strictly later even when the input is itself a midnight: 2026-01-01
        // 00:00 gives 2026-01-02.
        EXPECT_GT(TimeUtil::NextUtcMidnight(c.t), c.t);
    }
}

TEST(TimeUtilTest, LocalMidnightsFollowTheOffset) {
    struct Case {
        UtcTime t;
        std::int64_t offset;
        UtcTime midnight;
    };
    // Results are UTC instants: add the offset, floor to the day, then subtract the offset. In the
    // first row 17:00 + 8 h is 01:00 on Jan 2, whose midnight less 8 h is 16:00 UTC on Jan 1.
    const std::vector<Case> cases = {
        {At(2026, 1, 1, 17), 8 * 3600, At(2026, 1, 1, 16)},    // 01:00 on Jan 2 local
        {At(2026, 1, 1, 15), 8 * 3600, At(2025, 12, 31, 16)},  // 23:00 on Jan 1 local
        {At(2026, 1, 1, 3), -5 * 3600, At(2025, 12, 31, 5)},   // 22:00 on Dec 31 local
        {At(2026, 1, 1, 5), -5 * 3600, At(2026, 1, 1, 5)},     // local midnight itself
        {At(2026, 1, 1, 12), 0, At(2026, 1, 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(TimeUtil::LocalMidnight(c.t, c.offset), c.midnight);
        EXPECT_EQ(TimeUtil::NextLocalMidnight(c.t, c.offset), c.midnight + days(1));

        // The overloads without an offset argument have to find it through the Runtime, so the
        // clock gets the same time and offset as the explicit calls above.
        auto clock = std::make_shared<ManualClock>(c.t);
        clock->SetLocalOffsetSeconds(c.offset);
        Runtime rt(clock);
        EXPECT_EQ(TimeUtil::LocalOffsetSeconds(c.t), c.offset);
        EXPECT_EQ(TimeUtil::LocalMidnight(c.t), c.midnight);
        EXPECT_EQ(TimeUtil::NextLocalMidnight(c.t), c.midnight + days(1));
    }
}

}  // namespace
