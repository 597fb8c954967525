/*
 * Feeds qzutmpdump binary login records and compares the text line expected for each, with type,
 * process ID, line, user, host and seconds in brackets. Records are 384 bytes long and stand
 * alone, so a longer file is made by joining them. The same output is expected from a named file,
 * from standard input and from the default file under /run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using namespace std::string_literals;
using fenko::testing::utmp_record;

const std::string kExample =
    utmp_record({.type = 7, .pid = 1234, .line = "pts/0", .user = "root", .host = "ws7", .seconds = 86400});

TEST(Utmpdump, Records) {
  struct Case {
    std::string name;
    std::string file;
    // Where the expected text holds a NUL the literal carries the s suffix, since a plain literal
    // would be cut at that byte.
    std::string out;
  };
  // The NULs that pad a field are dropped, but one inside the text stays, with the letters after
  // it. An incomplete record at the end is skipped without an error: 767 bytes are 384 + 383, so
  // one line is printed. Control characters are replaced one by one, not byte by byte: "\xc2\x9b"
  // is a single character in UTF-8 and gives one "?".
  const std::vector<Case> cases = {
      {"example", kExample, "[7] [1234] [pts/0] [root] [ws7] [86400]\n"},
      {"all zero", std::string(384, '\0'), "[0] [0] [] [] [] [0]\n"},
      {"empty file", "", ""},
      {"767 bytes: one line", kExample + kExample.substr(0, 383),
       "[7] [1234] [pts/0] [root] [ws7] [86400]\n"},
      {"every record in file order, any type",
       utmp_record({.type = 0, .user = "a"}) + utmp_record({.type = 9, .user = "b", .seconds = 5}),
       "[0] [0] [] [a] [] [0]\n[9] [0] [] [b] [] [5]\n"},
      {"letters after an inner NUL stay", utmp_record({.user = std::string("root\0x", 6)}),
       "[0] [0] [] [root\0x] [] [0]\n"s},
      {"a full host field", utmp_record({.host = std::string(256, 'h')}),
       "[0] [0] [] [] [" + std::string(256, 'h') + "] [0]\n"},
      {"signed numbers", utmp_record({.type = -1, .pid = 70000, .seconds = -2147483647 - 1}),
       "[-1] [70000] [] [] [] [-2147483648]\n"},
      {"negative process ID", utmp_record({.pid = -5}), "[0] [-5] [] [] [] [0]\n"},
      {"invalid UTF-8", utmp_record({.user = "r\xffot"}), "[0] [0] [] [r\uFFFDot] [] [0]\n"},
      {"control characters but NUL are shown as ?",
       utmp_record({.line = "tty\n1", .user = std::string("\x1b[2J\0\x7f", 6), .host = "h\xc2\x9bst"}),
       "[0] [0] [tty?1] [?[2J\0?] [h?st] [0]\n"s},
  };
  fenko::testing::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir.write("records", c.file);
    fenko::testing::expect_result(fenko::testing::run("qzutmpdump", {file}), c.out, "", 0);
  }
}

TEST(Utmpdump, FailuresAndReverse) {
  fenko::testing::TempDir dir;
  const std::string missing = dir.file("missing");
  const std::string file = dir.write("records", kExample);
  // The last case names a missing file but expects the message about reverse mode, so the option
  // is refused before the file is opened.
  fenko::testing::expect_cases(
      "qzutmpdump", {
                        {"missing file",
                         {missing},
                         "",
                         "utmpdump: " + missing + ": No such file or directory (os error 2)\n",
                         1},
                        {"reverse", {"-r", file}, "", "utmpdump: reverse mode not implemented\n", 1},
                        {"reverse before the open",
                         {"--reverse", missing},
                         "",
                         "utmpdump: reverse mode not implemented\n",
                         1},
                    });
  fenko::testing::expect_usage_errors("qzutmpdump", {{file, file}, {"-x"}});
}

TEST(Utmpdump, AFileWithoutSizeIsReadToItsEnd) {
  fenko::testing::RunOptions o;
  o.args = {"/dev/stdin"};
  // A pipe has no size to work out a record count from, so reading has to go on until the end. The
  // four bytes of "tail" are too short for a record and print nothing.
  o.stdin_data = kExample + kExample + "tail";
  fenko::testing::expect_result(
      fenko::testing::run("qzutmpdump", o),
      "[7] [1234] [pts/0] [root] [ws7] [86400]\n[7] [1234] [pts/0] [root] [ws7] [86400]\n", "", 0);
}

TEST(Utmpdump, DefaultFile) {
  skip_unless_root();
  fenko::testing::RunOptions o;
  // With no operand the records are read from /run/utmp, which this tree supplies in place of the
  // system's own.
  o.trees["/run"] = {{"utmp", kExample}};
  fenko::testing::expect_result(fenko::testing::run("qzutmpdump", o),
                                "[7] [1234] [pts/0] [root] [ws7] [86400]\n", "", 0);
}

}  // namespace
