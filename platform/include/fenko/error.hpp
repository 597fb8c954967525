// Errors that travel up to the place that reports them.
#pragma once

#include <cerrno>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace fenko {

// The system's English text for an error number followed by " (os error N)",
// whatever the locale says: "No such file or directory (os error 2)".
std::string os_error_text(int code);

struct Error {
  int code = 0;         // an errno value; 0 when the error is a plain message
  std::string message;  // used when code is 0

  static Error os(int code) { return Error{code, {}}; }
  static Error last_os() { return Error{errno, {}}; }
  static Error plain(std::string text) { return Error{0, std::move(text)}; }

  bool is_os() const { return code != 0; }
  // The text a program shows: the OS error text, or the plain message.
  std::string text() const { return code != 0 ? os_error_text(code) : message; }
};

template <class T>
using Result = std::expected<T, Error>;

// `return fail_os();` right after a failed system call.
inline std::unexpected<Error> fail_os() { return std::unexpected(Error::last_os()); }
inline std::unexpected<Error> fail_os(int code) { return std::unexpected(Error::os(code)); }
inline std::unexpected<Error> fail_plain(std::string text) {
  return std::unexpected(Error::plain(std::move(text)));
}

}  // namespace fenko
