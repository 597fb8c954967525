// Errors that travel up to the place that reports them.
#pragma once

#include <fmt/format.h>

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

// These only build an error; nothing here ends the program.
// `return os_error();` right after a failed system call.
inline std::unexpected<Error> os_error() {
  return std::unexpected(Error::last_os());
}
inline std::unexpected<Error> os_error(int code) {
  return std::unexpected(Error::os(code));
}
inline std::unexpected<Error> plain_error(std::string text) {
  return std::unexpected(Error::plain(std::move(text)));
}

// The result as it is when it holds a value; otherwise its error as a plain
// message "{context}: {error}", so that a step can say what it was doing and
// the caller that reports still reports once: FENKO_TRY(in_context(r, "{}", path)).
template <typename V, typename... T>
Result<V> in_context(Result<V> result, fmt::format_string<T...> context, T&&... args) {
  if (result) return result;
  return plain_error(
      fmt::format("{}: {}", fmt::format(context, std::forward<T>(args)...), result.error().text()));
}

}  // namespace fenko

// "{}" takes an Error and shows its text().
template <>
struct fmt::formatter<fenko::Error> : fmt::formatter<std::string_view> {
  auto format(const fenko::Error& e, fmt::format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(e.text(), ctx);
  }
};

// FENKO_TRY(expr): the value of a Result, or its error returned at once from
// the enclosing function, which returns a Result too. A GNU statement
// expression: g++ and clang accept it under -std=c++23.
#define FENKO_TRY(expr)                                                                   \
  ({                                                                                      \
    auto&& fenko_try_result_ = (expr);                                                    \
    if (!fenko_try_result_) return std::unexpected(std::move(fenko_try_result_).error()); \
    std::move(fenko_try_result_).value();                                                 \
  })
