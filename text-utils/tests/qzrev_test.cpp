// rev end to end: lines reversed by character, per-file failures, and the
// rules for failed writes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::Case;
using fenko::testing::RunOptions;

// Shared by the standard input and file cases; each expectation adds its own prefix, since a
// file's message also carries its path.
const std::string kInvalid = "stream did not contain valid UTF-8";

TEST(Rev, StandardInput) {
  struct Input {
    std::string name, in, out;
  };
  // Reversal goes by code point, so a combining mark ends up before its base letter: e, U+0301, x
  // becomes x, U+0301, e. A missing final newline is added on output. The expected "\x01" is a
  // separate literal because a hex escape would swallow the following b and yield the single byte
  // 0x1b.
  const std::vector<Input> inputs = {
      {"plain and empty lines", "abc\n\nxyz\n", "cba\n\nzyx\n"},
      {"last line without newline", "ab\ncd", "ba\ndc\n"},
      {"carriage return removed", "ab\r\n", "ba\n"},
      {"multi-byte characters", "a\u00f1b\u20ac\U0001F600\n", "\U0001F600\u20acb\u00f1a\n"},
      {"combining mark moves", "e\u0301x\n", "x\u0301e\n"},
      {"controls reversed too", "a\tb\x01\n",
       "\x01"
       "b\ta\n"},
      {"empty input", "", ""},
  };
  for (const Input& i : inputs) {
    SCOPED_TRACE(i.name);
    RunOptions o;
    o.stdin_data = i.in;
    fenko::testing::expect_result(fenko::testing::run("qzrev", o), i.out, "", 0);
  }
}

TEST(Rev, StandardInputFailures) {
  RunOptions o;
  // The byte 0xff cannot occur in UTF-8. The line before it is still written, while "cd" after it
  // never appears.
  o.stdin_data = "ab\n\xff\ncd\n";
  fenko::testing::expect_result(fenko::testing::run("qzrev", o), "ba\n", "rev: " + kInvalid + "\n", 1);

  o.stdin_data = "ab\n";
  // A vanished reader counts as a quiet end: no message and status 0, unlike the full device
  // below.
  o.stdout_reader_gone = true;
  fenko::testing::expect_result(fenko::testing::run("qzrev", o), "", "", 0);

  // The options object is reused, so this must be reset or both output conditions would apply at
  // once.
  o.stdout_reader_gone = false;
  o.stdout_file = "/dev/full";
  fenko::testing::expect_result(fenko::testing::run("qzrev", o), "",
                                "rev: No space left on device (os error 28)\n", 1);
}

TEST(Rev, Files) {
  fenko::testing::TempDir dir;
  dir.write("one", "abc\n");
  dir.write("two", "12\n34");
  // 0xc3 opens a two-byte sequence that the newline cannot complete, so reading stops there and
  // "after" is lost.
  dir.write("bad",
            "ok\n\xc3\n"
            "after\n");
  dir.write("-", "dash\n");
  const std::string missing = "rev: @/missing: No such file or directory (os error 2)\n";
  const std::vector<Case> cases = {
      {"in order", {"@/one", "@/two"}, "cba\n21\n43\n", "", 0},
      {"missing in the middle", {"@/one", "@/missing", "@/two"}, "cba\n21\n43\n", missing, 1},
      {"invalid UTF-8 ends its file only",
       {"@/bad", "@/one"},
       "ko\ncba\n",
       "rev: @/bad: " + kInvalid + "\n",
       1},
      {"directory", {"@", "@/one"}, "cba\n", "rev: @: Is a directory (os error 21)\n", 1},
      {"dash is a file name", {"-"}, "hsad\n", "", 0},
  };
  RunOptions o;
  // Needed by the "-" case, whose bare name is looked up in the working directory.
  o.cwd = dir.path();
  fenko::testing::expect_cases("qzrev", fenko::testing::with_path(cases, dir.path()), o);
}

TEST(Rev, UnreadableFileSkipped) {
  // Root bypasses permission bits, so mode 0000 only blocks the read once privileges are dropped,
  // which itself takes root.
  skip_unless_root("drops privileges");
  fenko::testing::TempDir dir;
  dir.write("one", "abc\n");
  dir.write("secret", "x\n", 0000);
  RunOptions dropped;
  dropped.drop_privileges = true;
  dropped.args = {dir.file("secret"), dir.file("one")};
  fenko::testing::expect_result(fenko::testing::run("qzrev", dropped), "cba\n",
                                "rev: " + dir.file("secret") + ": Permission denied (os error 13)\n", 1);
}

TEST(Rev, FailedWritesWithFiles) {
  fenko::testing::TempDir dir;
  dir.write("one", "abc\n");
  RunOptions gone;
  gone.stdout_reader_gone = true;
  gone.args = {dir.file("one"), dir.file("one")};
  fenko::testing::expect_result(fenko::testing::run("qzrev", gone), "", "", 0);
  // The missing second file is still reported, so a vanished reader does not stop later files from
  // being opened.
  gone.args = {dir.file("one"), dir.file("missing")};
  fenko::testing::expect_result(fenko::testing::run("qzrev", gone), "",
                                "rev: " + dir.file("missing") + ": No such file or directory (os error 2)\n",
                                1);

  RunOptions full;
  // Naming one file twice shows that a full device is reported per file: two identical messages.
  full.args = {dir.file("one"), dir.file("one")};
  full.stdout_file = "/dev/full";
  const std::string message = "rev: " + dir.file("one") + ": No space left on device (os error 28)\n";
  fenko::testing::expect_result(fenko::testing::run("qzrev", full), "", message + message, 1);
}

TEST(Rev, HelpAndUsage) {
  fenko::testing::expect_help("qzrev",
                              "Reverse lines characterwise\n\n"
                              "Usage: qzrev [FILES]...\n\n"
                              "Arguments:\n"
                              "  [FILES]...  Files to process\n\n"
                              "Options:\n"
                              "  -h, --help  Print help\n");
  fenko::testing::expect_usage_errors("qzrev", {{"-x"}, {"\xff"}});
}

}  // namespace
