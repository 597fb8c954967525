/*
 * Checks how messages are gathered, masked and sent, using temporary files in place of standard
 * input and the terminal. One table of inputs drives both the wall and the write tests, so each
 * row shows where the two differ: wall_message keeps control characters and goes on after a lone
 * dot, while write_lines masks the former and stops at the latter. Further tables cover the choice
 * between words and a file, and the pieces wall sends.
 */
#include "term-utils/messages.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fenko/files.hpp"
#include "fenko/testing.hpp"

namespace {

using namespace std::string_literals;

// A file holding `bytes`, open for reading from its start.
fenko::UniqueFd input_file(const fenko::testing::TempDir& dir, const std::string& bytes) {
  // The directory belongs to the caller and must outlive this call. A second call writes the same
  // "input" file again and opens it anew.
  auto fd = fenko::open_file(dir.write("input", bytes), O_RDONLY);
  // ASSERT_TRUE can't be used in a function that returns a value, so a failed open is recorded
  // here and an empty descriptor is returned.
  EXPECT_TRUE(fd);
  return fd ? std::move(*fd) : fenko::UniqueFd();
}

// One input with the result expected from each of the two ways of reading it.
struct LinesCase {
  std::string name;
  std::string input;
  std::string wall;   // the message wall gathers
  std::string write;  // what write sends after its header
};

const std::vector<LinesCase>& lines_cases() {
  // One carriage return before a newline belongs to the line end: "a\r\r\n" leaves "a\r", which
  // write shows as "a^M", and ".\r\n" leaves a lone dot. The row with a zero byte needs the s
  // suffix, as a plain literal would be cut at that byte.
  static const std::vector<LinesCase> cases = {
      {"no input", "", "", "EOF\r\n"},
      {"one line", "hi\n", "hi", "hi\r\nEOF\r\n"},
      {"a last line without newline", "a\nb", "a\nb", "a\r\nb\r\nEOF\r\n"},
      {"one carriage return before a newline goes", "a\r\r\nb\r\n", "a\r\nb", "a^M\r\nb\r\nEOF\r\n"},
      {"a carriage return ending the input stays", "a\r", "a\r", "a^M\r\nEOF\r\n"},
      {"empty lines", "\n\n", "\n", "\r\n\r\nEOF\r\n"},
      {"a dot alone ends write only", "a\n.\nb\n", "a\n.\nb", "a\r\nEOF\r\n"},
      {"a dot before a carriage return is alone", "a\n.\r\nb\n", "a\n.\nb", "a\r\nEOF\r\n"},
      {"a dot among other text goes on", ". \n..\nx.\n", ". \n..\nx.", ". \r\n..\r\nx.\r\nEOF\r\n"},
      {"a line not UTF-8 ends the message", "a\nb\xFF\nc\n", "a", "a\r\nEOF\r\n"},
      {"controls are masked by write, kept by wall", "\x1b[2J\tx\x7f\n", "\x1b[2J\tx\x7f",
       "^[[2J\tx^?\r\nEOF\r\n"},
      {"a zero byte", "a\0b\n"s, "a\0b"s, "a^@b\r\nEOF\r\n"},
      {"UTF-8 beyond ASCII and C1 controls", "caf\u00e9 \u009b\n", "caf\u00e9 \u009b",
       "caf\u00e9 M-^[\r\nEOF\r\n"},
  };
  return cases;
}

TEST(Messages, WallGathersTheLinesOfItsInput) {
  for (const LinesCase& c : lines_cases()) {
    SCOPED_TRACE(c.name);
    const fenko::testing::TempDir dir;
    const fenko::UniqueFd in = input_file(dir, c.input);
    EXPECT_EQ(fenko::term_utils::message_lines(in.get()), c.wall);
    // The first descriptor has been read to its end, so the second check needs a fresh one.
    const fenko::UniqueFd again = input_file(dir, c.input);
    // Without words, wall_message must give the same result as message_lines.
    EXPECT_EQ(fenko::term_utils::wall_message({}, again.get()), c.wall);
  }
}

TEST(Messages, WriteSendsEachLineMaskedThenEof) {
  for (const LinesCase& c : lines_cases()) {
    SCOPED_TRACE(c.name);
    const fenko::testing::TempDir dir;
    const fenko::UniqueFd in = input_file(dir, c.input);
    // The tests stand in a plain file for the terminal: the bytes are compared exactly as sent,
    // with no terminal driver changing the line ends.
    auto out = fenko::open_file(dir.file("terminal"), O_WRONLY | O_CREAT | O_TRUNC);
    ASSERT_TRUE(out);
    fenko::term_utils::write_lines(in.get(), out->get());
    EXPECT_EQ(fenko::testing::read_bytes(dir.file("terminal")), c.write);
  }
}

TEST(Messages, WallWordsOrTheFileTheyName) {
  const fenko::testing::TempDir dir;
  const std::string text = dir.write("text", "line 1\nline 2\n");
  // 0xFF and 0xFE never occur in UTF-8, so this file exists and can be read but doesn't count as
  // text.
  const std::string binary = dir.write("binary", "\xFF\xFE");
  struct Case {
    std::string name;
    std::vector<std::string> words;
    std::string message;
  };
  // An empty word still gets its separator, hence the two blanks in "hello  world ". A file's
  // content keeps its final newline, unlike lines gathered from standard input.
  const std::vector<Case> cases = {
      {"one word", {"hello"}, "hello"},
      {"words joined by single blanks", {"hello", "", "world "}, "hello  world "},
      {"a file named first is read whole", {text}, "line 1\nline 2\n"},
      {"a file named first, the other words unused", {text, "more"}, "line 1\nline 2\n"},
      {"a file named later is a word", {"see", text}, "see " + text},
      {"a file not UTF-8 is a word", {binary}, binary},
      {"a directory is a word", {dir.path(), "x"}, dir.path() + " x"},
      {"a missing file is a word", {dir.file("missing")}, dir.file("missing")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Standard input is never read once there are words.
    EXPECT_EQ(fenko::term_utils::wall_message(c.words, -1), c.message);
  }
}

TEST(Messages, WallPieces) {
  struct Case {
    std::string name;
    bool banner;
    std::string sender, time, message;
    std::vector<std::string> pieces;
  };
  // The last row shows the order of masking and line ends: the carriage return inside the message
  // becomes "^M" and its newline stays, while the "\r\n" added afterwards is left as it is.
  const std::vector<Case> cases = {
      {"banner",
       true,
       "root",
       "Fri Dec 18 12:00:00 2026",
       "hello",
       {"\r\nBroadcast message from root (Fri Dec 18 12:00:00 2026):\n", "\n", "hello\r\n"}},
      {"no banner", false, "root", "now", "a\nb", {"a\nb\r\n"}},
      {"an empty message", false, "root", "now", "", {"\r\n"}},
      {"the sender and the message masked",
       true,
       "ev\x1bil",
       "now",
       "\x07ring\r\n",
       {"\r\nBroadcast message from ev^[il (now):\n", "\n", "^Gring^M\n\r\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Whole vectors are compared, so the split into pieces is checked as well as the text: a
    // banner makes three pieces, no banner just one.
    EXPECT_EQ(fenko::term_utils::wall_pieces(c.banner, c.sender, c.time, c.message), c.pieces);
  }
}

}  // namespace
