// getopt end to end: the worked lines, argument vectors without argument 0,
// and the output line read back by a shell.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::Case;
using fenko::testing::RunOptions;

TEST(Getopt, WorkedLines) {
  // Each row gives a name, the arguments, the expected standard output, standard error and status.
  // Option names stand bare unless they hold special characters, while values and parameters are
  // put in single quotes. A quote inside a value closes the quoting, adds an escaped quote and
  // opens it again, so don't becomes 'don'\''t'. Unknown options and missing values still expect
  // status 0 and an empty standard error.
  const std::vector<Case> cases = {
      {"no arguments", {}, " --\n", "", 0},
      {"short values", {"-o", "ab:", "--", "-a", "-b", "x", "y"}, " -a -b 'x' -- 'y'\n", "", 0},
      {"traditional form", {"ab:", "-a", "-bx", "y"}, " -a -b 'x' -- 'y'\n", "", 0},
      {"missing value", {"-o", "a:", "--", "-a"}, " -a --\n", "", 0},
      {"unknown short option", {"-o", "a", "--", "-c"}, " -c --\n", "", 0},
      {"long options",
       {"--longoptions", "foo:,bar", "--", "--foo=1", "--bar=2", "--baz", "x"},
       " --foo '1' --bar --baz -- 'x'\n",
       "",
       0},
      {"long value from the next word",
       {"-l", "foo:", "--", "--foo", "x", "y"},
       " --foo 'x' -- 'y'\n",
       "",
       0},
      {"a quote in a value", {"-o", "a:", "--", "-a", "don't"}, " -a 'don'\\''t' --\n", "", 0},
      {"dash words after --", {"-o", "a", "--", "--", "-a"}, " -- '-a'\n", "", 0},
      {"lone dash and empty word", {"-o", "a", "--", "-", ""}, " -- '-' ''\n", "", 0},
      {"own options after parameters", {"-o", "a", "-a", "-n", "x"}, " -a --\n", "", 0},
      {"own options end at --", {"--", "-o", "ab"}, " -o -- 'ab'\n", "", 0},
      {"metacharacters in a long name", {"-l", "a b", "--", "--a b"}, " '--a b' --\n", "", 0},
      {"no help", {"--help"}, " --help --\n", "", 0},
      {"not UTF-8", {"-o", "\xff:", "--", "-\xff", "\xfe"}, " '-\xff' '\xfe' --\n", "", 0},
  };
  fenko::testing::expect_cases("qzgetopt", cases);
}

TEST(Getopt, NoArgumentZero) {
  // An empty argument vector (the kernel may give it an empty argument 0).
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  // The path is built before the fork, so the child allocates nothing and makes just system calls
  // until execve.
  const std::string path = fenko::testing::bin_path("qzgetopt");
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // The child's standard output becomes the pipe. _exit skips the exit handlers and buffers
  // inherited from the parent, and 127 fails the status check below if execve returns.
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    char* const argv[] = {nullptr};
    char* const envp[] = {const_cast<char*>("PATH=/nonexistent"), nullptr};
    ::execve(path.c_str(), argv, envp);
    ::_exit(127);
  }
  ::close(out[1]);
  // The parent's copy of the write end must be closed by now: with a writer still open, read would
  // not return 0 and the loop would hang.
  std::string text;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // WEXITSTATUS has a meaning only after a normal exit, so that is checked first.
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(text, " --\n");
}

TEST(Getopt, ShellReadsTheSameWordsBack) {
  // The shell sets its arguments from the line and prints each one ended by a
  // zero byte.
  const std::string script = "eval set -- \"$(" + fenko::testing::bin_path("qzgetopt") +
                             " -o a:b -l long: -- \"$@\")\"; for w; do printf '%s\\0' \"$w\"; done";
  // Newline, expansion syntax, an empty word, a byte that is not UTF-8, quotes and a backslash
  // each need correct quoting to survive eval.
  const std::vector<std::string> values = {"it's", "a b\tc", "line\nbreak", "$HOME `x` $(y)",
                                           "",     "\xff",   "\"q\" \\"};
  // The word after the script becomes $0, so "sh" keeps "-a" from being lost from "$@".
  std::vector<std::string> args = {"-c", script, "sh"};
  std::string expected;
  for (const auto& v : values) {
    // Each value goes in as a short value, a long value and a parameter. The parameters stand
    // between options here but are expected together after "--".
    args.insert(args.end(), {"-a", v, "--long", v, v});
    // A "\0" literal would be appended as an empty C string, hence the one-character strings.
    expected += "-a" + std::string(1, '\0') + v + std::string(1, '\0') + "--long" + std::string(1, '\0') + v +
                std::string(1, '\0');
  }
  expected += "--" + std::string(1, '\0');
  for (const auto& v : values) expected += v + std::string(1, '\0');
  RunOptions o;
  o.args = args;
  const auto r = fenko::testing::run_path("/bin/sh", o);
  fenko::testing::expect_result(r, expected, "", 0);
}

}  // namespace
