/*
 * Starts real child programs and checks how they begin, what they inherit and how their end is
 * reported. The fixture writes small shell scripts into a temporary directory, and the tests point
 * PATH at it; scripts report back through their exit status, a log file or a pipe. Small scope
 * objects change the environment, signal actions or descriptor 9 and undo this at the end of a
 * test, since all of it is shared by the whole process. Functions that replace the calling program
 * run in a forked child, so the test process survives to look at the outcome.
 */
#include "fenko/process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "fenko/runtime.hpp"
#include "fenko/testing.hpp"

namespace {

using fenko::testing::read_bytes;
using fenko::testing::TempDir;

// Sets an environment variable (or unsets it) for one test.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
    // The old value is copied before the variable is changed, because setenv and unsetenv may make
    // the pointer from getenv invalid.
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value->c_str(), 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    // A variable that was unset before is removed again, not left behind as an empty string.
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }

 private:
  // A pointer, not a copy: the name must outlive this object, as the string literals used in this
  // file do.
  const char* name_;
  std::optional<std::string> old_;
};

// SIGPIPE ignored in this process, as every program of the suite has it.
class ScopedIgnoreSigpipe {
 public:
  // signal returns the previous action, which the destructor puts back.
  ScopedIgnoreSigpipe() { old_ = ::signal(SIGPIPE, SIG_IGN); }
  ~ScopedIgnoreSigpipe() { ::signal(SIGPIPE, old_); }

 private:
  sighandler_t old_;
};

// Descriptor 9 is the write end of a pipe whose reader has gone; the fixture
// scripts write into it with ">&9".
class BrokenPipeOn9 {
 public:
  BrokenPipeOn9() {
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    ::close(fds[0]);
    // The copy made by dup2 has no close-on-exec flag, so descriptor 9 stays open in the programs
    // started later.
    EXPECT_EQ(::dup2(fds[1], 9), 9);
    ::close(fds[1]);
  }
  ~BrokenPipeOn9() { ::close(9); }
};

// Fixture programs: a directory put on PATH, holding shebang scripts that use
// shell builtins only.
class ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = dir_.file("bin");
    other_ = dir_.file("other");
    ASSERT_EQ(::mkdir(bin_.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(other_.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((bin_ + "/sub").c_str(), 0755), 0);
    // Must be set before the scripts are written, as some of them carry this path in their text.
    log_ = dir_.file("log");
    script("bin/three", "exit 3\n");
    script("bin/sub/three", "exit 3\n");
    script("bin/zero", "exit 0\n");
    script("bin/code127", "exit 127\n");
    // The signal ends the shell itself, so the exit 0 after it is reached only if the signal has
    // no effect.
    script("bin/terminated", "kill -TERM $$\nexit 0\n");
    // Brackets around each argument make empty ones visible and show where one ends. The script
    // appends, so a test has to start with no log.
    script("bin/args", "for a in \"$@\"; do printf '[%s]' \"$a\" >>'" + log_ + "'; done\nexit 0\n");
    script("bin/pipewriter", "echo data >&9\nexit 0\n");
    script("bin/hello", "printf 'child\\n'\nexit 0\n");
    // Sends SIGINT and SIGTERM to the waiting parent, writes its own mask of
    // ignored signals (hexadecimal, from its status file) and exits with 4.
    script("bin/interrupter",
           "kill -INT $PPID\nkill -TERM $PPID\n"
           "while read -r key value; do\n"
           "  case $key in SigIgn:) printf '%s' \"$value\" >'" +
               log_ +
               "';; esac\n"
               "done </proc/$$/status\nexit 4\n");
    // This directory is not put on PATH, so the script is reached only by its absolute path.
    script("other/five", "exit 5\n");
    // Mode 0644 lacks the execute bit: the search finds the file, but starting it gives EACCES.
    dir_.write("bin/plain", "#!/bin/sh\nexit 0\n", 0644);
    // A shell under a name of its own: with -c and no further words, it shows
    // the argument 0 it was given as $0.
    ASSERT_EQ(::symlink("/bin/sh", (bin_ + "/fixsh").c_str()), 0);
  }

  // The shebang names /bin/sh by its full path, so a script starts even though PATH holds nothing
  // but the fixture's bin directory.
  void script(const std::string& name, const std::string& body) {
    dir_.write(name, "#!/bin/sh\n" + body, 0755);
  }

  TempDir dir_;
  std::string bin_;
  std::string other_;
  std::string log_;
};

// One command and its one expected outcome: a start error, an exit code or an ending signal. The
// fields that do not apply keep 0 or -1.
struct RunCase {
  std::string name;
  std::vector<std::string> words;  // "@" at the start of word 0 stands for the temp dir
  int error = 0;                   // the start error expected, or 0
  int exit_code = -1;              // the exit code expected, or -1
  int signal = 0;                  // the ending signal expected, or 0
};

TEST_F(ProcessTest, RunAndWaitGivesStatusOrStartError) {
  ScopedEnv path("PATH", bin_);
  // A program that exits with 127 must stay distinct from one that was not found, which comes back
  // as an error and not as a status. "sub/three" does exist below bin, but a word with a slash is
  // taken from the current directory and PATH is not used.
  const std::vector<RunCase> cases = {
      {"exit code passed on", {"three"}, 0, 3, 0},
      {"exit code zero", {"zero"}, 0, 0, 0},
      {"a real 127 is a status", {"code127"}, 0, 127, 0},
      {"ended by a signal", {"terminated"}, 0, -1, SIGTERM},
      {"not found along PATH", {"nosuchprogram"}, ENOENT, -1, 0},
      {"not executable", {"plain"}, EACCES, -1, 0},
      {"absolute path runs without search", {"@/other/five"}, 0, 5, 0},
      {"a word with a slash is not searched", {"sub/three"}, ENOENT, -1, 0},
      {"an empty word is not found", {""}, ENOENT, -1, 0},
  };
  // Taken by value, because word 0 is rewritten below: "@/other/five" becomes the temporary
  // directory's path followed by "/other/five".
  for (RunCase c : cases) {
    SCOPED_TRACE(c.name);
    if (c.words[0].starts_with("@")) c.words[0] = dir_.path() + c.words[0].substr(1);
    auto result = fenko::run_and_wait(c.words);
    if (c.error != 0) {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error().code, c.error);
      // Without a started child there is no status to look at.
      continue;
    }
    ASSERT_TRUE(result.has_value()) << result.error().text();
    if (c.signal != 0) {
      EXPECT_TRUE(result->signaled());
      EXPECT_FALSE(result->exited());
      EXPECT_EQ(result->signal(), c.signal);
    } else {
      EXPECT_TRUE(result->exited());
      EXPECT_FALSE(result->signaled());
      EXPECT_EQ(result->exit_code(), c.exit_code);
    }
  }
}

TEST_F(ProcessTest, RunAndWaitPassesArgumentsAndArgumentZeroAsGiven) {
  ScopedEnv path("PATH", bin_);
  auto result = fenko::run_and_wait(std::vector<std::string>{"args", "-a", "two words", ""});
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(read_bytes(log_), "[-a][two words][]");

  // The shell's ">" empties the log first, so nothing of the previous run remains in it. The
  // expected "fixsh" shows that the child gets the word as given and not the full path found along
  // PATH.
  result = fenko::run_and_wait(std::vector<std::string>{"fixsh", "-c", "printf '%s' \"$0\" >'" + log_ + "'"});
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->exit_code(), 0);
  EXPECT_EQ(read_bytes(log_), "fixsh");
}

TEST_F(ProcessTest, RunAndWaitChildHasDefaultSigpipe) {
  ScopedEnv path("PATH", bin_);
  ScopedIgnoreSigpipe ignore;
  BrokenPipeOn9 broken;
  auto result = fenko::run_and_wait(std::vector<std::string>{"pipewriter"});
  ASSERT_TRUE(result.has_value());
  // An ignored signal stays ignored across exec. Had the child inherited that, its echo would only
  // fail and the script would end with exit 0; being killed shows that the action was set back to
  // default before the start.
  EXPECT_TRUE(result->signaled());
  EXPECT_EQ(result->signal(), SIGPIPE);
  // The caller's own disposition is left alone.
  struct sigaction now{};
  ::sigaction(SIGPIPE, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
}

TEST_F(ProcessTest, RunAndWaitFlushesStandardOutputFirst) {
  ScopedEnv path("PATH", bin_);
  const std::string out_path = dir_.file("stdout");
  // Anything buffered earlier must go to the real standard output now, or it would end up in the
  // file.
  ASSERT_TRUE(fenko::flush_stdout());
  int saved = ::dup(1);
  int file = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(file, 0);
  ::dup2(file, 1);
  ::close(file);
  // This text waits in the buffer. If run_and_wait did not flush it before the start, the file
  // would read "child" first and "parent after" behind it.
  fenko::out("parent ");
  auto result = fenko::run_and_wait(std::vector<std::string>{"hello"});
  fenko::out("after\n");
  // Has to come before descriptor 1 is put back, or "after" would go to the real standard output.
  fenko::flush_stdout();
  ::dup2(saved, 1);
  ::close(saved);
  // Checked only after the restore, so that a failure message does not go into the file.
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(read_bytes(out_path), "parent child\nafter\n");
}

// Everything the pipe gives until its end.
std::string read_to_end(int fd) {
  std::string all;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    // A read interrupted by a signal is tried again. The end of input or another error stops the
    // loop, and what was read so far is returned.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    all.append(buf, static_cast<std::size_t>(n));
  }
  return all;
}

TEST_F(ProcessTest, InputPipeFeedsTheChild) {
  ScopedEnv path("PATH", bin_);
  auto child = fenko::start_with_input_pipe(std::vector<std::string>{
      "fixsh", "-c", "read a; read b; printf '%s+%s' \"$a\" \"$b\" >'" + log_ + "'; exit 4"});
  ASSERT_TRUE(child.has_value()) << child.error().text();
  ASSERT_TRUE(fenko::write_all(child->pipe.get(), "x\ny\n").has_value());
  // Assigning an empty UniqueFd closes the write end, which is how the child would see the end of
  // its input.
  child->pipe = fenko::UniqueFd();
  auto status = fenko::wait_child(child->pid);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->exit_code(), 4);
  EXPECT_EQ(read_bytes(log_), "x+y");
}

TEST_F(ProcessTest, OutputPipeReadsTheChildAndDropsItsErrors) {
  ScopedEnv path("PATH", bin_);
  // A megabyte on standard error must neither block the child nor show.
  auto child = fenko::start_with_output_pipe(
      std::vector<std::string>{"fixsh", "-c",
                               "i=0; while [ $i -lt 1024 ]; do printf '%01024d' 0 >&2; i=$((i+1)); done; "
                               "if [ /proc/self/fd/2 -ef /dev/null ]; then printf 'null'; fi; exit 2"});
  ASSERT_TRUE(child.has_value()) << child.error().text();
  // The pipe is read to its end before the wait, since a child blocked on a full pipe would never
  // exit. Receiving exactly "null" shows two things: none of the 1024 times 1024 bytes sent to
  // standard error came this way, and the child found /dev/null on descriptor 2.
  EXPECT_EQ(read_to_end(child->pipe.get()), "null");
  auto status = fenko::wait_child(child->pid);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->exit_code(), 2);
}

TEST_F(ProcessTest, PipedStartsFailWithTheStartError) {
  ScopedEnv path("PATH", bin_);
  struct Case {
    std::string name;
    std::vector<std::string> words;
    int error;
  };
  const std::vector<Case> cases = {
      {"not found", {"nosuchprogram"}, ENOENT},
      {"not executable", {"plain"}, EACCES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto in = fenko::start_with_input_pipe(c.words);
    ASSERT_FALSE(in.has_value());
    EXPECT_EQ(in.error().code, c.error);
    auto out = fenko::start_with_output_pipe(c.words);
    ASSERT_FALSE(out.has_value());
    EXPECT_EQ(out.error().code, c.error);
  }
}

TEST_F(ProcessTest, PipedChildrenHaveDefaultSigpipe) {
  ScopedEnv path("PATH", bin_);
  ScopedIgnoreSigpipe ignore;
  BrokenPipeOn9 broken;
  for (bool input : {true, false}) {
    SCOPED_TRACE(input ? "input pipe" : "output pipe");
    const std::vector<std::string> words = {"pipewriter"};
    auto child = input ? fenko::start_with_input_pipe(words) : fenko::start_with_output_pipe(words);
    ASSERT_TRUE(child.has_value());
    // The script writes only to descriptor 9, so closing this pipe cannot be what raises SIGPIPE.
    child->pipe = fenko::UniqueFd();
    auto status = fenko::wait_child(child->pid);
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(status->signaled());
    EXPECT_EQ(status->signal(), SIGPIPE);
  }
}

TEST_F(ProcessTest, WaitFailsWhenChildrenAreReapedBySigchldIgnored) {
  ScopedEnv path("PATH", bin_);
  // While SIGCHLD is ignored the kernel discards the status of ended children, so a later wait
  // finds no child and fails with ECHILD.
  sighandler_t old = ::signal(SIGCHLD, SIG_IGN);
  auto child = fenko::start_with_output_pipe(std::vector<std::string>{"zero"});
  ASSERT_TRUE(child.has_value());
  EXPECT_EQ(read_to_end(child->pipe.get()), "");
  auto status = fenko::wait_child(child->pid);
  ::signal(SIGCHLD, old);
  ASSERT_FALSE(status.has_value());
  EXPECT_EQ(status.error().code, ECHILD);
}

// Sets one signal's action for one test and puts the old one back.
class ScopedAction {
 public:
  ScopedAction(int signal, sighandler_t handler) : signal_(signal) { old_ = ::signal(signal, handler); }
  ~ScopedAction() { ::signal(signal_, old_); }

 private:
  int signal_;
  sighandler_t old_;
};

sighandler_t current_action(int signal) {
  // With a null new action sigaction only reports the current one and changes nothing.
  struct sigaction now{};
  ::sigaction(signal, nullptr, &now);
  return now.sa_handler;
}

// Bit n - 1 of the mask stands for signal n. With the mask "4", SIGQUIT (3) shifts by 2 and gives
// 1, while SIGINT (2) shifts by 1 and gives 0.
bool in_mask(const std::string& hex, int signal) {
  return ((std::stoull(hex, nullptr, 16) >> (signal - 1)) & 1) != 0;
}

// Signals named for the wait are ignored by the waiting process only: the
// child starts with the caller's actions, and they are back afterwards, also
// when the command could not be started.
TEST_F(ProcessTest, RunAndWaitIgnoresTheNamedSignalsWhileWaiting) {
  ScopedEnv path("PATH", bin_);
  ScopedAction interrupt(SIGINT, SIG_DFL);
  ScopedAction terminate(SIGTERM, SIG_DFL);
  // Ignored beforehand, unlike the other two, so the test can tell the caller's own action from a
  // plain reset to default, both in the child and after the wait.
  ScopedAction quit(SIGQUIT, SIG_IGN);
  const int signals[] = {SIGINT, SIGTERM, SIGQUIT};

  // The script sends SIGINT and SIGTERM to this very process. At their default action either would
  // end the whole test program, so getting past this call is already part of the check.
  auto result = fenko::run_and_wait(std::vector<std::string>{"interrupter"}, signals);
  ASSERT_TRUE(result.has_value()) << result.error().text();
  EXPECT_EQ(result->exit_code(), 4);
  const std::string mask = read_bytes(log_);
  // std::stoull throws on an empty string, so the test stops here if the script wrote nothing.
  ASSERT_FALSE(mask.empty());
  EXPECT_FALSE(in_mask(mask, SIGINT));
  EXPECT_FALSE(in_mask(mask, SIGTERM));
  EXPECT_TRUE(in_mask(mask, SIGQUIT));
  EXPECT_EQ(current_action(SIGINT), SIG_DFL);
  EXPECT_EQ(current_action(SIGTERM), SIG_DFL);
  EXPECT_EQ(current_action(SIGQUIT), SIG_IGN);

  result = fenko::run_and_wait(std::vector<std::string>{"nosuchprogram"}, signals);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code, ENOENT);
  EXPECT_EQ(current_action(SIGINT), SIG_DFL);
  EXPECT_EQ(current_action(SIGTERM), SIG_DFL);

  // 0 is not a signal whose action can be set, so the call fails with EINVAL. SIGTERM stands
  // before it in the list and must be back at its default even so.
  const int bad[] = {SIGTERM, 0};
  result = fenko::run_and_wait(std::vector<std::string>{"zero"}, bad);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().code, EINVAL);
  EXPECT_EQ(current_action(SIGTERM), SIG_DFL);
}

// Runs exec_command in a forked child. The child sends back the error that
// exec_command returned; the parent reaps it.
struct ExecOutcome {
  // 0 also when the new program itself failed; that shows only in the wait status.
  int error = 0;  // errno returned by exec_command, 0 when it did not return
  int wait_status = 0;
};

// The pipe is close-on-exec, so a successful exec closes the write end and the parent reads no
// bytes, leaving the error at 0. If exec_command returns, the child sends the code and exits with
// 100, a status no fixture script uses.
ExecOutcome exec_in_child(const std::vector<std::string>& words) {
  int fds[2];
  EXPECT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    fenko::Error e = fenko::exec_command(words);
    int code = e.code;
    (void)!::write(fds[1], &code, sizeof code);
    ::_exit(100);
  }
  ::close(fds[1]);
  ExecOutcome outcome;
  int code = 0;
  if (::read(fds[0], &code, sizeof code) == static_cast<ssize_t>(sizeof code)) outcome.error = code;
  ::close(fds[0]);
  ::waitpid(pid, &outcome.wait_status, 0);
  return outcome;
}

TEST_F(ProcessTest, ExecCommandReplacesOrReturnsTheError) {
  ScopedEnv path("PATH", bin_);
  ScopedIgnoreSigpipe ignore;
  BrokenPipeOn9 broken;
  struct Case {
    std::string name;
    std::vector<std::string> words;
    int error;
    int exit_code;
    int signal;
  };
  // An exit code of 100 in this table comes from the helper's child after a failed exec, not from
  // a started program.
  const std::vector<Case> cases = {
      {"found along PATH", {"three"}, 0, 3, 0},
      {"absolute path", {other_ + "/five"}, 0, 5, 0},
      {"not found", {"nosuchprogram"}, ENOENT, 100, 0},
      {"not executable", {"plain"}, EACCES, 100, 0},
      {"started program has SIGPIPE at default", {"pipewriter"}, 0, -1, SIGPIPE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExecOutcome got = exec_in_child(c.words);
    EXPECT_EQ(got.error, c.error);
    if (c.signal != 0) {
      ASSERT_TRUE(WIFSIGNALED(got.wait_status));
      EXPECT_EQ(WTERMSIG(got.wait_status), c.signal);
    } else {
      ASSERT_TRUE(WIFEXITED(got.wait_status));
      EXPECT_EQ(WEXITSTATUS(got.wait_status), c.exit_code);
    }
  }
}

// What is buffered reaches standard output before the new program writes;
// after a failed exec the program still ignores SIGPIPE.
TEST_F(ProcessTest, ExecCommandFlushesFirstAndKeepsSigpipeOnFailure) {
  ScopedEnv path("PATH", bin_);
  struct Case {
    std::string name;
    std::vector<std::string> words;
    std::string out;
  };
  // "before " has no newline and is still buffered when exec_command is called. In the first case
  // it must come out ahead of the script's own "child"; in the second the same process goes on and
  // adds its report, where 2 is ENOENT.
  const std::vector<Case> cases = {
      {"started", {"hello"}, "before child\n"},
      {"not found", {"nosuchprogram"}, "before | error 2, SIGPIPE ignored\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string out_path = dir_.file("stdout");
    // Buffered text would be copied by fork, and the child would then write it into its own file.
    ASSERT_TRUE(fenko::flush_stdout());
    pid_t pid = ::fork();
    if (pid == 0) {
      int file = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      // 99 marks a failed redirection. Both cases expect 0, from the script or from the _exit
      // below, so the check of the status catches it.
      if (file < 0 || ::dup2(file, 1) != 1) ::_exit(99);
      ::signal(SIGPIPE, SIG_IGN);
      fenko::out_str("before ");
      fenko::Error e = fenko::exec_command(c.words);
      struct sigaction now{};
      ::sigaction(SIGPIPE, nullptr, &now);
      fenko::out("| error {}, SIGPIPE {}\n", e.code, now.sa_handler == SIG_IGN ? "ignored" : "not ignored");
      fenko::flush_stdout();
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(read_bytes(out_path), c.out);
  }
}

TEST_F(ProcessTest, ExecCommandPassesArgumentZeroAsGiven) {
  ScopedEnv path("PATH", bin_);
  ExecOutcome got = exec_in_child({"fixsh", "-c", "printf '%s' \"$0\" >'" + log_ + "'"});
  EXPECT_EQ(got.error, 0);
  EXPECT_TRUE(WIFEXITED(got.wait_status));
  EXPECT_EQ(read_bytes(log_), "fixsh");
}

TEST(DefaultShell, FromShellOrBinSh) {
  struct Case {
    std::string name;
    std::optional<std::string> shell;
    std::string expected;
  };
  // Only an unset value or one that is not UTF-8 falls back to /bin/sh. An empty value is returned
  // as it is, and the next test shows what starting it leads to.
  const std::vector<Case> cases = {
      {"unset", std::nullopt, "/bin/sh"},
      {"set", "/opt/shells/fancy", "/opt/shells/fancy"},
      {"empty is kept", "", ""},
      {"not UTF-8", "/bin/\xff\xfe", "/bin/sh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnv shell("SHELL", c.shell);
    EXPECT_EQ(fenko::default_shell(), c.expected);
  }
}

TEST(DefaultShell, EmptyShellFailsToStartWithEnoent) {
  ScopedEnv shell("SHELL", "");
  ExecOutcome got = exec_in_child({fenko::default_shell()});
  EXPECT_EQ(got.error, ENOENT);
}

}  // namespace
