/*
 * Lays out one month as a text calendar, using day numbers counted from 1970-01-01. month_layout
 * turns the first of the month into a day number, takes its weekday to indent the first row, and
 * gets the month's length as the distance to the first of the next month. Nothing here keeps
 * state.
 */
#include "misc-utils/calendar.hpp"

#include <fmt/format.h>

#include "fenko/time.hpp"

namespace fenko::misc_utils::calendar {
namespace {

// Division rounding towards minus infinity.
std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  // C++ division truncates towards zero, so -1 / 400 is 0 with a remainder; the correction makes
  // it -1, which keeps year_of_era within 0-399 for negative years.
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

std::int64_t days_from_civil(std::int64_t year, unsigned month, unsigned day) {
  // Years counted from March, so that the leap day ends a year; 400 years
  // make one cycle of 146097 days.
  const std::int64_t y = month <= 2 ? year - 1 : year;
  const std::int64_t era = floor_div(y, 400);
  const std::int64_t year_of_era = y - era * 400;                        // 0-399
  const std::int64_t shifted_month = month > 2 ? month - 3 : month + 9;  // March = 0
  // The fraction gives the days before the shifted month: 0 for March, 31 for April, 61 for May.
  const std::int64_t day_of_year = (153 * shifted_month + 2) / 5 + day - 1;
  const std::int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // 719468 days from 0000-03-01 to 1970-01-01.
  return era * 146097 + day_of_era - 719468;
}

// Sunday is 0. Adding 7 lifts the negative remainder of a day before 1970: -1 gives (-1 + 7 + 4) %
// 7 = 3, a Wednesday.
unsigned weekday(std::int64_t days) {
  // 1970-01-01 was a Thursday.
  return static_cast<unsigned>(((days % 7) + 7 + 4) % 7);
}

YearMonth previous_month(YearMonth m) {
  return m.month == 1 ? YearMonth{m.year - 1, 12} : YearMonth{m.year, m.month - 1};
}

YearMonth next_month(YearMonth m) {
  return m.month == 12 ? YearMonth{m.year + 1, 1} : YearMonth{m.year, m.month + 1};
}

unsigned days_in_month(YearMonth m) {
  const YearMonth next = next_month(m);
  return static_cast<unsigned>(days_from_civil(next.year, next.month, 1) -
                               days_from_civil(m.year, m.month, 1));
}

std::string centred(std::string_view text, std::size_t width) {
  if (text.size() >= width) return std::string(text);
  const std::size_t padding = width - text.size();
  std::string line(padding / 2, ' ');
  line += text;
  // An odd space goes to the right: 9 characters in a width of 20 get 5 before and 6 after.
  line.append(padding - padding / 2, ' ');
  return line;
}

std::string month_layout(YearMonth m, bool monday_first) {
  std::string out = centred(fmt::format("{} {}", fenko::month_name(static_cast<int>(m.month)), m.year), 20);
  out += '\n';
  out += monday_first ? "Mo Tu We Th Fr Sa Su\n" : "Su Mo Tu We Th Fr Sa\n";
  const unsigned first = weekday(days_from_civil(m.year, m.month, 1));
  // Adding 7 first keeps the unsigned value from wrapping: a month starting on Sunday gets (0 + 7
  // - 1) % 7 = 6 blanks when weeks start on Monday.
  const unsigned leading = (first + 7 - (monday_first ? 1 : 0)) % 7;
  unsigned cells = 0;
  for (; cells < leading; ++cells) out += "   ";
  const unsigned days = days_in_month(m);
  for (unsigned d = 1; d <= days; ++d) {
    out += fmt::format("{:2} ", d);
    // The count includes the leading blanks, so the break falls at the end of a week.
    if (++cells % 7 == 0) out += '\n';
  }
  if (cells % 7 != 0) out += '\n';
  return out;
}

}  // namespace fenko::misc_utils::calendar
