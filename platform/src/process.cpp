#include "fenko/process.hpp"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "fenko/runtime.hpp"
#include "fenko/text.hpp"

namespace fenko {
namespace {

// The argument vector execvp wants, pointing into the words.
std::vector<char*> make_argv(std::span<const std::string> words) {
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (const std::string& w : words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  return argv;
}

bool default_sigpipe(struct sigaction* previous = nullptr) {
  struct sigaction action{};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  return ::sigaction(SIGPIPE, &action, previous) == 0;
}

// Signals ignored while a child runs, with the actions they had before.
struct IgnoredSignals {
  std::span<const int> signals;
  std::vector<struct sigaction> saved;

  // SIG_IGN for each; on failure the ones already set are put back.
  Result<void> ignore() {
    saved.assign(signals.size(), {});
    struct sigaction ignored{};
    ignored.sa_handler = SIG_IGN;
    sigemptyset(&ignored.sa_mask);
    for (std::size_t i = 0; i < signals.size(); ++i) {
      if (::sigaction(signals[i], &ignored, &saved[i]) != 0) {
        const int code = errno;
        restore(i);
        return os_error(code);
      }
    }
    return {};
  }
  // The saved actions of the first `count` signals; async-signal-safe.
  bool restore(std::size_t count) const {
    bool ok = true;
    for (std::size_t i = 0; i < count; ++i)
      if (::sigaction(signals[i], &saved[i], nullptr) != 0) ok = false;
    return ok;
  }
  bool restore() const { return restore(signals.size()); }
};

// What a child puts in place before the command starts: `pipe_end` (when not
// -1) becomes descriptor `target`, with `quiet_stderr` descriptor 2 is
// /dev/null, and the signals that the parent ignores while it waits get back
// the actions they had.
struct ChildSetup {
  int pipe_end = -1;
  int target = -1;
  bool quiet_stderr = false;
  const IgnoredSignals* ignored = nullptr;
};

// The descriptors of a ChildSetup put in place, in the child; errno on failure.
int apply_setup(const ChildSetup& setup) {
  if (setup.pipe_end == setup.target && setup.pipe_end >= 0) {
    // Already in place: only its close-on-exec flag goes.
    if (::fcntl(setup.pipe_end, F_SETFD, 0) < 0) return errno;
  } else if (setup.pipe_end >= 0) {
    if (::dup2(setup.pipe_end, setup.target) < 0) return errno;
    ::close(setup.pipe_end);
  }
  if (setup.quiet_stderr) {
    int null = ::open("/dev/null", O_WRONLY);
    if (null < 0) return errno;
    if (null != STDERR_FILENO) {
      if (::dup2(null, STDERR_FILENO) < 0) return errno;
      ::close(null);
    }
  }
  return 0;
}

// Child side of a start: only async-signal-safe calls from here on. The
// errno of a failed start goes back through `report`, which closes itself
// when execvp succeeds.
[[noreturn]] void start_child(const std::vector<char*>& argv, const ChildSetup& setup, int report) {
  int code = apply_setup(setup);
  if (code != 0) {
    // reported below
  } else if (!default_sigpipe() || (setup.ignored != nullptr && !setup.ignored->restore())) {
    code = errno;
  } else {
    ::execvp(argv[0], argv.data());
    code = errno;
  }
  const char* p = reinterpret_cast<const char*>(&code);
  std::size_t left = sizeof code;
  while (left > 0) {
    ssize_t n = ::write(report, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  ::_exit(127);
}

// The start error the child sent, or 0 when the report pipe closed empty
// (the program is running).
int read_start_error(int report) {
  int code = 0;
  char* p = reinterpret_cast<char*>(&code);
  std::size_t got = 0;
  while (got < sizeof code) {
    ssize_t n = ::read(report, p + got, sizeof code - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got == sizeof code ? code : 0;
}

Result<int> wait_for(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return os_error();
  }
  return status;
}

}  // namespace

Error exec_command(std::span<const std::string> words) {
  if (words.empty()) return Error::os(ENOENT);
  std::vector<char*> argv = make_argv(words);
  // A partial line still buffered would be lost with this process image.
  flush_stdout();
  struct sigaction previous{};
  if (!default_sigpipe(&previous)) return Error::last_os();
  ::execvp(argv[0], argv.data());
  const Error error = Error::last_os();
  // Still this program: SIGPIPE as it was, for the message about the failure.
  ::sigaction(SIGPIPE, &previous, nullptr);
  return error;
}

bool ChildStatus::exited() const {
  return WIFEXITED(wait_status);
}
int ChildStatus::exit_code() const {
  return WEXITSTATUS(wait_status);
}
bool ChildStatus::signaled() const {
  return WIFSIGNALED(wait_status);
}
int ChildStatus::signal() const {
  return WTERMSIG(wait_status);
}

namespace {

// Starts the command with the setup in place: the child's pid once execvp has
// succeeded, or the start error (the failed child reaped).
Result<pid_t> start(std::span<const std::string> words, const ChildSetup& setup) {
  if (words.empty()) return os_error(ENOENT);
  std::vector<char*> argv = make_argv(words);
  // What is still buffered would otherwise be written twice, or after the
  // child's own output.
  flush_stdout();

  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return os_error();
  pid_t pid = ::fork();
  if (pid < 0) {
    int code = errno;
    ::close(report[0]);
    ::close(report[1]);
    return os_error(code);
  }
  if (pid == 0) {
    ::close(report[0]);
    start_child(argv, setup, report[1]);
  }
  ::close(report[1]);
  int start_error = read_start_error(report[0]);
  ::close(report[0]);
  if (start_error != 0) {
    (void)wait_for(pid);
    return os_error(start_error);
  }
  return pid;
}

// A pipe for a child: `child_end` of the pair becomes the child's descriptor
// `target`, the other end is the caller's.
Result<PipedChild> start_piped(std::span<const std::string> words, bool child_reads, ChildSetup setup) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return os_error();
  UniqueFd read_end(fds[0]);
  UniqueFd write_end(fds[1]);
  setup.pipe_end = child_reads ? read_end.get() : write_end.get();
  setup.target = child_reads ? STDIN_FILENO : STDOUT_FILENO;
  pid_t pid = FENKO_TRY(start(words, setup));
  return PipedChild{pid, child_reads ? std::move(write_end) : std::move(read_end)};
}

}  // namespace

Result<ChildStatus> run_and_wait(std::span<const std::string> words,
                                 std::span<const int> ignore_while_waiting) {
  IgnoredSignals ignored{ignore_while_waiting, {}};
  FENKO_TRY(ignored.ignore());
  const Result<pid_t> pid = start(words, ChildSetup{.ignored = &ignored});
  if (!pid) {
    ignored.restore();
    return std::unexpected(pid.error());
  }
  Result<ChildStatus> status = wait_child(*pid);
  ignored.restore();
  return status;
}

Result<PipedChild> start_with_input_pipe(std::span<const std::string> words) {
  return start_piped(words, true, ChildSetup{});
}

Result<PipedChild> start_with_output_pipe(std::span<const std::string> words) {
  return start_piped(words, false, ChildSetup{.quiet_stderr = true});
}

Result<ChildStatus> wait_child(pid_t pid) {
  int status = FENKO_TRY(wait_for(pid));
  return ChildStatus{status};
}

std::string default_shell() {
  const char* shell = std::getenv("SHELL");
  if (shell != nullptr && is_utf8(shell)) return shell;
  return "/bin/sh";
}

void new_session() {
  (void)::setsid();
}

}  // namespace fenko
