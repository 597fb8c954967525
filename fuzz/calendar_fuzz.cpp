// The calendar of the month printer against a model of its own: day numbers
// counted by whole years and a table of month lengths (not by 400-year
// eras), weekdays from 2000-01-01 (a Saturday), and the month's printed
// layout built cell by cell. The input gives a year (eight bytes, kept within
// +-2^40), a month, a day and the first weekday.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "check.hpp"
#include "misc-utils/calendar.hpp"

namespace {

namespace cal = fenko::misc_utils::calendar;

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0);
}

bool leap(std::int64_t year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days from 0000-01-01 to the 1st of January of `year` (negative before it):
// 365 a year and one for each leap year in between (year 0 is one).
std::int64_t days_before_year(std::int64_t year) {
  const std::int64_t leap_years =
      floor_div(year + 3, 4) - floor_div(year + 99, 100) + floor_div(year + 399, 400);
  return 365 * year + leap_years;
}

constexpr std::array<unsigned, 12> kLengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
constexpr std::array<std::string_view, 12> kNames = {"January",   "February", "March",    "April",
                                                     "May",       "June",     "July",     "August",
                                                     "September", "October",  "November", "December"};

unsigned length(std::int64_t year, unsigned month) {
  return kLengths[month - 1] + (month == 2 && leap(year) ? 1 : 0);
}

std::int64_t day_number(std::int64_t year, unsigned month, unsigned day) {
  std::int64_t before_month = 0;
  for (unsigned m = 1; m < month; ++m) before_month += length(year, m);
  return days_before_year(year) + before_month + day - 1 - days_before_year(1970);
}

unsigned weekday_of(std::int64_t days) {
  const std::int64_t saturday = day_number(2000, 1, 1);
  return static_cast<unsigned>(((days - saturday) % 7 + 7 + 6) % 7);
}

std::string layout(std::int64_t year, unsigned month, bool monday_first) {
  const std::string title = std::string(kNames[month - 1]) + " " + std::to_string(year);
  std::string out;
  if (title.size() < 20) {
    const std::size_t left = (20 - title.size()) / 2;
    out = std::string(left, ' ') + title + std::string(20 - title.size() - left, ' ');
  } else {
    out = title;
  }
  out += monday_first ? "\nMo Tu We Th Fr Sa Su\n" : "\nSu Mo Tu We Th Fr Sa\n";
  // Columns from the week's first day: Sunday 0 or Monday 0.
  unsigned column = (weekday_of(day_number(year, month, 1)) + (monday_first ? 6 : 0)) % 7;
  out += std::string(3 * column, ' ');
  for (unsigned d = 1; d <= length(year, month); ++d) {
    out += (d < 10 ? " " : "") + std::to_string(d) + " ";
    if (++column == 7) {
      out += '\n';
      column = 0;
    }
  }
  if (column != 0) out += '\n';
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size < 11) return 0;
  std::int64_t raw = 0;
  std::memcpy(&raw, bytes, sizeof raw);
  const std::int64_t year = raw % (std::int64_t{1} << 40);
  const unsigned month = bytes[8] % 12 + 1;
  const unsigned day = bytes[9] % length(year, month) + 1;
  const bool monday_first = (bytes[10] & 1) != 0;

  const std::int64_t days = day_number(year, month, day);
  FUZZ_CHECK(cal::days_from_civil(year, month, day) == days);
  FUZZ_CHECK(cal::weekday(days) == weekday_of(days));
  FUZZ_CHECK(cal::days_in_month({year, month}) == length(year, month));
  const cal::YearMonth next = month == 12 ? cal::YearMonth{year + 1, 1} : cal::YearMonth{year, month + 1};
  FUZZ_CHECK(cal::next_month({year, month}) == next);
  FUZZ_CHECK(cal::previous_month(next) == (cal::YearMonth{year, month}));
  FUZZ_CHECK(cal::month_layout({year, month}, monday_first) == layout(year, month, monday_first));
  return 0;
}
