// scriptlive end to end: a shell found along a fixture PATH is fed pieces of
// an input log after the pauses of a timing file. Pauses are checked only from
// below, so a slow machine never fails them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::RunOptions;
using fenko::testing::RunResult;
using fenko::testing::TempDir;
using std::chrono::milliseconds;

// A working directory holding the timing file "timing" and the input log
// "log", and a PATH directory holding only "sh", a link to the system shell.
class Scriptlive : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::mkdir(dir_.file("bin").c_str(), 0755), 0);
    ASSERT_EQ(::symlink("/bin/sh", dir_.file("bin/sh").c_str()), 0);
    ASSERT_EQ(::mkdir(dir_.file("work").c_str(), 0755), 0);
  }

  // Runs with the files given, and the time the run took.
  RunResult replay(const std::string& timing, const std::string& log, std::vector<std::string> extra = {},
                   milliseconds* took = nullptr) {
    dir_.write("work/timing", timing);
    dir_.write("work/log", log);
    RunOptions o;
    o.env = std::vector<std::string>{"PATH=" + dir_.file("bin"), "LC_ALL=C"};
    o.cwd = dir_.file("work");
    o.args = {"-T", "timing", "-I", "log"};
    o.args.insert(o.args.end(), extra.begin(), extra.end());
    const auto start = std::chrono::steady_clock::now();
    RunResult r = fenko::testing::run("qzscriptlive", o);
    if (took != nullptr)
      *took = std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now() - start);
    return r;
  }

  TempDir dir_;
};

const std::string kLog = "echo a\necho bc\n";  // pieces of 7 and 8 bytes

TEST_F(Scriptlive, FeedsPiecesAfterTheirPauses) {
  struct Case {
    std::string name;
    std::string timing;
    std::vector<std::string> extra;
    std::string out;
    milliseconds at_least;
  };
  const std::vector<Case> cases = {
      {"two pieces", "0.5 7\n0.25 8\n", {}, "a\nbc\n", milliseconds(750)},
      {"a shorter second piece", "0.5 7\n0.25 5\n", {}, "a\n\n", milliseconds(750)},
      {"tagged lines", "I 0.5 7\nsomething 0.25 8 extra\n", {}, "a\nbc\n", milliseconds(750)},
      {"halved", "0.5 7\n0.25 8\n", {"-d", "2"}, "a\nbc\n", milliseconds(375)},
      {"recorded times are slept in full", "0.2 7\n0.4 8\n", {}, "a\nbc\n", milliseconds(600)},
      {"no pauses with a negative divisor", "5 7\n5 8\n", {"--divisor=-1"}, "a\nbc\n", milliseconds(0)},
      {"CRLF lines and skipped lines", "0.1\r\n\r\n0.1 7\r\n \n0.1 8", {}, "a\nbc\n", milliseconds(200)},
      {"bad lengths write nothing", "0.1 -7\n0.1 x\n0.1 7\n", {}, "a\n", milliseconds(300)},
      {"a bad delay is no pause", "abc 7\nnan 8\n", {}, "a\nbc\n", milliseconds(0)},
      {"the rest of the log, then nothing", "0 100\n0.3 5\n", {}, "a\nbc\n", milliseconds(300)},
      {"an empty timing file", "", {}, "", milliseconds(0)},
      {"0 over 0 is no pause", "0 7\n", {"-d", "0"}, "a\n", milliseconds(0)},
      {"negative over 0 is no pause", "-1 7\n", {"-d", "0"}, "a\n", milliseconds(0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    milliseconds took{};
    fenko::testing::expect_result(replay(c.timing, kLog, c.extra, &took), c.out, "", 0);
    EXPECT_GE(took, c.at_least);
  }
}

TEST_F(Scriptlive, StatusIsZeroWhateverTheShellDoes) {
  struct Case {
    std::string name;
    std::string timing;
    std::string log;
  };
  const std::vector<Case> cases = {
      {"exit status", "0 7\n0.3 7\n", "exit 5\necho x\n"},
      {"killed", "0 11\n0.3 7\n", "kill -9 $$\necho x\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    milliseconds took{};
    // The second piece goes to a shell that has ended: the write fails
    // quietly and its pause is still slept.
    fenko::testing::expect_result(replay(c.timing, c.log, {}, &took), "", "", 0);
    EXPECT_GE(took, milliseconds(300));
  }
}

TEST_F(Scriptlive, PauseTooLong) {
  struct Case {
    std::string name;
    std::string timing;
    std::vector<std::string> extra;
    int line;
  };
  const std::vector<Case> cases = {
      {"infinite, after a skipped line", "0 7\n\ninf 8\n", {}, 3},
      {"huge", "0 7\nX 1e30 8\n", {}, 2},
      {"2^64 seconds", "0 7\n18446744073709551616 8\n", {}, 2},
      {"divided by 0", "0 7\n1 8\n", {"-d", "0"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first piece was fed; the shell then sees the end of its input.
    fenko::testing::expect_result(
        replay(c.timing, kLog, c.extra), "a\n",
        "scriptlive: timing: pause too long on line " + std::to_string(c.line) + "\n", 1);
  }
}

TEST_F(Scriptlive, Failures) {
  const std::string invalid = "scriptlive: timing: stream did not contain valid UTF-8\n";
  fenko::testing::expect_result(replay("0 7\xff\n", kLog), "", invalid, 1);

  RunOptions o;
  o.env = std::vector<std::string>{"PATH=" + dir_.file("bin"), "LC_ALL=C"};
  o.cwd = dir_.file("work");
  dir_.write("work/log", kLog);
  dir_.write("work/timing", "0 7\n");
  const std::vector<fenko::testing::Case> cases = {
      {"missing timing file",
       {"-T", "none", "-I", "log"},
       "",
       "scriptlive: none: No such file or directory (os error 2)\n",
       1},
      {"missing input log",
       {"-I", "none", "-T", "timing"},
       "",
       "scriptlive: none: No such file or directory (os error 2)\n",
       1},
      {"timing file is a directory",
       {"-T", ".", "-I", "none"},
       "",
       "scriptlive: .: Is a directory (os error 21)\n",
       1},
  };
  fenko::testing::expect_cases("qzscriptlive", cases, o);

  // No "sh" along PATH (an empty PATH searches the working directory only).
  o.env = std::vector<std::string>{"PATH=", "LC_ALL=C"};
  o.args = {"-T", "timing", "-I", "log"};
  fenko::testing::expect_result(fenko::testing::run("qzscriptlive", o), "",
                                "scriptlive: No such file or directory (os error 2)\n", 1);
}

// An endless timing file, read whole before the shell starts, under a limit on
// the address space: the program's own message and status 1, not a signal.
TEST_F(Scriptlive, EndlessTimingFileRunsOutOfMemory) {
  // AddressSanitizer cannot run within the limit: sanitizer builds skip this.
  if (fenko::testing::sanitized_build()) GTEST_SKIP() << "the sanitizers reserve more address space";
  RunOptions o;
  o.env = std::vector<std::string>{"PATH=" + dir_.file("bin"), "LC_ALL=C"};
  o.args = {"-T", "/dev/zero", "-I", "/dev/null"};
  o.address_space_limit = std::uint64_t{256} << 20;
  fenko::testing::expect_result(fenko::testing::run("qzscriptlive", o), "",
                                "scriptlive: Cannot allocate memory (os error 12)\n", 1);
}

TEST_F(Scriptlive, HelpAndUsage) {
  fenko::testing::expect_help("qzscriptlive",
                              "Re-run session typescripts, using timing information\n\n"
                              "Usage: qzscriptlive [OPTIONS] --log-timing <TIMING> --log-in <LOG_IN>\n\n"
                              "Options:\n"
                              "  -T, --log-timing <TIMING>  Timing file\n"
                              "  -I, --log-in <LOG_IN>      Input log file\n"
                              "  -d, --divisor <DIVISOR>    Speed divisor [default: 1.0]\n"
                              "  -h, --help                 Print help\n");
  fenko::testing::expect_usage_errors(
      "qzscriptlive",
      {{"-T", "t"}, {"-I", "l"}, {"-T", "t", "-I", "l", "-d", "fast"}, {"-T", "t", "-I", "l", "x"}});
}

}  // namespace
