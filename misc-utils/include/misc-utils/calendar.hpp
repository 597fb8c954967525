// The proleptic Gregorian calendar over 64-bit day numbers (year 0 exists,
// earlier years are negative, no change of calendar anywhere), and the
// printed layout of one month.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fenko::misc_utils::calendar {

struct YearMonth {
  std::int64_t year = 1970;
  unsigned month = 1;  // 1-12

  friend bool operator==(const YearMonth&, const YearMonth&) = default;
};

// Days from 1970-01-01 to this date (negative before it); month 1-12, day
// from 1. Exact for every year whose day count fits: far beyond the signed
// 32-bit years.
std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day);
// The weekday of a day number: 0 Sunday to 6 Saturday.
unsigned weekday(std::int64_t days);
// The days from the 1st of the month to the 1st of the next one (28-31).
unsigned days_in_month(YearMonth month);
YearMonth previous_month(YearMonth month);
YearMonth next_month(YearMonth month);

// The text in a field of `width` characters: half the padding, rounded
// down, on the left and the rest on the right; a longer text unpadded.
std::string centred(std::string_view text, std::size_t width);

// One month: the title "{name} {year}" centred in 20 characters, the weekday
// header (Sunday or Monday first), then the weeks, seven cells of "{day:2} "
// a line, three blanks for each weekday before the 1st, the last line ending
// after the last day. Every line ends with "\n".
std::string month_layout(YearMonth month, bool monday_first);

}  // namespace fenko::misc_utils::calendar
