// wall end to end, only on terminals of the run's own devpts instance: the
// banner, where the message comes from, the escaping, which terminals are
// reached, the sender's name and a terminal that takes no output.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "message_fixture.hpp"

namespace {

using namespace std::string_literals;
using fenko::term_test::env_with;
using fenko::testing::RunOptions;
using fenko::testing::RunResult;
using fenko::testing::Terminal;

// The time text of a second, `offset` seconds east of UTC.
std::string time_text(std::time_t seconds, long offset = 0) {
  const std::time_t shifted = seconds + offset;
  std::tm tm{};
  ::gmtime_r(&shifted, &tm);
  char text[64];
  ::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &tm);
  return text;
}

std::string banner(const std::string& sender, const std::string& time) {
  return "\r\nBroadcast message from " + sender + " (" + time + "):\n\n";
}

// The banner of a run that took place between `before` and `after`, then the
// message line.
::testing::AssertionResult has_banner(const std::string& output, const std::string& sender,
                                      const std::string& message_line, std::time_t before, std::time_t after,
                                      long offset = 0) {
  for (std::time_t t = before; t <= after; ++t)
    if (output == banner(sender, time_text(t, offset)) + message_line) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "output: " << ::testing::PrintToString(output);
}

// A run on the test's terminals, as root named root, on an /etc of the tests.
RunOptions on_terminals(std::vector<std::string> args, std::vector<Terminal> terminals) {
  static const fenko::testing::EtcCopy etc(fenko::term_test::etc_files());
  RunOptions o;
  etc.bind(o);
  o.args = std::move(args);
  o.env = env_with("root");
  o.private_devpts = true;
  o.terminals = std::move(terminals);
  return o;
}

struct Timed {
  RunResult result;
  std::time_t before, after;
};

Timed timed_run(const RunOptions& o) {
  const std::time_t before = ::time(nullptr);
  RunResult r = fenko::testing::run("qzwall", o);
  return {std::move(r), before, ::time(nullptr)};
}

TEST(Wall, BannerOnEveryTerminal) {
  skip_unless_root();
  fenko::testing::TempDir empty;
  RunOptions o =
      on_terminals({"hello", "world"}, {{.owner = 0, .mode = 0620}, {.owner = 1000, .mode = 0600}});
  o.cwd = empty.path();
  const Timed t = timed_run(o);
  fenko::testing::expect_result(t.result, "", "", 0);
  ASSERT_EQ(t.result.terminals.size(), 2u);
  for (const auto& terminal : t.result.terminals) {
    SCOPED_TRACE(terminal.name);
    EXPECT_TRUE(has_banner(terminal.output, "root", "hello world\r\n", t.before, t.after));
  }

  // The time is local time: a zone five hours east of UTC.
  o.env = env_with("root", "XYZ-5");
  const Timed east = timed_run(o);
  ASSERT_EQ(east.result.terminals.size(), 2u);
  EXPECT_TRUE(has_banner(east.result.terminals[0].output, "root", "hello world\r\n", east.before, east.after,
                         5 * 3600));
}

TEST(Wall, Messages) {
  skip_unless_root();
  fenko::testing::TempDir files;
  files.write("note", "line one\nline two\n");
  files.write("bad", "not \xff UTF-8\n");
  ASSERT_EQ(::mkdir(files.file("dir").c_str(), 0755), 0);
  fenko::testing::TempDir dash;
  dash.write("-", "from the dash file\n");

  struct Row {
    std::string name;
    std::vector<std::string> args;
    std::string stdin_data;
    std::string line;  // what each terminal receives
    std::string cwd = {};
  };
  const std::vector<Row> rows = {
      {"two words", {"-n", "hello", "world"}, "", "hello world\r\n"},
      {"a file, the other words unused", {"-n", "note", "more"}, "", "line one\nline two\n\r\n"},
      {"a file by its path", {"-n", files.file("note")}, "", "line one\nline two\n\r\n"},
      {"a file not UTF-8 is a word", {"-n", "bad", "x"}, "", "bad x\r\n"},
      {"a directory is a word", {"-n", "dir"}, "", "dir\r\n"},
      {"a dash after the end of the options", {"-n", "--", "-"}, "", "-\r\n"},
      {"a lone dash without a file", {"-n", "-"}, "not read\n", "-\r\n"},
      {"a lone dash naming a file", {"-n", "-"}, "", "from the dash file\n\r\n", dash.path()},
      {"standard input, CRLF lines", {"-n"}, "one\r\ntwo\r\n", "one\ntwo\r\n"},
      {"standard input without a last newline", {"-n"}, "one\n\ntwo", "one\n\ntwo\r\n"},
      {"standard input empty", {"-n"}, "", "\r\n"},
      {"standard input up to a line not UTF-8", {"-n"}, "a\nb\xff\nc\n", "a\r\n"},
      {"controls escaped",
       {"-n", "\x1b[2J", "\u009b", "a\tb", "\x7f", "x\ry"},
       "",
       "^[[2J M-^[ a\tb ^? x^My\r\n"},
      {"controls inside a line of standard input", {"-n"}, "bell\a\r\nnul\0x\n"s, "bell^G\nnul^@x\r\n"},
      {"controls in a file", {"-n", "ctl"}, "", "^[]0;title^G\n\r\n"},
  };
  files.write("ctl", "\x1b]0;title\a\n");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunOptions o = on_terminals(row.args, {{.mode = 0620}});
    o.stdin_data = row.stdin_data;
    o.cwd = row.cwd.empty() ? files.path() : row.cwd;
    const RunResult r = fenko::testing::run("qzwall", o);
    fenko::testing::expect_result(r, "", "", 0);
    ASSERT_EQ(r.terminals.size(), 1u);
    EXPECT_EQ(r.terminals[0].output, row.line);
  }

  // Without "-n" and with empty standard input: the banner, the empty line
  // and the line end alone.
  const Timed t = timed_run(on_terminals({}, {{.mode = 0620}}));
  ASSERT_EQ(t.result.terminals.size(), 1u);
  EXPECT_TRUE(has_banner(t.result.terminals[0].output, "root", "\r\n", t.before, t.after));
}

TEST(Wall, SenderName) {
  skip_unless_root();
  struct Row {
    std::string name;
    std::optional<std::string> user;
    std::string sender;
  };
  const std::vector<Row> rows = {
      {"the caller's own name", "root", "root"},
      {"another user's name gives the caller's", "alice", "root"},
      {"no such user gives the caller's", "nosuch", "root"},
      {"unset", std::nullopt, "someone"},
      {"empty", "", ""},
      {"not UTF-8", "ro\xffot", "someone"},
      {"a name of the caller's ID with an escape", "ev\x1bil", "ev^[il"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunOptions o = on_terminals({"hi"}, {{.mode = 0620}});
    o.env = env_with(row.user);
    o.cwd = "/";
    const Timed t = timed_run(o);
    fenko::testing::expect_result(t.result, "", "", 0);
    ASSERT_EQ(t.result.terminals.size(), 1u);
    EXPECT_TRUE(has_banner(t.result.terminals[0].output, row.sender, "hi\r\n", t.before, t.after));
  }
}

// A caller with dropped privileges (user ID 65534) reaches only the
// terminals the kernel lets it open.
TEST(Wall, TerminalsTheCallerMayOpen) {
  skip_unless_root();
  for (const bool named : {true, false}) {
    SCOPED_TRACE(named ? "the caller has a name" : "the caller has no name");
    const fenko::testing::EtcCopy etc(
        fenko::term_test::etc_files(fenko::term_test::kPasswd + (named ? fenko::term_test::kNobody : "")));
    RunOptions o = on_terminals({"hi"}, {{.owner = 0, .mode = 0600},
                                         {.owner = 65534, .mode = 0600},
                                         {.owner = 0, .mode = 0620},
                                         {.owner = 0, .mode = 0622}});
    o.drop_privileges = true;
    o.cwd = "/";
    etc.bind(o);
    const Timed t = timed_run(o);
    fenko::testing::expect_result(t.result, "", "", 0);
    ASSERT_EQ(t.result.terminals.size(), 4u);
    const std::string sender = named ? "nobody" : "someone";
    EXPECT_EQ(t.result.terminals[0].output, "");
    EXPECT_TRUE(has_banner(t.result.terminals[1].output, sender, "hi\r\n", t.before, t.after));
    EXPECT_EQ(t.result.terminals[2].output, "");
    EXPECT_TRUE(has_banner(t.result.terminals[3].output, sender, "hi\r\n", t.before, t.after));
  }
}

// A terminal whose output is stopped holds the program up for about a second
// and no more; the terminals after it still get the message.
TEST(Wall, StoppedTerminal) {
  skip_unless_root();
  RunOptions o = on_terminals(
      {"-n", "hi"}, {{.mode = 0620, .stopped = true}, {.mode = 0620}, {.mode = 0620, .stopped = true}});
  o.timeout = std::chrono::seconds(15);
  const auto start = std::chrono::steady_clock::now();
  const RunResult r = fenko::testing::run("qzwall", o);
  const auto took = std::chrono::steady_clock::now() - start;
  fenko::testing::expect_result(r, "", "", 0);
  EXPECT_LT(took, std::chrono::seconds(5));
  ASSERT_EQ(r.terminals.size(), 3u);
  EXPECT_EQ(r.terminals[1].output, "hi\r\n");
}

TEST(Wall, NoTerminals) {
  skip_unless_root();
  fenko::testing::expect_result(fenko::testing::run("qzwall", on_terminals({"hi"}, {})), "", "", 0);
}

// An endless message file, read whole, under a limit on the address space,
// in the tests' own devpts instance holding no terminal: the program's own
// message and status 1, not a signal.
TEST(Wall, EndlessMessageFileRunsOutOfMemory) {
  skip_unless_root();
  // AddressSanitizer cannot run within the limit: sanitizer builds skip this.
  if (fenko::testing::sanitized_build()) GTEST_SKIP() << "the sanitizers reserve more address space";
  RunOptions o = on_terminals({"-n", "/dev/zero"}, {});
  o.address_space_limit = std::uint64_t{256} << 20;
  fenko::testing::expect_result(fenko::testing::run("qzwall", o), "",
                                "wall: Cannot allocate memory (os error 12)\n", 1);
}

TEST(Wall, HelpAndUsage) {
  fenko::testing::expect_help("qzwall",
                              "Write a message to all users\n\n"
                              "Usage: qzwall [OPTIONS] [MESSAGE]...\n\n"
                              "Arguments:\n"
                              "  [MESSAGE]...  Message or file\n\n"
                              "Options:\n"
                              "  -n, --nobanner  Don't print banner\n"
                              "  -h, --help      Print help\n");
  fenko::testing::expect_usage_errors("qzwall", {{"-x"}, {"hello", "-n", "--bad"}, {"\xff"}, {"-n", "-n"}});
}

}  // namespace
