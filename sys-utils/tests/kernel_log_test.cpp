#include "sys-utils/kernel_log.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

namespace kl = fenko::kernel_log;

TEST(KernelLog, PriorityPrefix) {
  struct Case {
    std::string line;
    int level;  // -1: no prefix
    int facility;
    std::string text;
  };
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

}  // namespace
