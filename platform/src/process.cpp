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

// Child side of run_and_wait: only async-signal-safe calls from here on. The
// errno of a failed start goes back through `report`, which closes itself
// when execvp succeeds.
[[noreturn]] void start_child(const std::vector<char*>& argv, int report) {
  int code = 0;
  if (!default_sigpipe()) {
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

Result<ChildStatus> run_and_wait(std::span<const std::string> words) {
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
    start_child(argv, report[1]);
  }
  ::close(report[1]);
  int start_error = read_start_error(report[0]);
  ::close(report[0]);

  Result<int> status = wait_for(pid);
  if (start_error != 0) return os_error(start_error);
  if (!status) return std::unexpected(status.error());
  return ChildStatus{*status};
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
