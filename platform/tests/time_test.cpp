/*
 * Checks how seconds since 1970 become calendar fields and formatted text, in UTC and in the zone
 * that TZ names. Tests that depend on the zone hold a ZoneGuard while they convert, and the helper
 * local unwraps the formatted result. TZ belongs to the whole process, so these tests must not run
 * beside other threads that use it.
 */
#include "fenko/time.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// Sets TZ for one test and puts the old value back.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* zone) {
    // The value is copied at once, because the pointer from getenv may become invalid when setenv
    // changes the variable.
    if (const char* old = ::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
  }
  ~ZoneGuard() {
    if (old_)
      ::setenv("TZ", old_->c_str(), 1);
    else
      ::unsetenv("TZ");
  }

 private:
  // Empty if TZ was not set. That differs from a TZ set to "", so the destructor has to unset the
  // variable in that case.
  std::optional<std::string> old_;
};

std::string local(std::int64_t seconds, std::string_view pattern) {
  auto text = fenko::format_local_time(seconds, pattern);
  // The message is evaluated only on failure, so error() is not called on a good result. The
  // caller then compares against "" and goes on.
  EXPECT_TRUE(text.has_value()) << text.error().text();
  return text.value_or("");
}

TEST(Time, EveryConversionInUtc) {
  ZoneGuard zone("UTC0");
  // 2024-03-05 14:07:09 UTC, a Tuesday, day 65 of a leap year.
  const std::int64_t t = 1709647629;
  struct Case {
    std::string pattern;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"%a %A %b %h %B", "Tue Tuesday Mar Mar March"},
      {"%c", "Tue Mar  5 14:07:09 2024"},
      {"%C %d %D %e %F", "20 05 03/05/24  5 2024-03-05"},
      {"%H %I %j %k %l", "14 02 065 14  2"},
      {"%m %M %p %R %s", "03 07 PM 14:07 1709647629"},
      {"%S %T %u %w %y %Y", "09 14:07:09 2 2 24 2024"},
      {"%z %Z %%", "+0000 UTC %"},
      {"a%nb%tc", "a\nb\tc"},
      {"%Q %", "%Q %"},
      {"[%a %b %e %T %Y]", "[Tue Mar  5 14:07:09 2024]"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(local(t, c.pattern), c.text);
  }
}

TEST(Time, ZonesAndEdges) {
  struct Case {
    const char* zone;
    std::int64_t seconds;
    std::string pattern;
    std::string text;
  };
  // In a POSIX TZ string the sign is reversed: "EST5" lies west and prints -0500, "CET-1" prints
  // +0100. The first second of the year 10000 gives a %Y of five digits and a %C of 100.
  const std::vector<Case> cases = {
      {"UTC0", 0, "[%a %b %e %T %Y]", "[Thu Jan  1 00:00:00 1970]"},
      {"UTC0", -1, "%F %T", "1969-12-31 23:59:59"},
      {"UTC0", 4102444800, "%a %F %T", "Fri 2100-01-01 00:00:00"},
      {"UTC0", 253402300799, "%F %T", "9999-12-31 23:59:59"},
      {"UTC0", 253402300800, "%Y %y %C", "10000 00 100"},
      {"UTC0", 0, "%I %l %p", "12 12 AM"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 0, "%F %T %z %Z", "1970-01-01 01:00:00 +0100 CET"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1719835200, "%F %T %z %Z", "2024-07-01 14:00:00 +0200 CEST"},
      {"EST5EDT,M3.2.0,M11.1.0", 1704067200, "%F %T %z %Z", "2023-12-31 19:00:00 -0500 EST"},
      {"<+0530>-5:30", 0, "%T %z", "05:30:00 +0530"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.seconds));
    ZoneGuard zone(c.zone);
    EXPECT_EQ(local(c.seconds, c.pattern), c.text);
  }
}

// The zone is loaded once and again only when TZ changes: every date still
// follows the TZ of the moment.
TEST(Time, DatesFollowEveryChangeOfTz) {
  // The second round returns to a zone used before, so data kept from the zone in between would
  // show.
  for (int round = 0; round < 2; ++round) {
    {
      ZoneGuard zone("<+0530>-5:30");
      EXPECT_EQ(local(0, "%T %z"), "05:30:00 +0530");
      EXPECT_EQ(local(60, "%T %z"), "05:31:00 +0530");
    }
    {
      ZoneGuard zone("UTC0");
      EXPECT_EQ(local(0, "%T %z"), "00:00:00 +0000");
    }
  }
}

TEST(Time, FieldsOfTheCalendar) {
  // month counts from 1, but weekday from Sunday as 0 and year_day from 0: 31 days of January plus
  // 28 give 59.
  auto t = fenko::utc_time(951782400);  // 2000-02-29
  ASSERT_TRUE(t.has_value());
  EXPECT_EQ(t->year, 2000);
  EXPECT_EQ(t->month, 2);
  EXPECT_EQ(t->day, 29);
  EXPECT_EQ(t->weekday, 2);
  EXPECT_EQ(t->year_day, 59);
  EXPECT_EQ(t->seconds, 951782400);
  EXPECT_EQ(t->utc_offset, 0);
}

TEST(Time, MonthNames) {
  const std::vector<std::pair<int, std::string_view>> cases = {
      {1, "January"}, {2, "February"}, {9, "September"}, {12, "December"}, {0, "?"}, {13, "?"}, {-1, "?"}};
  for (const auto& [month, name] : cases) EXPECT_EQ(fenko::month_name(month), name) << month;
}

TEST(Time, YearsThatDoNotFitAreAnError) {
  ZoneGuard zone("UTC0");
  // 2^60 seconds are about 36 billion years, far beyond a 32-bit year, so the error is not limited
  // to the extreme inputs.
  for (std::int64_t s : {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min(),
                         std::int64_t{1} << 60}) {
    SCOPED_TRACE(s);
    auto local_result = fenko::local_time(s);
    ASSERT_FALSE(local_result.has_value());
    EXPECT_EQ(local_result.error().code, EOVERFLOW);
    EXPECT_FALSE(fenko::utc_time(s).has_value());
    EXPECT_FALSE(fenko::format_local_time(s, "%Y").has_value());
  }
}

TEST(Time, WallClockIsAfterThisCodeWasWritten) {
  const fenko::WallClock now = fenko::wall_clock_now();
  EXPECT_GT(now.seconds, 1700000000);
  EXPECT_LT(now.nanoseconds, 1000000000u);
}

}  // namespace
