// more end to end. Through pipes: the text copied without pauses, with the
// headers, squeezing, the first line, and the rules for failed reads and
// writes. On a pseudo-terminal: the prompt, the keys, and the page sizes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::Case;
using fenko::testing::RunOptions;

// Checks qzmore as a plain copier through pipes and as a pager on a terminal. Through pipes no
// prompt appears, and the tests look at headers, squeezing, the first line and failures. On a
// terminal each case is a script: wait for an exact text on standard error, type keys, then
// compare what the terminal and standard error received. Failures on standard input can give
// status 1, but with named files the status stays 0 and the next file is tried, except after a
// broken pipe.
const std::string kInvalid = "stream did not contain valid UTF-8";
const std::string kRule = ":::::::::::::::\n";

// Expected banner for one of several files: the name between two rules, each line with its line
// feed. The empty line between files is not part of it, so callers add that themselves.
std::string header(const std::string& file) {
  return kRule + file + "\n" + kRule;
}

TEST(More, StandardInputThroughPipes) {
  struct Input {
    std::string name;
    std::vector<std::string> args;
    std::string in, out;
  };
  const std::vector<Input> inputs = {
      {"copied whole, no prompt", {}, "1\n2\n3\n4\n5\n", "1\n2\n3\n4\n5\n"},
      {"no page size", {"-n", "0"}, "1\n2\n", "1\n2\n"},
      {"small pages", {"--lines=1"}, "1\n2\n", "1\n2\n"},
      {"CRLF lines, last line without newline", {}, "a\r\nb\r\nc", "a\nb\nc\n"},
      {"lone carriage return kept", {}, "a\rb\n", "a\rb\n"},
      {"from line 3", {"-+", "3"}, "1\n2\n3\n4\n", "3\n4\n"},
      {"from joined", {"-+3"}, "1\n2\n3\n4\n", "3\n4\n"},
      {"from long", {"--from", "2"}, "1\n2\n", "2\n"},
      {"from 0 shows all", {"-+0"}, "1\n2\n", "1\n2\n"},
      {"from past the end", {"-+9"}, "1\n2\n", ""},
      {"squeeze", {"-s"}, "a\n\n   \n\nb\n", "a\n\nb\n"},
      {"squeeze keeps a first blank line as it is", {"-s"}, "a\n \t\nb\n\u3000\n\n", "a\n \t\nb\n\u3000\n"},
      {"no squeeze without -s", {}, "a\n\n\nb\n", "a\n\n\nb\n"},
      {"lines dropped before FROM do not count as blank", {"-s", "-+", "2"}, "\n\na\n", "\na\n"},
      {"empty input", {}, "", ""},
  };
  for (const Input& i : inputs) {
    SCOPED_TRACE(i.name);
    RunOptions o;
    o.args = i.args;
    o.stdin_data = i.in;
    fenko::testing::expect_result(fenko::testing::run("qzmore", o), i.out, "", 0);
  }
}

TEST(More, StandardInputFailures) {
  RunOptions o;
  o.stdin_data = "ab\n\xff\ncd\n";
  // The line before the bad byte has already gone out, unlike the line after it.
  fenko::testing::expect_result(fenko::testing::run("qzmore", o), "ab\n", "more: " + kInvalid + "\n", 1);

  o.stdin_data = "ab\ncd\n";
  o.stdout_reader_gone = true;
  fenko::testing::expect_result(fenko::testing::run("qzmore", o), "", "", 0);

  o.stdout_reader_gone = false;
  // A full device is reported with status 1 here, whereas a reader that is gone ends the run
  // quietly with 0.
  o.stdout_file = "/dev/full";
  fenko::testing::expect_result(fenko::testing::run("qzmore", o), "",
                                "more: No space left on device (os error 28)\n", 1);
}

TEST(More, Files) {
  fenko::testing::TempDir dir;
  dir.write("one", "1\n2\n3\n");
  dir.write("two", "a\r\nb\r\n");
  dir.write("blanks", "x\n\n\n\ny\n");
  dir.write("bad", "ok\n\xc3\nafter\n");
  dir.write("-", "dash\n");
  const std::string missing = "more: missing: No such file or directory (os error 2)\n";
  const std::vector<Case> cases = {
      {"one file, no header", {"one"}, "1\n2\n3\n", "", 0},
      {"two files with headers",
       {"one", "two"},
       header("one") + "1\n2\n3\n\n" + header("two") + "a\nb\n",
       "",
       0},
      {"a missing middle file",
       {"one", "missing", "two"},
       header("one") + "1\n2\n3\n\n" + header("missing") + "\n" + header("two") + "a\nb\n",
       missing,
       0},
      {"a missing single file", {"missing"}, "", missing, 0},
      {"counting restarts in every file",
       {"-+", "2", "one", "two"},
       header("one") + "2\n3\n\n" + header("two") + "b\n",
       "",
       0},
      {"squeezing starts afresh in every file",
       {"-s", "blanks", "blanks"},
       header("blanks") + "x\n\ny\n\n" + header("blanks") + "x\n\ny\n",
       "",
       0},
      {"invalid UTF-8 ends its file only",
       {"bad", "one"},
       header("bad") + "ok\n\n" + header("one") + "1\n2\n3\n",
       "more: bad: " + kInvalid + "\n",
       0},
      {"a directory",
       {".", "one"},
       header(".") + "\n" + header("one") + "1\n2\n3\n",
       "more: .: Is a directory (os error 21)\n",
       0},
      {"dash is a file name", {"-"}, "dash\n", "", 0},
      {"plus and a number make a file name",
       {"+2"},
       "",
       "more: +2: No such file or directory (os error 2)\n",
       0},
  };
  RunOptions o;
  // Relative names keep the headers and messages free of the temporary path, and let "-" name a
  // file.
  o.cwd = dir.path();
  fenko::testing::expect_cases("qzmore", cases, o);
}

TEST(More, FailedWritesWithFiles) {
  fenko::testing::TempDir dir;
  dir.write("one", "1\n2\n");
  RunOptions o;
  o.cwd = dir.path();

  // A broken pipe ends everything at once, in a header or in a line.
  o.stdout_reader_gone = true;
  // With a missing file last, the empty standard error shows that the run ended before reaching
  // it.
  for (const auto& args : std::vector<std::vector<std::string>>{{"one"}, {"one", "one", "missing"}}) {
    SCOPED_TRACE(args.size());
    o.args = args;
    fenko::testing::expect_result(fenko::testing::run("qzmore", o), "", "", 0);
  }

  // Any other failure gives up the file, and the status stays 0. A header
  // that cannot be written leaves its file unopened.
  o.stdout_reader_gone = false;
  o.stdout_file = "/dev/full";
  const std::string full = ": No space left on device (os error 28)\n";
  // A single file has no header, so here it is the file's own text that cannot be written.
  o.args = {"one"};
  fenko::testing::expect_result(fenko::testing::run("qzmore", o), "", "more: one" + full, 0);
  // "missing" is reported with the full device and not as missing, because its header fails before
  // any attempt to open it.
  o.args = {"one", "missing", "one"};
  fenko::testing::expect_result(fenko::testing::run("qzmore", o), "",
                                "more: one" + full + "more: missing" + full + "more: one" + full, 0);
}

// On a pseudo-terminal (made in a devpts instance of the run's own): the
// terminal is standard input and output, the prompt comes on standard error,
// and each key is typed only once the prompt it answers stands. The terminal
// echoes what is typed ("\r" comes back as "\r\n") and turns "\n" into "\r\n".
const std::string kPrompt = "--More--";
// Eight blanks cover the eight characters of the prompt; the carriage returns go back to the start
// of the line before and after.
const std::string kErase = "\r        \r";

// "1\n2\n..." up to n, or with a prefix ("a1\na2\n...").
std::string numbered(int n, const std::string& prefix = "") {
  std::string text;
  for (int i = 1; i <= n; ++i) text += prefix + std::to_string(i) + "\n";
  return text;
}

// The text as the terminal shows it: every "\n" as "\r\n".
std::string shown(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// One exchange with the pager. The first text is all of standard error from the start of the run,
// not just the newest prompt, so it grows from step to step.
struct Step {
  std::string err_so_far;  // wait until standard error holds this
  std::string keys;        // then type these
};

// One scripted run. Terminal output and standard error are compared separately, so the prompts and
// their erasing are in err, and the echoes of typed keys are in out.
struct TerminalCase {
  std::string name;
  std::vector<std::string> args;
  // Rows of the window, which set the page size when -n is not given; 0 is a case of its own.
  unsigned short rows;
  std::vector<Step> steps;
  std::string out;  // everything on the terminal, echoes included
  std::string err;
  // False leaves the run without a /dev/tty to read keys from.
  bool controlling_terminal = true;
};

TEST(More, OnATerminal) {
  skip_unless_root();
  fenko::testing::TempDir dir;
  dir.write("thirteen", numbered(13));
  dir.write("six", numbered(6));
  dir.write("three", numbered(3));
  dir.write("four", numbered(4));
  dir.write("two", numbered(2));
  // After the first two lines, squeezing drops all that is left, so a full page of 2 is followed
  // by nothing to show.
  dir.write("blank-end", "1\n\n\n \n");
  // Five lines per file, with the file's name in front, so the output tells which file a line came
  // from.
  for (const std::string name : {"a", "b", "c"}) dir.write(name, numbered(5, name));
  const std::string& P = kPrompt;
  const std::string& E = kErase;
  const auto head = [](const std::string& file) { return shown(header(file)); };
  const std::vector<TerminalCase> cases = {
      {"Enter, then space and Enter with the newline still queued",
       {"-n", "5", "thirteen"},
       24,
       {{P, "\r"}, {P + E + P, " \r"}, {P + E + P + E + P + E + P, "q\r"}},
       shown(numbered(5)) + "\r\n" + "6\r\n" + " \r\n" + shown("7\n8\n9\n10\n11\n12\n") + "q\r\n",
       P + E + P + E + P + E + P},
      {"page size from the window, one row less",
       {"six"},
       6,
       {{P, "\r"}},
       shown(numbered(5)) + "\r\n6\r\n",
       P + E},
      {"-n 0: a prompt after every line but the last",
       {"-n", "0", "three"},
       24,
       {{P, "\r"}, {P + E + P, "\r"}},
       "1\r\n\r\n2\r\n\r\n3\r\n",
       P + E + P + E},
      {"a window of no rows: a prompt after every line but the last",
       {"three"},
       0,
       {{P, "\r"}, {P + E + P, "\r"}},
       "1\r\n\r\n2\r\n\r\n3\r\n",
       P + E + P + E},
      {"a file of one full page: no prompt at its end", {"-n", "2", "two"}, 24, {}, shown(numbered(2)), ""},
      {"one line more than a page: the prompt after the page",
       {"-n", "2", "three"},
       24,
       {{P, "\r"}},
       shown(numbered(2)) + "\r\n" + "3\r\n",
       P + E},
      {"two files of a full page each: no prompt",
       {"-n", "2", "two", "two"},
       24,
       {},
       shown(header("two") + numbered(2) + "\n" + header("two") + numbered(2)),
       ""},
      {"lines dropped at the end of a full page: no prompt",
       {"-n", "2", "-s", "blank-end"},
       24,
       {},
       shown("1\n\n"),
       ""},
      {"q ends only its own file",
       {"-n", "3", "a", "b", "c"},
       24,
       {{P, "q\r"}, {P + P + E + P, "x\r"}, {P + P + E + P + E + P + E + P, "q\r"}},
       head("a") + shown(numbered(3, "a")) + "q\r\n" + "\r\n" + head("b") + shown(numbered(4, "b")) +
           "x\r\n" + "b5\r\n" + "\r\n" + head("c") + shown(numbered(4, "c")) + "q\r\n",
       P + P + E + P + E + P + E + P},
      {"no /dev/tty: no wait, the prompt all the same",
       {"-n", "2", "four"},
       24,
       {},
       shown(numbered(4)),
       P + E,
       false},
  };
  for (const TerminalCase& c : cases) {
    // In the case with files a, b and c, the line feed after "q" answers the first prompt of b, so
    // b4 comes without a new key. The one after "x" does the same in c.
    SCOPED_TRACE(c.name);
    RunOptions o;
    o.args = c.args;
    o.cwd = dir.path();
    o.rows = c.rows;
    // The pseudo-terminal comes from a devpts instance made for this run, which is why the test
    // asks for root at its start.
    o.private_devpts = true;
    fenko::testing::PtySession s(fenko::testing::bin_path("qzmore"), o, c.controlling_terminal);
    for (const Step& step : c.steps) {
      // Typing before the prompt stands would let the echo land among the lines still being
      // written, and the expected order in out would no longer hold. A prompt that does not come
      // ends the test here.
      ASSERT_TRUE(s.read_err_until(step.err_so_far)) << step.err_so_far;
      s.write(step.keys);
    }
    // In cases without steps nothing is typed, so the run must come to its end unaided.
    fenko::testing::expect_result(s.wait(), c.out, c.err, 0);
  }
}

TEST(More, HelpAndUsage) {
  fenko::testing::expect_help("qzmore",
                              "File perusal filter for CRT viewing\n\n"
                              "Usage: qzmore [OPTIONS] [FILES]...\n\n"
                              "Arguments:\n"
                              "  [FILES]...  Input files\n\n"
                              "Options:\n"
                              "  -s                   Squeeze multiple blank lines\n"
                              "  -n, --lines <LINES>  Display N lines per screenful\n"
                              "  -+, --from <FROM>    Start at line number\n"
                              "  -h, --help           Print help\n");
  // Negative and fractional numbers are refused for both options, in the joined long form too.
  fenko::testing::expect_usage_errors("qzmore",
                                      {{"-n", "x"}, {"-n", "-1"}, {"-+", "1.5"}, {"--from=-2"}, {"-x"}});
}

}  // namespace
