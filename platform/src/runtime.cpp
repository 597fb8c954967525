#include "fenko/runtime.hpp"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <new>
#include <stdexcept>

namespace fenko {
namespace {

// Everything here is constant-initialised: no constructor runs before main
// and nothing is allocated until the program writes.
constexpr std::size_t kOutCapacity = 8192;
char g_out[kOutCapacity];
std::size_t g_out_len = 0;
bool g_exit_hook = false;
bool g_in_exit_hook = false;
StdoutPolicy g_policy = StdoutPolicy::exit_quietly_on_epipe;
int g_stdout_errno = 0;
bool g_stdout_dropped = false;       // drop_after_epipe after its first failed write
bool g_stdout_write_failed = false;  // ...when that failure was not EPIPE
bool g_command_status = false;       // the exit status is a started command's
std::terminate_handler g_default_terminate = nullptr;

constexpr std::size_t kNameCapacity = 128;
char g_name[kNameCapacity];
std::size_t g_name_len = 0;

// write(2) until everything is out; the errno of the failure, or 0.
int write_fully(int fd, const char* data, std::size_t len) {
  while (len > 0) {
    ssize_t n = ::write(fd, data, len);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    data += n;
    len -= static_cast<std::size_t>(n);
  }
  return 0;
}

// Runs last among the exit handlers a program registers after start-up, and
// sees the status the program ends with.
void flush_at_exit(int status, void*) {
  g_in_exit_hook = true;
  flush_stdout();
  // The work succeeded but its output was lost: that is not success. A
  // started command's status is passed on as it is.
  if (g_stdout_write_failed && !g_command_status && (status & 0xff) == 0) ::_exit(1);
}

void ensure_exit_hook() {
  if (!g_exit_hook) {
    g_exit_hook = true;
    ::on_exit(flush_at_exit, nullptr);
  }
}

// Memory is gone: one write(2) from fixed storage, nothing allocated, no exit
// handler run (it could allocate, or write output that is now incomplete).
[[noreturn]] void out_of_memory() {
  static constexpr char kText[] = ": Cannot allocate memory (os error 12)\n";
  static char message[kNameCapacity + sizeof kText];
  const char* name = g_name_len != 0 ? g_name : program_invocation_short_name;
  std::size_t len = g_name_len != 0 ? g_name_len : ::strnlen(name, kNameCapacity);
  ::memcpy(message, name, len);
  ::memcpy(message + len, kText, sizeof kText - 1);
  len += sizeof kText - 1;
  g_out_len = 0;
  (void)write_fully(STDERR_FILENO, message, len);
  ::_exit(1);
}

// An allocation exception that nothing caught ends the program like a failed
// allocation; any other exception goes on to the default handler.
[[noreturn]] void on_terminate() {
  if (std::current_exception() != nullptr) {
    try {
      throw;
    } catch (const std::bad_alloc&) {
      out_of_memory();
    } catch (const std::length_error&) {
      out_of_memory();
    } catch (...) {
    }
  }
  if (g_default_terminate != nullptr) g_default_terminate();
  std::abort();
}

// A failed write to standard output under the current policy. Returns only
// under StdoutPolicy::keep_going and StdoutPolicy::drop_after_epipe.
void stdout_failed(int code) {
  g_out_len = 0;
  if (g_policy == StdoutPolicy::keep_going) {
    if (g_stdout_errno == 0) g_stdout_errno = code;
    return;
  }
  if (g_policy == StdoutPolicy::drop_after_epipe) {
    // Reported once; the work goes on and the status is settled at exit.
    if (code != EPIPE) {
      err_str(fmt::format("{}: write error: {}\n", command_name(), os_error_text(code)));
      g_stdout_write_failed = true;
    }
    g_stdout_dropped = true;
    return;
  }
  int status = 0;
  if (code != EPIPE) {
    err_str(fmt::format("{}: write error: {}\n", command_name(), os_error_text(code)));
    status = 1;
  }
  // Already on the way out (atexit): calling exit again is not allowed.
  if (g_in_exit_hook) ::_exit(status);
  std::exit(status);
}

// Sends `len` bytes to descriptor 1; false when the write failed.
bool emit(const char* data, std::size_t len) {
  if (g_stdout_dropped) return true;
  int code = write_fully(STDOUT_FILENO, data, len);
  if (code == 0) return true;
  stdout_failed(code);
  return false;
}

}  // namespace

void startup() {
  // 0, 1 and 2 in order: a closed one is the lowest free number, so open()
  // lands on it. These stay inheritable on purpose.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    int opened;
    do {
      opened = ::open("/dev/null", O_RDWR);
    } while (opened < 0 && errno == EINTR);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
  ::signal(SIGPIPE, SIG_IGN);
  // Anything that still goes through stdio is line-buffered too.
  ::setvbuf(stdout, nullptr, _IOLBF, 0);
  ensure_exit_hook();
  std::set_new_handler(out_of_memory);
  if (g_default_terminate == nullptr) g_default_terminate = std::set_terminate(on_terminate);
}

void set_command_name(std::string_view name) {
  g_name_len = name.size() < kNameCapacity ? name.size() : kNameCapacity;
  ::memcpy(g_name, name.data(), g_name_len);
}

std::string_view command_name() {
  if (g_name_len == 0) return program_invocation_short_name;
  return {g_name, g_name_len};
}

void set_stdout_policy(StdoutPolicy policy) {
  g_policy = policy;
}

Error stdout_error() {
  return Error::os(g_stdout_errno);
}

Error take_stdout_error() {
  const int code = g_stdout_errno;
  g_stdout_errno = 0;
  return Error::os(code);
}

void out_str(std::string_view text) {
  if (text.empty()) return;
  ensure_exit_hook();
  if (g_out_len + text.size() > kOutCapacity) flush_stdout();
  if (text.size() >= kOutCapacity) {
    emit(text.data(), text.size());
    return;
  }
  ::memcpy(g_out + g_out_len, text.data(), text.size());
  g_out_len += text.size();
  if (::memchr(text.data(), '\n', text.size()) != nullptr) flush_stdout();
}

bool flush_stdout() {
  if (g_out_len == 0) return true;
  std::size_t len = g_out_len;
  g_out_len = 0;
  return emit(g_out, len);
}

void err_str(std::string_view text) {
  write_fully(STDERR_FILENO, text.data(), text.size());
}

void exit(int status) {
  flush_stdout();
  std::exit(status);
}

void exit_with_command_status(int status) {
  g_command_status = true;
  exit(status);
}

void warn_str(std::string_view message) {
  err_str(fmt::format("{}: {}\n", command_name(), message));
}

void fail_str(std::string_view message, int status) {
  warn_str(message);
  exit(status);
}

}  // namespace fenko
