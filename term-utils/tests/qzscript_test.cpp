// script end to end. Every run that gets a pseudo-terminal makes it in a
// devpts instance of its own (private_devpts), so only terminals made for the
// test exist there. The pipe fallback runs with a regular file bound over
// /dev/ptmx, where no terminal can be made at all. The shell runs only
// commands given with "-c", except in the interactive run that the time-out
// ends and the fallback run that reads its commands from standard input.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "fenko/text.hpp"

namespace {

using fenko::testing::read_bytes;
using fenko::testing::RunOptions;
using fenko::testing::RunResult;
using fenko::testing::TempDir;

const std::string kStarted = "Script started, output log file is 'out'.\n";
const std::string kDone = "Script done.\n";
const std::regex kStartLine("Script started on \\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\n");
const std::regex kEndLine("\nScript done on \\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}\n");

// One typescript record: the start line, the session, the end line when there
// is one.
struct Record {
  std::string start, session, end;
};

// Splits a typescript into its records, each starting with a start line. A
// record whose end line is missing keeps all the rest as its session.
std::vector<Record> records_of(const std::string& typescript) {
  std::vector<Record> records;
  constexpr std::size_t kStartLength = 38;  // "Script started on YYYY-MM-DD HH:MM:SS\n"
  constexpr std::size_t kEndLength = 36;    // "\nScript done on YYYY-MM-DD HH:MM:SS\n"
  std::string rest = typescript;
  while (!rest.empty()) {
    Record r;
    r.start = rest.substr(0, kStartLength);
    rest.erase(0, kStartLength);
    const std::size_t next = rest.find("\nScript done on ");
    if (next == std::string::npos) {
      r.session = rest;
      rest.clear();
    } else {
      r.session = rest.substr(0, next);
      r.end = rest.substr(next, kEndLength);
      rest.erase(0, next + kEndLength);
    }
    records.push_back(r);
  }
  return records;
}

// Checks the start line and, when `ended`, the end line of one record, and
// returns its session.
std::string session_of(const Record& r, bool ended) {
  EXPECT_TRUE(std::regex_match(r.start, kStartLine)) << r.start;
  if (ended) {
    EXPECT_TRUE(std::regex_match(r.end, kEndLine)) << r.end;
  } else {
    EXPECT_EQ(r.end, "");
  }
  return r.session;
}

// The timing lines: each "{seconds with six decimals} {bytes}\n", seconds not
// decreasing; the sum of the byte counts.
std::size_t timing_sum(const std::string& timing) {
  static const std::regex line("(\\d+)\\.(\\d{6}) ([1-9]\\d*)");
  std::size_t sum = 0;
  double last = 0;
  EXPECT_TRUE(timing.empty() || timing.ends_with("\n"));
  for (std::string_view l : fenko::lines_of(timing)) {
    std::cmatch m;
    EXPECT_TRUE(std::regex_match(l.begin(), l.end(), m, line)) << l;
    if (m.empty()) continue;
    const double seconds = std::stod(m[1].str() + "." + m[2].str());
    EXPECT_GE(seconds, last);
    last = seconds;
    const std::size_t bytes = std::stoul(m[3].str());
    EXPECT_LE(bytes, 4096u);
    sum += bytes;
  }
  return sum;
}

class Script : public ::testing::Test {
 protected:
  void SetUp() override { skip_unless_root(); }

  // The run in the working directory, on the pseudo-terminal road unless
  // `no_terminal`.
  RunOptions options(std::vector<std::string> args, bool no_terminal = false) const {
    RunOptions o;
    o.args = std::move(args);
    o.cwd = dir_.path();
    o.timeout = std::chrono::milliseconds(15000);
    if (no_terminal) {
      o.files["/dev/ptmx"] = "";
    } else {
      o.private_devpts = true;
    }
    return o;
  }
  RunResult run(std::vector<std::string> args, bool no_terminal = false) const {
    return fenko::testing::run("qzscript", options(std::move(args), no_terminal));
  }
  std::string typescript() const { return read_bytes(dir_.file("out")); }

  TempDir dir_;
};

TEST_F(Script, RecordsCommandsOnATerminal) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string session;
    std::string err;
    int status;
  };
  const std::vector<Case> cases = {
      {"echo", {"-c", "echo hi", "out"}, "hi\r\n", kStarted + kDone, 0},
      {"quiet", {"-q", "-c", "echo hi", "out"}, "hi\r\n", "", 0},
      {"flush changes nothing", {"--flush", "--command=echo hi", "out"}, "hi\r\n", kStarted + kDone, 0},
      {"exit status passed on", {"-c", "printf x; exit 3", "out"}, "x", kStarted + kDone, 3},
      {"a killed shell", {"-c", "kill -9 $$", "out"}, "", kStarted + kDone, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RunResult r = run(c.args);
    fenko::testing::expect_result(r, c.session, c.err, c.status);
    const auto records = records_of(typescript());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(session_of(records[0], true), c.session);
  }
}

TEST_F(Script, DefaultTypescriptName) {
  const RunResult r = run({"-c", "echo hi"});
  fenko::testing::expect_result(r, "hi\r\n", "Script started, output log file is 'typescript'.\n" + kDone, 0);
  const auto records = records_of(read_bytes(dir_.file("typescript")));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(session_of(records[0], true), "hi\r\n");
}

TEST_F(Script, TimingFile) {
  // 5000 bytes in one write come in at least two pieces of at most 4096.
  const std::string command = "printf '%05000d' 0";
  const RunResult r = run({"-T", "timing", "-c", command, "out"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.size(), 5000u);
  const auto records = records_of(typescript());
  ASSERT_EQ(records.size(), 1u);
  const std::string session = session_of(records[0], true);
  EXPECT_EQ(session, r.out);
  const std::string timing = read_bytes(dir_.file("timing"));
  EXPECT_GE(fenko::lines_of(timing).size(), 2u);
  EXPECT_EQ(timing_sum(timing), session.size());
}

TEST_F(Script, AppendTwice) {
  ASSERT_EQ(run({"-a", "-T", "timing", "-c", "echo one", "out"}).status, 0);
  const std::string first_timing = read_bytes(dir_.file("timing"));
  ASSERT_EQ(run({"--append", "-T", "timing", "-c", "echo second", "out"}).status, 0);
  const auto records = records_of(typescript());
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(session_of(records[0], true), "one\r\n");
  EXPECT_EQ(session_of(records[1], true), "second\r\n");
  // The timing file is truncated all the same: only the second run's lines.
  const std::string timing = read_bytes(dir_.file("timing"));
  EXPECT_EQ(timing_sum(first_timing), 5u);
  EXPECT_EQ(timing_sum(timing), 8u);

  // Without -a the typescript starts afresh.
  ASSERT_EQ(run({"-c", "echo third", "out"}).status, 0);
  ASSERT_EQ(records_of(typescript()).size(), 1u);
}

TEST_F(Script, TimingFileThatCannotBeOpened) {
  const RunResult r = run({"-T", "missing/timing", "-c", "echo hi", "out"});
  fenko::testing::expect_result(r, "hi\r\n", kStarted + kDone, 0);
  const auto records = records_of(typescript());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(session_of(records[0], true), "hi\r\n");
}

TEST_F(Script, TypescriptThatCannotBeOpened) {
  // Nothing else happens: no timing file, no shell.
  const RunResult r = run({"-T", "timing", "-c", "echo hi >ran", "missing/out"});
  fenko::testing::expect_result(r, "", "script: missing/out: No such file or directory (os error 2)\n", 1);
  EXPECT_EQ(::access(dir_.file("timing").c_str(), F_OK), -1);
  EXPECT_EQ(::access(dir_.file("ran").c_str(), F_OK), -1);
}

// A failed wait (SIGCHLD left ignored by whoever started the program, so the
// shell's status is gone) is a failure, not a success.
TEST_F(Script, FailedWaitEndsWithStatusOne) {
  for (bool no_terminal : {false, true}) {
    SCOPED_TRACE(no_terminal ? "pipe" : "terminal");
    RunOptions o = options({"-c", "exit 3", "out"}, no_terminal);
    o.sigchld_ignored = true;
    fenko::testing::expect_result(fenko::testing::run("qzscript", o), "",
                                  no_terminal ? kStarted : kStarted + kDone, 1);
    const auto records = records_of(typescript());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(session_of(records[0], !no_terminal), "");
  }
}

// Without "-c" the shell is interactive and gets no input: its prompt is
// recorded, what is typed never reaches it, and the recording lasts until
// the hard time-out kills the program (its end also hangs up the shell).
TEST_F(Script, InteractiveShellWaits) {
  RunOptions o = options({"out"});
  o.env = std::vector<std::string>{"PATH=/nonexistent", "LC_ALL=C", "PS1=prompt$ ", "ENV=/dev/null"};
  o.stdin_data = "echo typed >ran\n";
  // Long enough for the shell's prompt on a loaded machine.
  o.timeout = std::chrono::milliseconds(6000);
  const RunResult r = fenko::testing::run("qzscript", o);
  EXPECT_TRUE(r.timed_out);
  // The prompt has no newline: it stays in the line buffer of standard output.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, kStarted);
  const auto records = records_of(typescript());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(session_of(records[0], false), "prompt$ ");
  EXPECT_EQ(::access(dir_.file("ran").c_str(), F_OK), -1);
}

TEST_F(Script, PipeFallback) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string in;
    std::string session;
    int status;
  };
  const std::vector<Case> cases = {
      {"exit status", {"-c", "echo hi; exit 3", "out"}, "", "hi\n", 3},
      {"a killed shell", {"-c", "echo hi; kill -9 $$", "out"}, "", "hi\n", 0},
      {"without -c the shell reads standard input", {"out"}, "echo from input\n", "from input\n", 0},
      {"standard error is neither shown nor recorded, and never blocks",
       {"-c", "i=0; while [ $i -lt 1024 ]; do printf '%01024d' 0 >&2; i=$((i+1)); done; echo done", "out"},
       "",
       "done\n",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions o = options(c.args, true);
    o.stdin_data = c.in;
    fenko::testing::expect_result(fenko::testing::run("qzscript", o), c.session, kStarted, c.status);
    const auto records = records_of(typescript());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(session_of(records[0], false), c.session);
  }

  const RunResult r = run({"-q", "-T", "timing", "-c", "echo a; echo bc", "out"}, true);
  fenko::testing::expect_result(r, "a\nbc\n", "", 0);
  EXPECT_EQ(timing_sum(read_bytes(dir_.file("timing"))), 5u);

  // No shell to start.
  RunOptions o = options({"-c", "echo hi", "out"}, true);
  o.files["/bin/sh"] = "not a program";
  fenko::testing::expect_result(fenko::testing::run("qzscript", o), "",
                                kStarted + "script: Permission denied (os error 13)\n", 1);
}

TEST_F(Script, ClosedStandardOutputDoesNotEndTheRecording) {
  for (bool no_terminal : {false, true}) {
    SCOPED_TRACE(no_terminal ? "pipe" : "terminal");
    RunOptions o = options({"-c", "echo one; echo two; exit 4", "out"}, no_terminal);
    o.stdout_reader_gone = true;
    const RunResult r = fenko::testing::run("qzscript", o);
    EXPECT_EQ(r.err, no_terminal ? kStarted : kStarted + kDone);
    EXPECT_EQ(r.status, 4);
    const auto records = records_of(typescript());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(session_of(records[0], !no_terminal), no_terminal ? "one\ntwo\n" : "one\r\ntwo\r\n");
  }
}

TEST(ScriptOptions, HelpAndUsage) {
  fenko::testing::expect_help("qzscript",
                              "Make typescript of terminal session\n\n"
                              "Usage: qzscript [OPTIONS] [FILE]\n\n"
                              "Arguments:\n"
                              "  [FILE]  Output typescript file (default: typescript)\n\n"
                              "Options:\n"
                              "  -a, --append               Append to output file\n"
                              "  -f, --flush                Flush after each write\n"
                              "  -q, --quiet                Quiet mode\n"
                              "  -T, --log-timing <TIMING>  Log timing information to file\n"
                              "  -c, --command <COMMAND>    Command to run instead of shell\n"
                              "  -h, --help                 Print help\n");
  fenko::testing::expect_usage_errors("qzscript", {{"-x"}, {"a", "b"}, {"-T"}, {"-c", "\xff"}});
}

}  // namespace
