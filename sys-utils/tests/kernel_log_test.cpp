/*
 * Checks the reading, filtering and dating of kernel log text. A message passes through in stages:
 * the priority prefix is split off, the bracketed stamp is found in what remains, and the stamp is
 * combined with the current time and the uptime to give a date. Level and facility lists become
 * bit masks, which decide the lines that are shown. Most tests are tables of input and expected
 * result, while the file readers run on files in a temporary directory.
 */
#include "sys-utils/kernel_log.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "fenko/time.hpp"

namespace {

namespace kl = fenko::sys_utils::kernel_log;

TEST(KernelLog, PriorityPrefix) {
  struct Case {
    std::string line;
    int level;  // -1: no prefix
    int facility;
    std::string text;
  };
  // The low three bits of the number are the level and the next four the facility: 134 is 16 * 8 +
  // 6, and 16 keeps only its low four bits, giving facility 0, while 207 gives level 7 and
  // facility 25 & 15 = 9. When the prefix is malformed or above 255, the line stays whole.
  const std::vector<Case> cases = {
      {"<6>[    5.000000] hello", 6, 0, "[    5.000000] hello"},
      {"<3>x", 3, 0, "x"},
      {"<134>x", 6, 0, "x"},
      {"<72>x", 0, 9, "x"},
      {"<207>x", 7, 9, "x"},
      {"<255>x", 7, 15, "x"},
      {"<+4>x", 4, 0, "x"},
      {"<0006>x", 6, 0, "x"},
      {"<6>", 6, 0, ""},
      {"<6>>x", 6, 0, ">x"},
      {"<256>x", -1, 0, "<256>x"},
      {"<-1>x", -1, 0, "<-1>x"},
      {"< 6>x", -1, 0, "< 6>x"},
      {"<abc>x", -1, 0, "<abc>x"},
      {"<>x", -1, 0, "<>x"},
      {"<6 no close", -1, 0, "<6 no close"},
      {" <6>x", -1, 0, " <6>x"},
      {"", -1, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto p = kl::split_prefix(c.line);
    EXPECT_EQ(p.text, c.text);
    // Fatal, as the checks that follow would make no sense for a prefix wrongly found or missed.
    ASSERT_EQ(p.priority.has_value(), c.level >= 0);
    if (p.priority) {
      EXPECT_EQ(p.priority->level, c.level);
      EXPECT_EQ(p.priority->facility, c.facility);
    }
  }
}

TEST(KernelLog, TimeStamp) {
  struct Case {
    std::string text;
    bool found;
    double seconds;
    std::string rest;
  };
  const std::vector<Case> cases = {
      {"[    5.000000] hello", true, 5.0, "hello"},
      {"  \t[1.5]   spaced  ", true, 1.5, "spaced  "},
      {"[1e3]x", true, 1000.0, "x"},
      {"[ -2 ] neg", true, -2.0, "neg"},
      {"[5]", true, 5.0, ""},
      {"[5] ", true, 5.0, ""},
      {"[inf] a", true, std::numeric_limits<double>::infinity(), "a"},
      {"[ INFINITY ] a", true, std::numeric_limits<double>::infinity(), "a"},
      {"[5] a ] b", true, 5.0, "a ] b"},
      {"\u3000[7]\u3000wide", true, 7.0, "wide"},
      {"[abc] x", false, 0, ""},
      {"[] x", false, 0, ""},
      {"[0x10] x", false, 0, ""},
      {"[1 2] x", false, 0, ""},
      {"[5 x", false, 0, ""},
      {"x [5] y", false, 0, ""},
      {"", false, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto s = kl::find_stamp(c.text);
    ASSERT_EQ(s.has_value(), c.found);
    if (s) {
      EXPECT_EQ(s->seconds, c.seconds);
      EXPECT_EQ(s->rest, c.rest);
    }
  }
  // Kept out of the table because NaN is not equal to itself, so EXPECT_EQ would fail even on the
  // right result.
  const auto nan = kl::find_stamp("[nan] x");
  ASSERT_TRUE(nan.has_value());
  EXPECT_TRUE(std::isnan(nan->seconds));
}

TEST(KernelLog, LevelAndFacilityLists) {
  struct Case {
    std::string list;
    unsigned levels;
    unsigned facilities;
  };
  // Bit n stands for level or facility n, so err and warn, levels 3 and 4, give 0x18. Both
  // functions read the same list: "7" sets a bit in each mask, while "8" is too large for a level.
  // Facility numbers up to 255 keep their low four bits, so 16 sets bit 0. Unknown words are
  // ignored, and names are case sensitive.
  const std::vector<Case> cases = {
      {"err,warn", 0x18, 0},
      {"emerg,alert,crit,err,warn,notice,info,debug", 0xFF, 0},
      {" info , debug ", 0xC0, 0},
      {"ERR", 0, 0},
      {"unknown", 0, 0},
      {"", 0, 0},
      {",,", 0, 0},
      {"8", 0, 1u << 8},
      {"7", 0x80, 1u << 7},
      {"+3", 0x08, 1u << 3},
      {"16", 0, 1u << 0},
      {"9", 0, 1u << 9},
      {"255", 0, 1u << 15},
      {"256", 0, 0},
      {"-1", 0, 0},
      {"kern,user,mail,daemon,auth,syslog,lpr,news", 0, 0xFF},
      {"kern,err", 0x08, 0x01},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(kl::level_set(c.list), c.levels);
    EXPECT_EQ(kl::facility_set(c.list), c.facilities);
  }
}

TEST(KernelLog, Uptime) {
  struct Case {
    std::string text;
    double value;
  };
  // Only the first word is read, and one that is not a decimal number gives 0. Negative and
  // infinite values pass through, which is why the conversion to wall seconds has to cope with
  // them.
  const std::vector<Case> cases = {
      {"12345.67 54321.00\n", 12345.67},
      {"1e12 1", 1e12},
      {"  7\n", 7},
      {"", 0},
      {"\n", 0},
      {"x 5", 0},
      {"0x10 1", 0},
      {"-3 1", -3},
      {"Inf 1", std::numeric_limits<double>::infinity()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(kl::parse_uptime(c.text), c.value);
  }
  fenko::testing::TempDir dir;
  EXPECT_EQ(kl::read_uptime(dir.write("uptime", "42.5 1\n")), 42.5);
  // Invalid UTF-8 discards the file as a whole, even though its text begins with a digit.
  EXPECT_EQ(kl::read_uptime(dir.write("bad", "4\xff 1\n")), 0);
  EXPECT_EQ(kl::read_uptime(dir.file("missing")), 0);
}

TEST(KernelLog, WallSeconds) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    double stamp, now, uptime;
    std::int64_t seconds;
  };
  // The result is now - uptime + stamp with the fraction cut off: 1000 - 100 + 5.9 gives 905.
  // Negative results and NaN become 0, and results too large become kMax. The last row uses the
  // largest double below 2^63, which must convert exactly rather than be clamped.
  const std::vector<Case> cases = {
      {5, 1000, 100, 905},      {5.9, 1000, 100, 905},
      {0, 1e12, 1e12, 0},       {1, 10, 100, 0},
      {1e300, 1000, 100, kMax}, {kInf, 1000, 100, kMax},
      {-kInf, 1000, 100, 0},    {std::nan(""), 1000, 100, 0},
      {1, 1000, kInf, 0},       {9.2233720368547748e18, 0, 0, 9223372036854774784},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stamp);
    EXPECT_EQ(kl::wall_seconds(c.stamp, c.now, c.uptime), c.seconds);
  }
}

// The lines the filters let through, each without its prefix.
TEST(KernelLog, ShownLines) {
  // 72 is level 0 of facility 9, 8 is level 0 of facility 1, and 14 is level 6 of facility 1. The
  // last line has no newline, so its carriage return stays, unlike the one after "user".
  const std::string log = "<3>a\n<4>b\n<6>c\nplain\n<abc>x\n\n<72>f9\n<8>user\r\n<14>last\r";
  struct Case {
    std::uint8_t levels;
    std::uint16_t facilities;
    std::vector<std::string> lines;
  };
  // A prefixed line needs both its level bit and its facility bit set. Lines without a valid
  // prefix, the empty one included, pass even when both masks are 0.
  const std::vector<Case> cases = {
      {0xFF, 0xFFFF, {"a", "b", "c", "plain", "<abc>x", "", "f9", "user", "last\r"}},
      {0x18, 0xFFFF, {"a", "b", "plain", "<abc>x", ""}},
      {0xFF, 0x0002, {"plain", "<abc>x", "", "user", "last\r"}},
      {0x01, 0x0200, {"plain", "<abc>x", "", "f9"}},
      {0, 0, {"plain", "<abc>x", ""}},
  };
  for (const auto& c : cases) {
    // The cast makes the level mask print as a number, since a uint8_t is streamed as a character.
    SCOPED_TRACE(::testing::Message() << int{c.levels} << " " << c.facilities);
    std::vector<std::string> shown;
    kl::for_each_shown_line(log, c.levels, c.facilities,
                            [&](std::string_view text) { shown.emplace_back(text); });
    EXPECT_EQ(shown, c.lines);
  }
  std::size_t calls = 0;
  kl::for_each_shown_line("", 0xFF, 0xFFFF, [&](std::string_view) { ++calls; });
  // An empty log has no lines, rather than one empty line.
  EXPECT_EQ(calls, 0u);
}

// The date is the local time of the wall seconds; a date that cannot be
// formed gives none.
TEST(KernelLog, DateText) {
  // The expected text comes from the same local time formatting, so the test holds in whatever
  // time zone it runs.
  const auto date = [](std::int64_t seconds) {
    return fenko::format_local_time(seconds, "[%a %b %e %T %Y]").value();
  };
  struct Case {
    kl::Stamp stamp;
    double now, uptime;
    std::optional<std::string> text;
  };
  // The first stamp lands on 905.5, cut to 905. The one before 1970 is clamped to second 0, and
  // 1e300 is clamped to the largest second, for which there is no date.
  const std::vector<Case> cases = {
      {{5.5, "hello"}, 1000, 100, date(905) + " hello"},
      {{0, ""}, 86400, 0, date(86400) + " "},
      {{1, "before 1970"}, 0, 1e12, date(0) + " before 1970"},
      {{1e300, "big"}, 0, 0, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stamp.rest);
    EXPECT_EQ(kl::date_text(c.stamp, c.now, c.uptime), c.text);
  }
}

// The saved log stands in for the kernel's: as it stands when it is UTF-8,
// else the kernel's refusal; a file that cannot be read, its own error.
TEST(KernelLog, SavedLog) {
  fenko::testing::TempDir dir;
  EXPECT_EQ(kl::read_saved_log(dir.write("good", "<6>a\r\nb"), EPERM).value(), "<6>a\r\nb");
  EXPECT_EQ(kl::read_saved_log(dir.write("empty", ""), EPERM).value(), "");
  // EPERM is the error handed in by the test, and it comes back only for content that is not
  // UTF-8.
  const auto bad = kl::read_saved_log(dir.write("bad", "a\xff\n"), EPERM);
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error().text(), "Operation not permitted (os error 1)");
  const auto missing = kl::read_saved_log(dir.file("missing"), EPERM);
  ASSERT_FALSE(missing.has_value());
  // Here the failure to open is reported, not the EPERM that was passed in.
  EXPECT_EQ(missing.error().text(), "No such file or directory (os error 2)");
}

}  // namespace
