// The two dump layouts, line by line.
#include "text-utils/dump.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Dump, Lines) {
  struct Case {
    std::string name, bytes;
    std::uint64_t offset;
    bool canonical;
    std::string line;
  };
  const std::string sixteen = "ABCDEFGHIJKLMNOP";
  const std::vector<Case> cases = {
      {"ABC", "ABC", 0, false, "0000000  4241 0043\n"},
      {"ABC canonical", "ABC", 0, true, "00000000  41 42 43" + std::string(41, ' ') + " |ABC|\n"},
      {"sixteen", sixteen, 0x10, false, "0000010  4241 4443 4645 4847 4a49 4c4b 4e4d 504f\n"},
      {"sixteen canonical", sixteen, 0, true,
       "00000000  41 42 43 44 45 46 47 48  49 4a 4b 4c 4d 4e 4f 50  |ABCDEFGHIJKLMNOP|\n"},
      {"high bytes", std::string("\x00\x7f\xff\x80", 4), 0, false, "0000000  7f00 80ff\n"},
      {"high bytes canonical", std::string("\x00\x7f\x80\xff", 4), 0, true,
       "00000000  00 7f 80 ff" + std::string(38, ' ') + " |....|\n"},
      {"eight canonical", "12345678", 0, true,
       "00000000  31 32 33 34 35 36 37 38  " + std::string(24, ' ') + " |12345678|\n"},
      {"long offset", "A", 0x123456789, false, "123456789  0041\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fenko::text_utils::dump_line(c.bytes, c.offset, c.canonical), c.line);
  }
  EXPECT_EQ(fenko::text_utils::dump_end_line(3, false), "0000003\n");
  EXPECT_EQ(fenko::text_utils::dump_end_line(16, true), "00000010\n");
}

}  // namespace
