// The collector of the dumped bytes, and the two dump layouts, line by line.
#include "text-utils/dump.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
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
  // The plain layout prints pairs of bytes as words with the second byte first: "ABC" is 41 42 43,
  // giving 4241, and the byte left alone becomes 0043. In the canonical layout the text begins 50
  // characters after the first hex digit whatever the length: for "ABC" that is 8 characters of
  // hex, 41 blanks and one more. Offsets are padded to seven or eight digits but not cut, as the
  // nine-digit one shows. Strings with a NUL byte are given their length, since a bare literal
  // would end there.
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
  // The closing line holds the offset alone, with seven digits in the plain layout and eight in
  // the canonical one.
  EXPECT_EQ(fenko::text_utils::dump_end_line(3, false), "0000003\n");
  EXPECT_EQ(fenko::text_utils::dump_end_line(16, true), "00000010\n");
}

// The input handed over in pieces of every size gives the same dumped part.
TEST(Dump, Collector) {
  struct Case {
    std::string name, input;
    std::uint64_t skip;
    std::optional<std::uint64_t> length;
    std::string kept;
    bool after_skip, complete;
  };
  const std::string text = "0123456789";
  // A dump counts as complete only when a length was given and reached: skip 3 and length 4 keep
  // "3456", while length 100 runs out of input first. Length 0 is complete once a byte follows the
  // skip. The cases with UINT64_MAX catch a sum of skip and length that wraps: 1 + UINT64_MAX
  // would be 0.
  const std::vector<Case> cases = {
      {"everything", text, 0, std::nullopt, text, true, false},
      {"after a skip", text, 3, std::nullopt, "3456789", true, false},
      {"a skip and a length", text, 3, 4, "3456", true, true},
      {"a length past the end", text, 8, 100, "89", true, false},
      {"a length of 0 with bytes after the skip", text, 2, 0, "", true, true},
      {"skip to the end", text, 10, std::nullopt, "", false, false},
      {"skip beyond the end", text, 99, 1, "", false, false},
      {"a skip and a length at the largest value", text, UINT64_MAX, UINT64_MAX, "", false, false},
      {"a length at the largest value", text, 1, UINT64_MAX, "123456789", true, false},
      {"empty input", "", 0, std::nullopt, "", false, false},
  };
  for (const Case& c : cases) {
    // Sizes run from single bytes to one more than the input, so the borders of the skip and of
    // the length fall both inside a piece and between two. The empty input gets one round in which
    // `add` is not called.
    for (std::size_t piece = 1; piece <= c.input.size() + 1; ++piece) {
      SCOPED_TRACE(c.name + ", pieces of " + std::to_string(piece));
      fenko::text_utils::DumpCollector collector(c.skip, c.length);
      // Pieces keep coming after the dump is complete, and they must leave the kept bytes
      // unchanged.
      for (std::size_t at = 0; at < c.input.size(); at += piece)
        collector.add(c.input.data() + at, std::min(piece, c.input.size() - at));
      EXPECT_EQ(collector.kept(), c.kept);
      EXPECT_EQ(collector.anything_after_skip(), c.after_skip);
      EXPECT_EQ(collector.complete(), c.complete);
    }
  }
}

// A stream is asked for no more than the dump lacks, and left once the dump
// is complete, though its writer stays open.
TEST(Dump, CollectorStopsReadingAStream) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  ASSERT_EQ(::write(pipe_fds[1], "abcdefgh", 8), 8);
  fenko::text_utils::DumpCollector collector(2, 3);
  // Two bytes to skip and three to keep make five.
  EXPECT_EQ(collector.wanted(), 5u);
  // With the write end still open, a reader that waited for the end of the input would hang here.
  ASSERT_TRUE(collector.read_from(pipe_fds[0], true));
  EXPECT_EQ(collector.kept(), "cde");
  EXPECT_TRUE(collector.complete());
  char rest[8];
  // Eight bytes were written and five consumed, so "fgh" is still in the pipe; a larger count
  // would be a sign of reading too little, a smaller one of reading ahead.
  EXPECT_EQ(::read(pipe_fds[0], rest, sizeof rest), 3);
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
}

}  // namespace
