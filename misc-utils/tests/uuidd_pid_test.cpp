// The daemon's pid file: what it writes and what a stop request accepts.
#include "misc-utils/uuidd_pid.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using fenko::misc_utils::uuidd::parse_pid_file;
using fenko::misc_utils::uuidd::pid_file_text;

// Text and parser must agree, so the last check sends the largest 32-bit signed value through
// both.
TEST(UuiddPid, WrittenAsDecimalAndNewline) {
  EXPECT_EQ(pid_file_text(1), "1\n");
  EXPECT_EQ(pid_file_text(4194304), "4194304\n");
  EXPECT_EQ(parse_pid_file(pid_file_text(2147483647)), 2147483647);
}

TEST(UuiddPid, ReadTrimmedAndPositive) {
  struct Case {
    std::string text;
    std::optional<std::int32_t> pid;
  };
  const std::vector<Case> cases = {
      {"42", 42},
      {" 42\n", 42},
      {"\t42 \r\n\n", 42},
      {"\u00a042\u3000", 42},  // Unicode white space counts too
      {"+7", 7},
      {"2147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"0", std::nullopt},
      {"-5", std::nullopt},
      {"-0", std::nullopt},
      {"abc", std::nullopt},
      {"4 2", std::nullopt},
      {"42x", std::nullopt},
      {"0x10", std::nullopt},
      {"", std::nullopt},
      {" \n", std::nullopt},
      {std::string("42\0", 3), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_pid_file(c.text), c.pid);
  }
}

}  // namespace
