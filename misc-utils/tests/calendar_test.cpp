// Calendar arithmetic and the month layout from fixed dates.
#include "misc-utils/calendar.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace cal = fenko::misc_utils::calendar;
using cal::YearMonth;

// Day 0 is 1970-01-01, a Thursday. The weekday is computed from the expected day number, not from
// the result of days_from_civil, so an error in one function does not show up as a failure of the
// other.
TEST(Calendar, DayNumbersAndWeekdays) {
  struct Case {
    std::int64_t year;
    unsigned month, day;
    std::int64_t days;
    unsigned weekday;  // 0 Sunday
  };
  // Days before 1970 need a remainder that is not negative: for 1752-09-01, (-79379 + 4) % 7 is -2
  // in C++, while the weekday has to be 5. The last row works because 146097 is 7 * 20871, so a
  // 400-year step leaves the weekday as it was.
  const std::vector<Case> cases = {
      {1970, 1, 1, 0, 4},      {1969, 12, 31, -1, 3},
      {2000, 3, 1, 11017, 3},  {2024, 2, 1, 19754, 4},
      {2024, 9, 1, 19967, 0},  {2015, 2, 1, 16467, 0},
      {1752, 9, 1, -79379, 5},  // no days left out in September 1752
      {2025, 1, 1, 20089, 3},  {0, 3, 1, -719468, 3},
      {0, 1, 1, -719528, 6},                                       // year 0 exists
      {-5, 3, 1, -721295, 3},  {-400, 1, 1, -719528 - 146097, 6},  // 400 years repeat the weekdays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day));
    EXPECT_EQ(cal::days_from_civil(c.year, c.month, c.day), c.days);
    EXPECT_EQ(cal::weekday(c.days), c.weekday);
  }
}

TEST(Calendar, MonthLengthsAndLeapYears) {
  struct Case {
    YearMonth month;
    unsigned days;
  };
  // The leap year rule has to hold for zero and negative years as well: -4 and -400 are leap
  // years, -100 and -5 are not. The rows at the ends of the 32-bit range check that large years do
  // not upset the remainders.
  const std::vector<Case> cases = {
      {{2024, 1}, 31},          {{2024, 2}, 29},        {{2023, 2}, 28},       {{1900, 2}, 28},
      {{2000, 2}, 29},          {{0, 2}, 29},           {{-4, 2}, 29},         {{-100, 2}, 28},
      {{-400, 2}, 29},          {{-5, 2}, 28},          {{2024, 4}, 30},       {{2024, 12}, 31},
      {{1752, 9}, 30},          {{2147483647, 12}, 31}, {{2147483647, 2}, 28}, {{-2147483648LL, 1}, 31},
      {{-2147483648LL, 2}, 29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.month.year) + "-" + std::to_string(c.month.month));
    EXPECT_EQ(cal::days_in_month(c.month), c.days);
  }
  // Every day number of a 400-year cycle is reached once, in order.
  std::int64_t expected = cal::days_from_civil(2000, 1, 1);
  for (std::int64_t y = 2000; y < 2400; ++y)
    for (unsigned m = 1; m <= 12; ++m) {
      // An assertion, not an expectation: the expected number is a running sum, so one wrong month
      // would make the ones after it fail as well.
      ASSERT_EQ(cal::days_from_civil(y, m, 1), expected);
      expected += cal::days_in_month({y, m});
    }
  // 400 years of 365 days are 146000, plus 97 leap days: 100 multiples of four, less the four
  // centuries, plus the one divisible by 400.
  EXPECT_EQ(expected - cal::days_from_civil(2000, 1, 1), 146097);
}

// The year changes just at the January and December edges. The last two checks step over the ends
// of the 32-bit range, where a year kept in 32 bits would overflow.
TEST(Calendar, NeighbouringMonths) {
  EXPECT_EQ(cal::previous_month({2025, 1}), (YearMonth{2024, 12}));
  EXPECT_EQ(cal::next_month({2024, 12}), (YearMonth{2025, 1}));
  EXPECT_EQ(cal::previous_month({2025, 5}), (YearMonth{2025, 4}));
  EXPECT_EQ(cal::next_month({2147483647, 12}), (YearMonth{2147483648LL, 1}));
  EXPECT_EQ(cal::previous_month({-2147483648LL, 1}), (YearMonth{-2147483649LL, 12}));
}

// An odd space goes to the right: "February 2024" has 13 characters, so a width of 20 leaves 7,
// with 3 before and 4 after. Text as wide as the field or wider comes back uncut, like the 21
// characters of "September -2147483648".
TEST(Calendar, Centred) {
  EXPECT_EQ(cal::centred("January 2024", 20), "    January 2024    ");
  EXPECT_EQ(cal::centred("February 2024", 20), "   February 2024    ");
  EXPECT_EQ(cal::centred("September -2147483648", 20), "September -2147483648");
  EXPECT_EQ(cal::centred("12345678901234567890", 20), "12345678901234567890");
  EXPECT_EQ(cal::centred("2024", 64), std::string(30, ' ') + "2024" + std::string(30, ' '));
  EXPECT_EQ(cal::centred("-5", 64), std::string(31, ' ') + "-5" + std::string(31, ' '));
  EXPECT_EQ(cal::centred("", 3), "   ");
}

// Compares whole months as text. A day takes two columns and a space, so full weeks end in a
// space, and the last week stops after its last day without padding. The first week is indented by
// three spaces for each skipped weekday: February 2024 starts on a Thursday, which gives 12 when
// weeks start on Sunday and 9 when they start on Monday.
TEST(Calendar, MonthLayouts) {
  struct Case {
    YearMonth month;
    bool monday;
    std::string text;
  };
  // The months are chosen for their shapes. February 2015 fills exactly four weeks and must not
  // get an empty fifth one, while September 2024 with Monday first starts in the last column and
  // needs six. September 1752 shows all its 30 days, and March -5 puts a negative year in the
  // title.
  const std::vector<Case> cases = {
      {{2024, 2},
       false,
       "   February 2024    \n"
       "Su Mo Tu We Th Fr Sa\n"
       "             1  2  3 \n"
       " 4  5  6  7  8  9 10 \n"
       "11 12 13 14 15 16 17 \n"
       "18 19 20 21 22 23 24 \n"
       "25 26 27 28 29 \n"},
      {{2024, 2},
       true,
       "   February 2024    \n"
       "Mo Tu We Th Fr Sa Su\n"
       "          1  2  3  4 \n"
       " 5  6  7  8  9 10 11 \n"
       "12 13 14 15 16 17 18 \n"
       "19 20 21 22 23 24 25 \n"
       "26 27 28 29 \n"},
      {{2024, 9},
       false,
       "   September 2024   \n"
       "Su Mo Tu We Th Fr Sa\n"
       " 1  2  3  4  5  6  7 \n"
       " 8  9 10 11 12 13 14 \n"
       "15 16 17 18 19 20 21 \n"
       "22 23 24 25 26 27 28 \n"
       "29 30 \n"},
      {{2024, 9},
       true,
       "   September 2024   \n"
       "Mo Tu We Th Fr Sa Su\n"
       "                   1 \n"
       " 2  3  4  5  6  7  8 \n"
       " 9 10 11 12 13 14 15 \n"
       "16 17 18 19 20 21 22 \n"
       "23 24 25 26 27 28 29 \n"
       "30 \n"},
      {{2015, 2},
       false,
       "   February 2015    \n"
       "Su Mo Tu We Th Fr Sa\n"
       " 1  2  3  4  5  6  7 \n"
       " 8  9 10 11 12 13 14 \n"
       "15 16 17 18 19 20 21 \n"
       "22 23 24 25 26 27 28 \n"},
      {{1752, 9},
       false,
       "   September 1752   \n"
       "Su Mo Tu We Th Fr Sa\n"
       "                1  2 \n"
       " 3  4  5  6  7  8  9 \n"
       "10 11 12 13 14 15 16 \n"
       "17 18 19 20 21 22 23 \n"
       "24 25 26 27 28 29 30 \n"},
      {{-5, 3},
       false,
       "      March -5      \n"
       "Su Mo Tu We Th Fr Sa\n"
       "          1  2  3  4 \n"
       " 5  6  7  8  9 10 11 \n"
       "12 13 14 15 16 17 18 \n"
       "19 20 21 22 23 24 25 \n"
       "26 27 28 29 30 31 \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.month.year) + "-" + std::to_string(c.month.month) +
                 (c.monday ? " -m" : ""));
    // The layout is compared as one string, so a missing trailing space or newline fails too.
    EXPECT_EQ(cal::month_layout(c.month, c.monday), c.text);
  }
}

}  // namespace
