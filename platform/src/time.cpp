/*
 * Converts seconds since the epoch to a CalendarTime, in the local zone or in UTC, and formats it
 * with strftime-like patterns. Both conversions go through convert and from_tm; only the local one
 * loads the zone first. format_time works from the CalendarTime alone, zone name and offset
 * included, and its names are English whatever the locale. The two clock functions are separate:
 * one gives the time of day, the other suits measuring intervals.
 */
#include "fenko/time.hpp"

#include <errno.h>
#include <fmt/format.h>
#include <stdlib.h>
#include <time.h>

#include <array>
#include <optional>
#include <string>

namespace fenko {
namespace {

constexpr std::array<std::string_view, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kMonths = {"January",   "February", "March",    "April",
                                                      "May",       "June",     "July",     "August",
                                                      "September", "October",  "November", "December"};

std::string_view weekday_name(int weekday) {
  return weekday >= 0 && weekday < 7 ? kWeekdays[static_cast<std::size_t>(weekday)] : "?";
}

CalendarTime from_tm(const struct tm& tm, std::int64_t seconds) {
  CalendarTime t;
  // struct tm counts years from 1900 and months from 0, while CalendarTime holds the full year and
  // months from 1. year_day keeps counting from 0.
  t.year = static_cast<std::int64_t>(tm.tm_year) + 1900;
  t.month = tm.tm_mon + 1;
  t.day = tm.tm_mday;
  t.hour = tm.tm_hour;
  t.minute = tm.tm_min;
  t.second = tm.tm_sec;
  t.weekday = tm.tm_wday;
  t.year_day = tm.tm_yday;
  // A negative tm_isdst means unknown and counts as no daylight saving time.
  t.dst = tm.tm_isdst > 0;
  t.utc_offset = tm.tm_gmtoff;
  t.zone = tm.tm_zone != nullptr ? tm.tm_zone : "";
  t.seconds = seconds;
  return t;
}

using Convert = struct tm* (*)(const time_t*, struct tm*);

Result<CalendarTime> convert(std::int64_t seconds, Convert fn) {
  const auto value = static_cast<time_t>(seconds);
  struct tm tm{};
  // Cleared so that an old error is not taken for this one; a failure that sets no errno is
  // reported as EOVERFLOW, a year that does not fit.
  errno = 0;
  if (fn(&value, &tm) == nullptr) return os_error(errno != 0 ? errno : EOVERFLOW);
  return from_tm(tm, seconds);
}

void append_utc_offset(std::string& out, std::int64_t offset) {
  const char sign = offset < 0 ? '-' : '+';
  // Negated as unsigned, so even the lowest value has a magnitude. An offset of -12600 gives 210
  // minutes and prints -0330; odd seconds are dropped.
  const std::uint64_t magnitude =
      offset < 0 ? 0 - static_cast<std::uint64_t>(offset) : static_cast<std::uint64_t>(offset);
  const std::uint64_t minutes = magnitude / 60;
  out += fmt::format("{}{:02}{:02}", sign, minutes / 60, minutes % 60);
}

// Loads the local time zone when TZ has changed since it was last loaded:
// once per run in a program. With TZ unset the C library looks at
// /etc/localtime again on every tzset call, which would cost a file status
// call for every date.
void load_zone() {
  static bool loaded = false;
  static std::optional<std::string> loaded_tz;
  const char* tz = ::getenv("TZ");
  // An unset TZ is remembered as an empty optional, which keeps it apart from a TZ set to an empty
  // string.
  if (loaded && (tz != nullptr ? loaded_tz == tz : !loaded_tz.has_value())) return;
  ::tzset();
  loaded = true;
  loaded_tz = tz != nullptr ? std::optional<std::string>(tz) : std::nullopt;
}

}  // namespace

std::string_view month_name(int month) {
  // Months count from 1, and a number outside 1 to 12 gives a question mark instead of reading
  // past the table.
  return month >= 1 && month <= 12 ? kMonths[static_cast<std::size_t>(month - 1)] : "?";
}

Result<CalendarTime> local_time(std::int64_t seconds) {
  // localtime_r, unlike localtime, is not required to load the zone itself.
  load_zone();
  return convert(seconds, ::localtime_r);
}

Result<CalendarTime> utc_time(std::int64_t seconds) {
  return convert(seconds, ::gmtime_r);
}

std::string format_time(const CalendarTime& t, std::string_view pattern) {
  std::string out;
  // Hours 0 and 12 both show as 12, and 13 shows as 1.
  const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    // A percent sign at the very end has no conversion and is copied as it is.
    if (c != '%' || i + 1 == pattern.size()) {
      out += c;
      continue;
    }
    const char conversion = pattern[++i];
    switch (conversion) {
      case 'a':
        out += weekday_name(t.weekday).substr(0, 3);
        break;
      case 'A':
        out += weekday_name(t.weekday);
        break;
      case 'b':
      case 'h':
        out += month_name(t.month).substr(0, 3);
        break;
      case 'B':
        out += month_name(t.month);
        break;
      case 'c':
        // The combined conversions call format_time again with fixed patterns made of simple
        // conversions, so the recursion is one level deep.
        out += format_time(t, "%a %b %e %H:%M:%S %Y");
        break;
      case 'C':
        out += fmt::format("{:02}", t.year / 100);
        break;
      case 'd':
        out += fmt::format("{:02}", t.day);
        break;
      case 'D':
        out += format_time(t, "%m/%d/%y");
        break;
      case 'e':
        out += fmt::format("{:2}", t.day);
        break;
      case 'F':
        out += format_time(t, "%Y-%m-%d");
        break;
      case 'H':
        out += fmt::format("{:02}", t.hour);
        break;
      case 'I':
        out += fmt::format("{:02}", hour12);
        break;
      case 'j':
        // The first of January has year_day 0 and prints as 001.
        out += fmt::format("{:03}", t.year_day + 1);
        break;
      case 'k':
        out += fmt::format("{:2}", t.hour);
        break;
      case 'l':
        out += fmt::format("{:2}", hour12);
        break;
      case 'm':
        out += fmt::format("{:02}", t.month);
        break;
      case 'M':
        out += fmt::format("{:02}", t.minute);
        break;
      case 'n':
        out += '\n';
        break;
      case 'p':
        out += t.hour < 12 ? "AM" : "PM";
        break;
      case 'R':
        out += format_time(t, "%H:%M");
        break;
      case 's':
        out += fmt::format("{}", t.seconds);
        break;
      case 'S':
        out += fmt::format("{:02}", t.second);
        break;
      case 't':
        out += '\t';
        break;
      case 'T':
        out += format_time(t, "%H:%M:%S");
        break;
      case 'u':
        // Here Sunday is 7 and the week starts on Monday; %w below leaves Sunday at 0.
        out += fmt::format("{}", t.weekday == 0 ? 7 : t.weekday);
        break;
      case 'w':
        out += fmt::format("{}", t.weekday);
        break;
      case 'y':
        // The remainder of a negative year is negative, so 100 is added first: year -1 gives 99.
        out += fmt::format("{:02}", ((t.year % 100) + 100) % 100);
        break;
      case 'Y':
        out += fmt::format("{}", t.year);
        break;
      case 'z':
        append_utc_offset(out, t.utc_offset);
        break;
      case 'Z':
        out += t.zone;
        break;
      case '%':
        out += '%';
        break;
      default:
        // An unknown conversion is printed unchanged, percent sign included.
        out += '%';
        out += conversion;
        break;
    }
  }
  return out;
}

Result<std::string> format_local_time(std::int64_t seconds, std::string_view pattern) {
  const CalendarTime t = FENKO_TRY(local_time(seconds));
  return format_time(t, pattern);
}

// This clock can be set and may jump either way, so use monotonic_nanoseconds to measure a
// duration.
WallClock wall_clock_now() {
  struct timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  return WallClock{static_cast<std::int64_t>(ts.tv_sec), static_cast<std::uint32_t>(ts.tv_nsec)};
}

// The starting point is unspecified, so only the difference between two readings has a meaning.
std::uint64_t monotonic_nanoseconds() {
  struct timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000u + static_cast<std::uint64_t>(ts.tv_nsec);
}

}  // namespace fenko
