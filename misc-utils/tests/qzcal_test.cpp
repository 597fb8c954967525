// cal: the worked months, three months and whole years, the months and years
// that cannot be printed, and "today" in UTC.
#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "misc-utils/calendar.hpp"

namespace {

namespace ft = fenko::testing;
namespace cal = fenko::misc_utils::calendar;
using cal::YearMonth;

ft::RunOptions in_utc() {
  ft::RunOptions o;
  // TZ=UTC makes the program's idea of today agree with this_month(), which uses gmtime_r. Without
  // it the Today cases could differ near the end of a month.
  o.env = std::vector<std::string>{"PATH=/nonexistent", "LC_ALL=C", "TZ=UTC"};
  return o;
}

std::string months(std::initializer_list<YearMonth> list, bool monday = false) {
  std::string text;
  for (const YearMonth& m : list) {
    // The newline goes between months only, so a single month is exactly its month_layout text and
    // -3 output has no blank line at the end.
    if (!text.empty()) text += "\n";
    text += cal::month_layout(m, monday);
  }
  return text;
}

std::string whole_year(std::int64_t year, bool monday = false) {
  std::string text = cal::centred(std::to_string(year), 64) + "\n";
  // Here the extra newline follows every month, December included, unlike in months(). A whole
  // year therefore ends with a blank line.
  for (unsigned m = 1; m <= 12; ++m) text += cal::month_layout({year, m}, monday) + "\n";
  return text;
}

// The one month written out by hand; the other expected texts are built with cal::month_layout.
// The first of the month is a Thursday, so four empty cells of three characters come before " 1 ".
// The 13-character title is centred in 20, with 3 blanks before and 4 after, and the last week is
// not padded.
const std::string kFebruary2024 =
    "   February 2024    \n"
    "Su Mo Tu We Th Fr Sa\n"
    "             1  2  3 \n"
    " 4  5  6  7  8  9 10 \n"
    "11 12 13 14 15 16 17 \n"
    "18 19 20 21 22 23 24 \n"
    "25 26 27 28 29 \n";

TEST(Cal, GivenMonths) {
  // February 2015 starts on a Sunday and has 28 days, so it fills exactly four rows. The -3 cases
  // cross the year in both directions: January 2025 needs December 2024, and December 2024 needs
  // January 2025. "--" is needed before negative numbers, which would otherwise be taken for
  // options. With -y and two operands the month is not range-checked, so 0 and 13 pass.
  ft::expect_cases(
      "qzcal",
      {
          {"february 2024", {"2", "2024"}, kFebruary2024, "", 0},
          {"monday first", {"-m", "2", "2024"}, months({{2024, 2}}, true), "", 0},
          {"starts on a sunday", {"9", "2024"}, months({{2024, 9}}), "", 0},
          {"four full weeks", {"2", "2015"}, months({{2015, 2}}), "", 0},
          {"september 1752", {"9", "1752"}, months({{1752, 9}}), "", 0},
          {"three months across a year",
           {"-3", "1", "2025"},
           months({{2024, 12}, {2025, 1}, {2025, 2}}),
           "",
           0},
          {"three months, monday first",
           {"-3", "-m", "12", "2024"},
           months({{2024, 11}, {2024, 12}, {2025, 1}}, true),
           "",
           0},
          {"negative year after --", {"--", "3", "-5"}, months({{-5, 3}}), "", 0},
          {"year 0", {"2", "0"}, months({{0, 2}}), "", 0},
          {"largest year", {"12", "2147483647"}, months({{2147483647, 12}}), "", 0},
          {"smallest year", {"--", "1", "-2147483648"}, months({{-2147483648LL, 1}}), "", 0},
          {"whole year", {"-y", "5", "2024"}, whole_year(2024), "", 0},
          {"whole year wins over three", {"-y", "-3", "1", "2024"}, whole_year(2024), "", 0},
          {"whole year ignores month 0", {"-y", "--", "0", "-5"}, whole_year(-5), "", 0},
          {"whole year ignores month 13", {"-y", "-m", "13", "2024"}, whole_year(2024, true), "", 0},
          {"lone year with -y", {"-y", "2147483647"}, whole_year(2147483647), "", 0},
      },
      in_utc());
}

TEST(Cal, MonthsAndYearsThatCannotBePrinted) {
  // Years span the signed 32-bit range. With -3 a neighbouring month can leave it: December
  // 2147483647 needs January 2147483648. The expected stdout is empty then, so nothing may be
  // printed before all three months are known to be valid.
  ft::expect_cases(
      "qzcal",
      {
          {"lone number above the years", {"2147483648"}, "", "cal: year 2147483648 is out of range\n", 1},
          {"the same with -y", {"-y", "4294967295"}, "", "cal: year 4294967295 is out of range\n", 1},
          {"month 0", {"0"}, "", "cal: month 0 is not in the range 1 to 12\n", 1},
          {"month 0 with a year", {"0", "2024"}, "", "cal: month 0 is not in the range 1 to 12\n", 1},
          {"month 13 with a year",
           {"-3", "13", "2024"},
           "",
           "cal: month 13 is not in the range 1 to 12\n",
           1},
          {"largest month",
           {"4294967295", "1"},
           "",
           "cal: month 4294967295 is not in the range 1 to 12\n",
           1},
          {"after the last year",
           {"-3", "12", "2147483647"},
           "",
           "cal: year 2147483648 is out of range\n",
           1},
          {"before the first year",
           {"-3", "--", "1", "-2147483648"},
           "",
           "cal: year -2147483649 is out of range\n",
           1},
      },
      in_utc());
  // These fail while the arguments are parsed, not in the range checks above. A lone 4294967295
  // still parses and gets the range message, but 4294967296 does not; 2147483648 is likewise
  // refused here as a second operand, though alone it parses.
  ft::expect_usage_errors(
      "qzcal",
      {{"4294967296"}, {"1", "2147483648"}, {"1", "-5"}, {"-x"}, {"1", "2", "3"}, {"--year"}, {"a"}});
}

// The current UTC year and month, as the test's clock has them.
YearMonth this_month() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  ::gmtime_r(&now, &tm);
  // tm_year counts from 1900 and tm_mon from 0, while YearMonth holds the full year and months 1
  // to 12.
  return {tm.tm_year + 1900LL, static_cast<unsigned>(tm.tm_mon + 1)};
}

TEST(Cal, Today) {
  struct TodayCase {
    std::vector<std::string> args;
    // A function of the month rather than a fixed text, because the expected output depends on the
    // clock at the time of the run. The lambdas capture nothing, so they convert to this plain
    // pointer.
    std::string (*expected)(YearMonth);
  };
  // A lone 12 is a month of the current year, but a lone 2024 is a year shown at the current
  // month. With -y, a lone 5 or 0 still gives the current year, while 1999 is taken as the year.
  const std::vector<TodayCase> cases = {
      {{}, [](YearMonth t) { return months({t}); }},
      {{"-m"}, [](YearMonth t) { return months({t}, true); }},
      {{"12"}, [](YearMonth t) { return months({{t.year, 12}}); }},
      {{"2024"}, [](YearMonth t) { return months({{2024, t.month}}); }},
      {{"-3"}, [](YearMonth t) { return months({cal::previous_month(t), t, cal::next_month(t)}); }},
      {{"-y"}, [](YearMonth t) { return whole_year(t.year); }},
      {{"-y", "5"}, [](YearMonth t) { return whole_year(t.year); }},
      {{"-y", "0"}, [](YearMonth t) { return whole_year(t.year); }},
      {{"-y", "1999"}, [](YearMonth) { return whole_year(1999); }},
  };
  for (const TodayCase& c : cases) {
    SCOPED_TRACE(c.args.empty() ? "no arguments"
                                : c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : ""));
    // The month may turn during the run: then once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
      const YearMonth before = this_month();
      ft::RunOptions o = in_utc();
      o.args = c.args;
      const ft::RunResult r = ft::run("qzcal", o);
      // Only a run that began and ended in the same month is compared, since otherwise the month
      // the program saw is unknown.
      if (this_month() != before) continue;
      ft::expect_result(r, c.expected(before), "", 0);
      break;
    }
  }
}

TEST(Cal, ClosedOutputEndsQuietly) {
  ft::RunOptions o = in_utc();
  o.args = {"-y", "2024"};
  // With no reader left on stdout, the write failure counts as a normal end: no message and status
  // 0.
  o.stdout_reader_gone = true;
  ft::expect_result(ft::run("qzcal", o), "", "", 0);
}

// Any other failed write is reported like the program's other errors and
// ends the output at once.
TEST(Cal, FullOutputIsReported) {
  ft::RunOptions o = in_utc();
  o.args = {"-y", "2024"};
  // /dev/full fails every write with ENOSPC (28), which gives a write error that, unlike a
  // vanished reader, must be reported with status 1.
  o.stdout_file = "/dev/full";
  ft::expect_result(ft::run("qzcal", o), "", "cal: write error: No space left on device (os error 28)\n", 1);
}

TEST(Cal, Help) {
  ft::expect_help("qzcal",
                  "Display a calendar\n\n"
                  "Usage: qzcal [OPTIONS] [MONTH] [YEAR]\n\n"
                  "Arguments:\n"
                  "  [MONTH]  Month (1-12)\n"
                  "  [YEAR]   Year\n\n"
                  "Options:\n"
                  "  -3          Display three months\n"
                  "  -y          Display the whole year\n"
                  "  -m          Monday as first day of week\n"
                  "  -h, --help  Print help\n");
}

}  // namespace
