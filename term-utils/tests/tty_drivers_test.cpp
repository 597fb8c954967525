/*
 * Checks how device numbers are recognised as terminals. parse_tty_drivers turns the text of the
 * kernel's driver table into major numbers with ranges of minors, and read_tty_drivers does so
 * from a path or returns the error. is_terminal_device looks a number up in those ranges, and
 * is_terminal_file does it for an open descriptor. is_terminal_alias needs no table and judges the
 * number alone.
 */
#include "term-utils/tty_drivers.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::term_utils::TtyDriverRange;

// The third field is the major number, the fourth a single minor or a range. Major 4 stands on two
// lines, 64 alone and 1-63, so 4:0 and 4:65 are outside.
const std::string kTable =
    "/dev/tty             /dev/tty        5       0 system:/dev/tty\n"
    "/dev/console         /dev/console    5       1 system:console\n"
    "/dev/ptmx            /dev/ptmx       5       2 system\n"
    "serial               /dev/ttyS       4      64 serial\n"
    "pty_slave            /dev/pts      136 0-1048575 pty:slave\n"
    "unknown              /dev/tty        4 1-63 console\n";

TEST(TtyDrivers, Parse) {
  struct Row {
    std::string name, text;
    std::vector<TtyDriverRange> ranges;
  };
  // Ranges keep the order of the lines, and a single minor becomes a range of one: "4 64" gives
  // {4, 64, 64}. A line with a bad number, a reversed range such as 3-2 or a value past 32 bits is
  // dropped without affecting its neighbours.
  const std::vector<Row> rows = {
      {"the kernel's table",
       kTable,
       {{5, 0, 0}, {5, 1, 1}, {5, 2, 2}, {4, 64, 64}, {136, 0, 1048575}, {4, 1, 63}}},
      {"empty", "", {}},
      {"last line without newline, tabs and CRLF", "a\tb\t7\t3-4\r\nx y 8 9", {{7, 3, 4}, {8, 9, 9}}},
      {"more fields after the fourth", "a b 1 2 c d e\n", {{1, 2, 2}}},
      {"too few fields", "a b 1\n\n   \n", {}},
      {"bad numbers skip their line only",
       "a b x 1\na b 1 y\na b -1 2\na b 1 -2\na b 1 2-\na b 1 -\na b 1 1-2-3\na b 1 3-2\n"
       "a b 4294967296 0\na b 0x1 2\na b 1 2\n",
       {{1, 2, 2}}},
      {"a plus sign and the whole range", "a b +3 0-4294967295\n", {{3, 0, 4294967295u}}},
      {"a line that is not UTF-8 is skipped", "a\xff b 1 2\na b 3 4\n", {{3, 4, 4}}},
      {"Unicode white space separates", "a\u00a0b 1\u20032\n", {{1, 2, 2}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(fenko::term_utils::parse_tty_drivers(row.text), row.ranges);
  }
}

TEST(TtyDrivers, DeviceInRanges) {
  const auto ranges = fenko::term_utils::parse_tty_drivers(kTable);
  struct Row {
    unsigned major, minor;
    bool terminal;
  };
  const std::vector<Row> rows = {
      {5, 0, true},  {5, 2, true},     {5, 3, false}, {136, 0, true}, {136, 1048575, true},
      {4, 0, false}, {4, 1, true},     {4, 63, true}, {4, 64, true},  {4, 65, false},
      {1, 3, false}, {10, 130, false}, {8, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.major << ":" << row.minor);
    EXPECT_EQ(fenko::term_utils::is_terminal_device(makedev(row.major, row.minor), ranges), row.terminal);
  }
  // With no ranges nothing is a terminal, not even 5:0.
  EXPECT_FALSE(fenko::term_utils::is_terminal_device(makedev(5, 0), {}));
}

TEST(TtyDrivers, Read) {
  fenko::testing::TempDir dir;
  const auto read = fenko::term_utils::read_tty_drivers(dir.write("drivers", "x y 5 0\n"));
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, (std::vector<TtyDriverRange>{{5, 0, 0}}));
  const auto missing = fenko::term_utils::read_tty_drivers(dir.file("missing"));
  ASSERT_FALSE(missing);
  // A missing file comes back as an error with its errno, distinct from an empty table, which
  // parses to no ranges.
  EXPECT_EQ(missing.error().code, ENOENT);
}

// The check made on a descriptor opened with O_PATH, which reaches no driver:
// only a character device in the ranges passes, through a link or not.
TEST(TtyDrivers, TerminalFile) {
  fenko::testing::TempDir dir;
  dir.write("file", "x");
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
  ASSERT_EQ(::symlink("/dev/null", dir.file("null").c_str()), 0);
  ASSERT_EQ(::symlink(dir.file("file").c_str(), dir.file("link").c_str()), 0);
  struct stat null{};
  ASSERT_EQ(::stat("/dev/null", &null), 0);
  // /dev/null stands in for a terminal, its number read from the system. The range 0:0 is there
  // because files that are not devices normally report device number 0: by number alone they would
  // match, so the file type has to refuse them.
  const std::vector<TtyDriverRange> with_null = {
      {::major(null.st_rdev), ::minor(null.st_rdev), ::minor(null.st_rdev)}, {0, 0, 0}};
  const auto without_null = fenko::term_utils::parse_tty_drivers(kTable);
  struct Row {
    std::string name, path;
    bool with_null, without_null;
  };
  const std::vector<Row> rows = {
      {"a character device in the ranges", "/dev/null", true, false},
      {"a link to it", dir.file("null"), true, false},
      {"a regular file", dir.file("file"), false, false},
      {"a link to a regular file", dir.file("link"), false, false},
      {"a FIFO", dir.file("fifo"), false, false},
      {"a directory", dir.path(), false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // O_PATH opens the FIFO without waiting for a writer. Links are followed, so the descriptor
    // stands for the target and a link gives the same answer as the file it names.
    const int fd = ::open(row.path.c_str(), O_PATH | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fenko::term_utils::is_terminal_file(fd, with_null), row.with_null);
    EXPECT_EQ(fenko::term_utils::is_terminal_file(fd, without_null), row.without_null);
    ::close(fd);
  }
  // A bad descriptor gives false, not an error.
  EXPECT_FALSE(fenko::term_utils::is_terminal_file(-1, with_null));
}

TEST(TtyDrivers, Aliases) {
  struct Row {
    unsigned major, minor;
    bool alias;
  };
  // The aliases are numbers that stand for no fixed terminal: 5:0 is /dev/tty, the caller's own,
  // and 4:0 the current virtual console. 4:1 and 136:0 each name one terminal. Major and minor
  // must match together, so 0:0 and 3:0 are none.
  const std::vector<Row> rows = {
      {5, 0, true},   {5, 1, true},    {5, 2, true},    {4, 0, true},  {5, 3, false}, {4, 1, false},
      {4, 64, false}, {136, 0, false}, {136, 2, false}, {1, 3, false}, {0, 0, false}, {3, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.major << ":" << row.minor);
    EXPECT_EQ(fenko::term_utils::is_terminal_alias(makedev(row.major, row.minor)), row.alias);
  }
}

}  // namespace
