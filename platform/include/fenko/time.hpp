// Dates as text: the local time zone (TZ, else /etc/localtime, zone files
// under /usr/share/zoneinfo) and strftime-style patterns with English names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "fenko/error.hpp"

namespace fenko {

// A broken-down instant.
struct CalendarTime {
  std::int64_t year = 1970;  // the full year: 1970, 2024, -44
  int month = 1;             // 1-12
  int day = 1;               // 1-31
  int hour = 0;              // 0-23
  int minute = 0;            // 0-59
  int second = 0;            // 0-60
  int weekday = 4;           // 0 = Sunday
  int year_day = 0;          // 0-365
  bool dst = false;
  std::int64_t utc_offset = 0;  // seconds east of UTC
  std::string zone = "UTC";     // the zone's abbreviation
  std::int64_t seconds = 0;     // since 1970-01-01 00:00:00 UTC
};

// The instant `seconds` after 1970-01-01 00:00:00 UTC in the local time zone,
// or in UTC. When the date cannot be formed (its year does not fit the C
// library's calendar) the error is EOVERFLOW; nothing else can fail.
Result<CalendarTime> local_time(std::int64_t seconds);
Result<CalendarTime> utc_time(std::int64_t seconds);

// Formats with a strftime-style pattern, whatever the locale (names in
// English). Conversions: %a %A %b %h %B %c %C %d %D %e %F %H %I %j %k %l %m
// %M %n %p %R %s %S %t %T %u %w %y %Y %z %Z %%. Any other "%" and the
// character after it stand as they are; a "%" at the end stands as it is.
std::string format_time(const CalendarTime& time, std::string_view pattern);

// The English name of a month: "January" to "December" for 1 to 12, "?" for
// any other number.
std::string_view month_name(int month);

// local_time and format_time in one step.
Result<std::string> format_local_time(std::int64_t seconds, std::string_view pattern);

// The system clock: seconds since 1970-01-01 00:00:00 UTC (negative before it)
// and the nanoseconds of the current second.
struct WallClock {
  std::int64_t seconds = 0;
  std::uint32_t nanoseconds = 0;
};
WallClock wall_clock_now();

// A monotonic clock for measuring intervals, in nanoseconds from an
// unspecified start.
std::uint64_t monotonic_nanoseconds();

}  // namespace fenko
