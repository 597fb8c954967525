// Start-up, standard output and standard error, and leaving the program.
#pragma once

#include <fmt/format.h>

#include <string_view>
#include <type_traits>
#include <utility>

#include "fenko/error.hpp"

namespace fenko {

// The common start-up, first thing in every main: closed descriptors 0-2 are
// opened on /dev/null, SIGPIPE is ignored, standard output gets flushed at exit.
// An allocation that fails (std::bad_alloc, or std::length_error from a
// container asked for more than it can hold) ends the program with
// "{command}: Cannot allocate memory (os error 12)\n" and status 1, whatever
// the policy below: what standard output still holds is dropped and no exit
// handler runs.
void startup();

// The fixed command name used in the runtime's own messages ("mkfs.minix").
// The option parser sets it; programs without the parser call it themselves.
void set_command_name(std::string_view name);
std::string_view command_name();

// What happens when a write to standard output fails.
enum class StdoutPolicy {
  // Default. EPIPE: the program ends at once, status 0, no message. Any other
  // error: "{command}: write error: {error}\n" on standard error, status 1.
  exit_quietly_on_epipe,
  // Nothing ends the program: output whose write fails is dropped, later
  // output is still written, and the first error is kept for stdout_error().
  keep_going,
  // For a program whose work must not be cut short by its output: one that
  // changes something or starts a command, or one that gives its answer as
  // the exit status (mountpoint, lsblk). EPIPE drops that write and every
  // later write to standard output without a message, and the program goes
  // on; its status is the one its work gives. Any other error is reported
  // once, when it happens ("{command}: write error: {error}\n"), later output
  // is dropped, the work goes on, and the program ends with the work's status
  // when that is not 0, otherwise 1 (a started command's status, see
  // exit_with_command_status, stands as it is).
  drop_after_epipe,
};
void set_stdout_policy(StdoutPolicy policy);
// The first failed write under StdoutPolicy::keep_going (code 0 when none).
Error stdout_error();
// The same error, and cleared: the next failed write is kept again. A filter
// that reports write failures one input at a time asks after each line.
Error take_stdout_error();

// Buffered, line-buffered standard output (also when it is not a terminal).
void out_str(std::string_view text);
template <typename... T>
void out(fmt::format_string<T...> format, T&&... args) {
  out_str(fmt::format(format, std::forward<T>(args)...));
}
// Writes out what is buffered; false when that write failed (under the policy
// keep_going; the default policy ends the program instead).
bool flush_stdout();

// Unbuffered standard error, one write per call; failures are ignored.
void err_str(std::string_view text);
template <typename... T>
void err(fmt::format_string<T...> format, T&&... args) {
  err_str(fmt::format(format, std::forward<T>(args)...));
}

// Flushes standard output, then ends the process with the status.
[[noreturn]] void exit(int status);
// The same for the status of a command the program started and waited for:
// a failed write to standard output leaves that status as it is.
[[noreturn]] void exit_with_command_status(int status);

// "{command}: {message}\n" on standard error, with command_name().
void warn_str(std::string_view message);
template <typename... T>
void warn(fmt::format_string<T...> format, T&&... args) {
  warn_str(fmt::format(format, std::forward<T>(args)...));
}

// "{command}: {message}\n" on standard error, then exit(status).
[[noreturn]] void fail_str(std::string_view message, int status = 1);
template <typename... T>
[[noreturn]] void fail(fmt::format_string<T...> format, T&&... args) {
  fail_str(fmt::format(format, std::forward<T>(args)...), 1);
}
template <typename... T>
[[noreturn]] void fail_status(int status, fmt::format_string<T...> format, T&&... args) {
  fail_str(fmt::format(format, std::forward<T>(args)...), status);
}

// The value of a Result, or "{command}: {error}" and status 1.
template <typename V>
V or_fail(Result<V> result) {
  if (!result) fail_str(result.error().text());
  if constexpr (!std::is_void_v<V>) return std::move(*result);
}

// The value of a Result, or "{command}: {context}: {error}" and status 1.
template <typename V, typename... T>
V or_fail(Result<V> result, fmt::format_string<T...> context, T&&... args) {
  if (!result)
    fail_str(fmt::format("{}: {}", fmt::format(context, std::forward<T>(args)...), result.error().text()));
  if constexpr (!std::is_void_v<V>) return std::move(*result);
}

}  // namespace fenko
