// The common start-up seen from outside: closed standard descriptors and a
// standard output whose reader has gone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

#include "fenko/testing.hpp"

namespace {

// Starts the built program with standard descriptors missing, to show that its messages and status
// do not depend on them. Standard error stays open in each case so that failures can be seen.
TEST(Startup, ClosedDescriptorsAndGoneReader) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    bool stdin_closed;
    bool stdout_closed;
    std::string out;
    std::string err;
    int status;
  };
  // The last word is the length; the failing cases put 0 there and are expected to end with status
  // 1.
  const std::vector<std::string> ok = {"/dev/sda", "1", "2048", "8"};
  const std::string announced = "addpart: /dev/sda: adding partition 1 start=2048 length=8\n";
  const std::vector<Case> cases = {
      {"all open", ok, false, false, announced, "", 0},
      {"stdin closed", ok, true, false, announced, "", 0},
      {"stdout closed: output goes to /dev/null", ok, false, true, "", "", 0},
      {"both closed", ok, true, true, "", "", 0},
      {"both closed, failure still reported",
       {"/dev/sda", "1", "2048", "0"},
       true,
       true,
       "",
       "addpart: length must be greater than zero\n",
       1},
      {"both closed, help", {"--help"}, true, true, "", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fenko::testing::RunOptions options;
    options.args = c.args;
    options.stdin_closed = c.stdin_closed;
    options.stdout_closed = c.stdout_closed;
    auto r = fenko::testing::run("qzaddpart", options);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
    // Checked apart from the status, so that a death by signal cannot pass as a normal end.
    EXPECT_EQ(r.signal, 0);
  }
}

// Runs the program with a standard output pipe whose reading end is already
// closed; returns its standard error and wait status.
std::pair<std::string, int> run_with_reader_gone(const std::vector<std::string>& args) {
  int out[2], err[2];
  // With close-on-exec set, the program receives just the copies placed on 1 and 2.
  EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
  ::close(out[0]);
  std::string path = fenko::testing::bin_path("qzaddpart");
  std::vector<char*> argv = {path.data()};
  // execve takes pointers to non-const characters, and args is const. The pointers in argv lead
  // into this copy and into path, so both must stay alive and unchanged until the exec.
  std::vector<std::string> copy = args;
  for (auto& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);
  // An empty environment keeps settings of the test run, such as the locale, from affecting the
  // program.
  char* envp[] = {nullptr};
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    ::signal(SIGPIPE, SIG_DFL);  // the program itself must ignore it
    ::execve(path.c_str(), argv.data(), envp);
    // Reached when execve fails; 127 matches no expected status, so the test reports it.
    _exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = ::read(err[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
  ::close(err[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // The status is returned undecoded, so the caller can tell an exit from a signal.
  return {text, status};
}

TEST(Startup, StdoutReaderGoneEndsQuietly) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string err;
    int status;
  };
  const std::vector<Case> cases = {
      {"announcement", {"/dev/sda", "1", "2048", "8"}, "", 0},
      {"help", {"--help"}, "", 0},
      {"failure message still on standard error",
       {"/dev/sda", "1", "2048", "0"},
       "addpart: length must be greater than zero\n",
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto [err, status] = run_with_reader_gone(c.args);
    EXPECT_EQ(err, c.err);
    // Must hold before WEXITSTATUS means anything. A program that leaves SIGPIPE at its default
    // action would be killed by its first write and stop here.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), c.status);
  }
}

}  // namespace
