// cal: one month, three months or a whole year of the proleptic Gregorian
// calendar, the months one below the other.
#include <cstdint>
#include <limits>
#include <optional>

#include "fenko/cli.hpp"
#include "fenko/runtime.hpp"
#include "fenko/time.hpp"
#include "misc-utils/calendar.hpp"

namespace {

using fenko::misc_utils::calendar::YearMonth;

struct Args {
  bool three = false;
  bool year_mode = false;
  bool monday = false;
  std::optional<std::uint32_t> month;
  std::optional<std::int32_t> year;
};

bool is_printable_year(std::int64_t year) {
  return year >= std::numeric_limits<std::int32_t>::min() && year <= std::numeric_limits<std::int32_t>::max();
}

void print_month(YearMonth month, bool monday_first) {
  fenko::out_str(fenko::misc_utils::calendar::month_layout(month, monday_first));
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser("cal", "Display a calendar")
      .flag(
          args.three,
          {.id = "three", .short_name = '3', .long_name = fenko::cli::kNone, .help = "Display three months"})
      .flag(
          args.year_mode,
          {.id = "year", .short_name = 'y', .long_name = fenko::cli::kNone, .help = "Display the whole year"})
      .flag(args.monday, {.id = "monday",
                          .short_name = 'm',
                          .long_name = fenko::cli::kNone,
                          .help = "Monday as first day of week"})
      .operand(args.month, {.id = "month", .help = "Month (1-12)"})
      .operand(args.year, {.id = "year", .help = "Year"})
      .parse(argc, argv);

  const auto today = fenko::or_fail(fenko::local_time(fenko::wall_clock_now().seconds));

  // The year and month the output is built around; the month may still name
  // no month here (0, or 13 and above with a year).
  std::int64_t year = today.year;
  std::uint32_t month = static_cast<std::uint32_t>(today.month);
  if (args.year) {
    year = *args.year;
    month = *args.month;
  } else if (args.month && *args.month >= 13) {
    year = *args.month;  // a lone number above 12 is a year
  } else if (args.month) {
    month = *args.month;
  }

  // Everything that cannot be printed is refused before anything is written.
  if (!is_printable_year(year)) fenko::fail("year {} is out of range", year);
  if (!args.year_mode && (month == 0 || month >= 13))
    fenko::fail("month {} is not in the range 1 to 12", month);
  const YearMonth chosen{year, args.year_mode ? 1 : month};
  const YearMonth before = fenko::misc_utils::calendar::previous_month(chosen);
  const YearMonth after = fenko::misc_utils::calendar::next_month(chosen);
  if (!args.year_mode && args.three) {
    for (const YearMonth& m : {before, after})
      if (!is_printable_year(m.year)) fenko::fail("year {} is out of range", m.year);
  }

  if (args.year_mode) {
    fenko::out("{}\n", fenko::misc_utils::calendar::centred(std::to_string(year), 64));
    for (unsigned m = 1; m <= 12; ++m) {
      print_month({year, m}, args.monday);
      fenko::out_str("\n");
    }
  } else if (args.three) {
    print_month(before, args.monday);
    fenko::out_str("\n");
    print_month(chosen, args.monday);
    fenko::out_str("\n");
    print_month(after, args.monday);
  } else {
    print_month(chosen, args.monday);
  }
  fenko::exit(0);
}
