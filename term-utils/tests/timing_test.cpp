/*
 * Checks how timing lines, a delay in seconds and a byte count, are written, read and waited for.
 * parse_timing_line takes the two values from a line, pause_for divides a delay by a divisor and
 * sorts the quotient into the kinds none, sleep and too_long, and sleep_for waits out the result.
 * Tables cover the steps up to the pause without sleeping; the last test measures real time on the
 * monotonic clock.
 */
#include "term-utils/timing.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fenko/time.hpp"

namespace {

using fenko::term_utils::timing::Pause;

TEST(TimingLine, Format) {
  struct Case {
    double seconds;
    std::size_t bytes;
    std::string line;
  };
  // Six decimals, rounded and not cut off: 1.0000004 loses its tail, while 123456.9999996 carries
  // into the whole part and gives 123457.000000.
  const std::vector<Case> cases = {
      {0.0, 1, "0.000000 1\n"},       {0.003187, 4096, "0.003187 4096\n"},      {12.5, 17, "12.500000 17\n"},
      {1.0000004, 2, "1.000000 2\n"}, {123456.9999996, 3, "123457.000000 3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(fenko::term_utils::timing::format_timing_line(c.seconds, c.bytes), c.line);
  }
}

TEST(TimingLine, Parse) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    std::string name;
    std::string line;
    bool used;
    double delay;
    std::uint64_t length;
  };
  // With three or more fields the first is a tag and is skipped: "whatever 1 2 3 4" gives 1 and 2.
  // Only a line with fewer than two fields is unused; a bad number counts as 0 and the line stays.
  // A length past 2^64-1 also becomes 0 and is not clamped.
  const std::vector<Case> cases = {
      {"two fields", "0.5 3", true, 0.5, 3},
      {"as written by the recorder", "12.500000 4096", true, 12.5, 4096},
      {"tagged", "I 0.25 7", true, 0.25, 7},
      {"any tag, later fields ignored", "whatever 1 2 3 4", true, 1, 2},
      {"one field", "0.5", false, 0, 0},
      {"empty", "", false, 0, 0},
      {"blanks only", " \t ", false, 0, 0},
      {"white space around and between", "\t 0.5 \u3000\u00a0 3 \u2028", true, 0.5, 3},
      {"carriage return is white space", "0.5 3\r", true, 0.5, 3},
      {"signs and exponents", "+1.5e1 +9", true, 15, 9},
      {"negative delay", "-2 1", true, -2, 1},
      {"leading point", ".5 1", true, 0.5, 1},
      {"trailing point", "5. 1", true, 5, 1},
      {"inf in any case", "InF 1", true, inf, 1},
      {"infinity", "-INFINITY 1", true, -inf, 1},
      {"bad delay counts as 0", "abc 4", true, 0, 4},
      {"hex delay is no number", "0x10 4", true, 0, 4},
      {"bare exponent is no number", "1e 4", true, 0, 4},
      {"lone point is no number", ". 4", true, 0, 4},
      {"blank inside no number", "1,5 4", true, 0, 4},
      {"negative length counts as 0", "1 -3", true, 1, 0},
      {"fractional length", "1 3.0", true, 1, 0},
      {"letters in length", "1 3x", true, 1, 0},
      {"largest length", "1 18446744073709551615", true, 1, 18446744073709551615u},
      {"length too large", "1 18446744073709551616", true, 1, 0},
      {"two signs", "1 ++3", true, 1, 0},
      {"full-width digits are no digits", "1 \uff13", true, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto entry = fenko::term_utils::timing::parse_timing_line(c.line);
    ASSERT_EQ(entry.has_value(), c.used);
    // An unused line has no entry, so reading its fields below would be undefined.
    if (!c.used) continue;
    EXPECT_EQ(entry->delay, c.delay);
    EXPECT_EQ(entry->length, c.length);
  }
  // NaN is not equal to itself, so it cannot go through the EXPECT_EQ of the table.
  auto nan = fenko::term_utils::timing::parse_timing_line("nAn 5");
  ASSERT_TRUE(nan.has_value());
  EXPECT_TRUE(std::isnan(nan->delay));
  EXPECT_EQ(nan->length, 5u);
}

TEST(TimingLine, Pause) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::string name;
    double delay, divisor;
    Pause::Kind kind;
    std::uint64_t seconds;
    std::uint32_t nanoseconds;
  };
  // The quotient decides: 0/0 and inf/inf are NaN and give none, 1/0 is infinite and gives
  // too_long. 3/2 is 1.5, so 1 second and 500000000 nanoseconds. The bound is 2^64 seconds;
  // doubles just below it lie 2048 apart, so 18446744073709549568 is the largest that still
  // sleeps.
  const std::vector<Case> cases = {
      {"half a second", 0.5, 1, Pause::Kind::sleep, 0, 500000000},
      {"halved", 3, 2, Pause::Kind::sleep, 1, 500000000},
      {"a fraction rounds up to whole nanoseconds", 1e-12, 1, Pause::Kind::sleep, 0, 1},
      {"zero", 0, 1, Pause::Kind::none, 0, 0},
      {"negative", -1, 1, Pause::Kind::none, 0, 0},
      {"negative divisor", 1, -2, Pause::Kind::none, 0, 0},
      {"not a number", nan, 1, Pause::Kind::none, 0, 0},
      {"zero over zero", 0, 0, Pause::Kind::none, 0, 0},
      {"negative over zero", -1, 0, Pause::Kind::none, 0, 0},
      {"infinite delay", inf, 1, Pause::Kind::too_long, 0, 0},
      {"infinity over infinity", inf, inf, Pause::Kind::none, 0, 0},
      {"positive over zero", 1, 0, Pause::Kind::too_long, 0, 0},
      {"2^64 seconds", 18446744073709551616.0, 1, Pause::Kind::too_long, 0, 0},
      {"huge", 1e300, 1, Pause::Kind::too_long, 0, 0},
      {"huge but divided down", 1e20, 1e10, Pause::Kind::sleep, 10000000000, 0},
      {"largest below 2^64", 18446744073709549568.0, 1, Pause::Kind::sleep, 18446744073709549568u, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Pause p = fenko::term_utils::timing::pause_for(c.delay, c.divisor);
    EXPECT_EQ(p.kind, c.kind);
    // Both numbers are 0 for every kind but sleep.
    EXPECT_EQ(p.seconds, c.seconds);
    EXPECT_EQ(p.nanoseconds, c.nanoseconds);
  }
}

TEST(TimingLine, SleepsTheWholePause) {
  const std::uint64_t start = fenko::monotonic_nanoseconds();
  fenko::term_utils::timing::sleep_for(fenko::term_utils::timing::pause_for(0.06, 1));
  // Only a lower bound, as the scheduler may wake the thread later than asked.
  EXPECT_GE(fenko::monotonic_nanoseconds() - start, 60'000'000u);
  const std::uint64_t again = fenko::monotonic_nanoseconds();
  fenko::term_utils::timing::sleep_for(fenko::term_utils::timing::pause_for(-5, 1));
  // Neither none nor too_long is slept here; the limit of one second is well under the 5 that a
  // wrongly used delay would take.
  fenko::term_utils::timing::sleep_for(fenko::term_utils::timing::pause_for(5, 0));
  EXPECT_LT(fenko::monotonic_nanoseconds() - again, 1'000'000'000u);
}

}  // namespace
