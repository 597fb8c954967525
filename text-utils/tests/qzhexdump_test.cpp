// hexdump end to end: both formats over files and standard input, skip and
// length, endless inputs with a length, file failures and failed writes (the
// line layouts are in dump_test).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::Case;
using fenko::testing::RunOptions;

// Checks the two dump formats of qzhexdump, two-byte words by default and single bytes with text
// under -C, over files, standard input, a pipe and a terminal. The inputs are joined into one
// stream, from which -s drops bytes before -n limits the rest. All files are opened even when the
// length is already met, and a file failure suppresses the dump. Tests on endless or open inputs
// check that reading stops in time.
TEST(Hexdump, Dumps) {
  fenko::testing::TempDir dir;
  dir.write("abc", "ABC");
  dir.write("ten", "0123456789");
  dir.write("six", "abcdef");
  dir.write("empty", "");
  std::string hundred;
  // The byte at offset i has the value i, so the dump itself shows which offsets were taken.
  for (int i = 0; i < 100; ++i) hundred.push_back(static_cast<char>(i));
  dir.write("hundred", hundred);
  dir.write("-", "A");
  // One full canonical line at offset 0. Dropping its first eight characters with substr(8) leaves
  // the part that repeats under another offset.
  const std::string same = "00000000  41 41 41 41 41 41 41 41  41 41 41 41 41 41 41 41  |AAAAAAAAAAAAAAAA|\n";
  dir.write("repeat", std::string(32, 'A'));
  // Words show the second byte first: "AB" is 4241, and an odd last byte is filled up with 00, so
  // "C" is 0043. The last line gives the count of bytes dumped, and offsets start at 0 after a
  // skip. Under -C the text column stays in place: 16 bytes take 48 characters and two blanks, so
  // three bytes, 8 characters wide, need 42 blanks. Length 0 gives the closing offset if there is
  // input, but an empty input or a skip past its end gives nothing.
  const std::vector<Case> cases = {
      {"default", {"@/abc"}, "0000000  4241 0043\n0000003\n", "", 0},
      {"canonical",
       {"-C", "@/abc"},
       "00000000  41 42 43" + std::string(41, ' ') + " |ABC|\n00000003\n",
       "",
       0},
      {"files joined",
       {"@/ten", "@/six"},
       "0000000  3130 3332 3534 3736 3938 6261 6463 6665\n0000010\n",
       "",
       0},
      {"skip and length",
       {"-s", "4", "-n", "8", "@/hundred"},
       "0000000  0504 0706 0908 0b0a\n0000008\n",
       "",
       0},
      {"length 0", {"-n", "0", "@/abc"}, "0000000\n", "", 0},
      {"length 0 canonical", {"-C", "-n0", "@/abc"}, "00000000\n", "", 0},
      {"empty input", {"@/empty"}, "", "", 0},
      {"skip to the end", {"-s", "3", "@/abc"}, "", "", 0},
      {"skip beyond the end", {"-s", "9", "-n", "0", "@/abc"}, "", "", 0},
      {"repeated lines all written",
       {"-C", "@/repeat"},
       same + "00000010" + same.substr(8) + "00000020\n",
       "",
       0},
      {"dash is a file name", {"-"}, "0000000  0041\n0000001\n", "", 0},
      {"missing file: no dump",
       {"@/abc", "@/missing"},
       "",
       "hexdump: @/missing: No such file or directory (os error 2)\n",
       1},
      {"missing file after the length is in hand",
       {"-n", "1", "@/abc", "@/missing"},
       "",
       "hexdump: @/missing: No such file or directory (os error 2)\n",
       1},
      {"directory", {"@"}, "", "hexdump: @: Is a directory (os error 21)\n", 1},
  };
  RunOptions o;
  o.cwd = dir.path();
  fenko::testing::expect_cases("qzhexdump", fenko::testing::with_path(cases, dir.path()), o);
}

TEST(Hexdump, EndlessInputWithALength) {
  const std::vector<Case> cases = {
      {"32 bytes",
       {"-n", "32", "/dev/zero"},
       "0000000  0000 0000 0000 0000 0000 0000 0000 0000\n"
       "0000010  0000 0000 0000 0000 0000 0000 0000 0000\n0000020\n",
       "",
       0},
      {"none", {"-n", "0", "/dev/zero"}, "0000000\n", "", 0},
      {"after a skip", {"-s", "100000", "-n", "1", "/dev/zero"}, "0000000  0000\n0000001\n", "", 0},
  };
  RunOptions o;
  // /dev/zero has no end, so a run that tried to read it all would be stopped here instead of
  // hanging the test.
  o.timeout = std::chrono::milliseconds(10000);
  fenko::testing::expect_cases("qzhexdump", cases, o);

  RunOptions in;
  in.stdin_file = "/dev/zero";
  in.args = {"-C", "-n", "4"};
  // Four bytes take 11 of the 50 characters before the text column, which leaves 39 blanks: 38 and
  // the one in " |".
  fenko::testing::expect_result(fenko::testing::run("qzhexdump", in),
                                "00000000  00 00 00 00" + std::string(38, ' ') + " |....|\n00000004\n", "",
                                0);
}

// A pipe whose writer stays open: the dump is written as soon as its bytes
// have been read, and no byte past them is taken from the pipe; a file after
// it is still opened.
TEST(Hexdump, StreamThatStaysOpen) {
  fenko::testing::TempDir dir;
  const std::string fifo = dir.file("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opened for reading and writing, so the pipe has a writer all along.
  const fenko::UniqueFd pipe(::open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  ASSERT_TRUE(pipe);
  struct Row {
    std::string name;
    std::vector<std::string> args;
    std::string out, err;
    int status;
  };
  // Four bytes leave the pipe in every row. With a skip of 1 and a length of 3 that is the plain
  // sum. With a skip of 3 and length 0 one more byte is read, which tells input that goes on, and
  // so gets a closing offset, from input that ended.
  const std::vector<Row> rows = {
      {"standard input", {"-n", "4"}, "0000000  6261 6463\n0000004\n", "", 0},
      {"after a skip", {"-s", "1", "-n", "3"}, "0000000  6362 0064\n0000003\n", "", 0},
      {"length 0 after a skip", {"-s", "3", "-n", "0"}, "0000000\n", "", 0},
      {"a later file still opened",
       {"-n", "4", "/dev/stdin", dir.file("missing")},
       "",
       "hexdump: " + dir.file("missing") + ": No such file or directory (os error 2)\n",
       1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The bytes are in the pipe before the program starts. No end of input follows them, because
    // this test holds a writing end, so a program waiting for one runs into the timeout.
    ASSERT_EQ(::write(pipe.get(), "abcdefgh", 8), 8);
    RunOptions o;
    o.args = row.args;
    o.stdin_file = fifo;
    o.timeout = std::chrono::seconds(10);
    fenko::testing::expect_result(fenko::testing::run("qzhexdump", o), row.out, row.err, row.status);
    char rest[16];
    // Exactly "efgh" must be left. Taking it out also empties the pipe for the next row, and as
    // the descriptor does not block, a pipe drained too far fails the check at once.
    ASSERT_EQ(::read(pipe.get(), rest, sizeof rest), 4);
    EXPECT_EQ(std::string(rest, 4), "efgh");
  }
}

// A terminal in line mode hands out a line at a time: "abc" and Enter make
// the four bytes of "-n 4".
TEST(Hexdump, TerminalLine) {
  skip_unless_root();
  RunOptions o;
  o.args = {"-n", "4"};
  o.private_devpts = true;
  fenko::testing::PtySession s(fenko::testing::bin_path("qzhexdump"), o);
  s.write("abc\r");
  // The first "abc\r\n" is the terminal's echo. Enter reaches the program as a line feed, so the
  // second word is 0a63, "c" and 0a.
  fenko::testing::expect_result(s.wait(), "abc\r\n0000000  6261 0a63\r\n0000004\r\n", "", 0);
}

TEST(Hexdump, StandardInputAndWrites) {
  RunOptions o;
  // The length is given because the first byte is NUL, where a plain C string would end.
  o.stdin_data = std::string("\x00\x7f\x80\xff", 4);
  fenko::testing::expect_result(fenko::testing::run("qzhexdump", o), "0000000  7f00 ff80\n0000004\n", "", 0);

  fenko::testing::TempDir dir;
  RunOptions directory;
  directory.stdin_file = dir.path();
  fenko::testing::expect_result(fenko::testing::run("qzhexdump", directory), "",
                                "hexdump: Is a directory (os error 21)\n", 1);

  o.stdout_reader_gone = true;
  fenko::testing::expect_result(fenko::testing::run("qzhexdump", o), "", "", 0);
  o.stdout_reader_gone = false;
  o.stdout_file = "/dev/full";
  // Unlike a reader that is gone, a full device is reported, yet the status is 0 in both cases.
  fenko::testing::expect_result(fenko::testing::run("qzhexdump", o), "",
                                "hexdump: No space left on device (os error 28)\n", 0);
}

TEST(Hexdump, HelpAndUsage) {
  fenko::testing::expect_help("qzhexdump",
                              "Display file contents in hexadecimal\n\n"
                              "Usage: qzhexdump [OPTIONS] [FILES]...\n\n"
                              "Arguments:\n"
                              "  [FILES]...  Input files\n\n"
                              "Options:\n"
                              "  -C           Canonical hex+ASCII display\n"
                              "  -n <LENGTH>  Interpret only length bytes of input\n"
                              "  -s <SKIP>    Skip offset bytes from beginning\n"
                              "  -h, --help   Print help\n");
  // A missing value for -n is an error, as are signs, fractions and long names.
  fenko::testing::expect_usage_errors("qzhexdump",
                                      {{"-n", "-1"}, {"-n", "x"}, {"-s", "1.5"}, {"--canonical"}, {"-n"}});
}

}  // namespace
