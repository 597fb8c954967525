// The option handling's value grammars and the colour decision.
#include <unistd.h>

#include <cstdlib>
#include <limits>

#include "fenko/cli.hpp"
#include "fenko/text.hpp"

namespace fenko::cli {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool equals_folded(std::string_view text, std::string_view lower_word) {
  if (text.size() != lower_word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_word[i]) return false;
  }
  return true;
}

// [+-]?( digits [. digits?] | . digits )( [eE] [+-]? digits )?
bool is_decimal_literal(std::string_view t) {
  std::size_t i = 0;
  const std::size_t n = t.size();
  std::size_t int_digits = 0, frac_digits = 0;
  while (i < n && is_digit(t[i])) ++i, ++int_digits;
  if (i < n && t[i] == '.') {
    ++i;
    while (i < n && is_digit(t[i])) ++i, ++frac_digits;
  }
  if (int_digits == 0 && frac_digits == 0) return false;
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < n && is_digit(t[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == n;
}

// The integer grammar is the platform's strict one; its refusal is the reason.
template <class T>
std::optional<std::string> parse_integer_value(std::string_view text, T& out) {
  auto v = fenko::parse_integer<T>(text);
  if (!v) return std::string(v.error());
  out = *v;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> parse_value(std::string_view text, std::string& out) {
  if (!fenko::is_utf8(text)) return std::string("invalid UTF-8 was detected");
  out.assign(text);
  return std::nullopt;
}

std::optional<std::string> parse_value(std::string_view text, std::uint32_t& out) {
  return parse_integer_value(text, out);
}

std::optional<std::string> parse_value(std::string_view text, std::uint64_t& out) {
  return parse_integer_value(text, out);
}

std::optional<std::string> parse_value(std::string_view text, std::int32_t& out) {
  return parse_integer_value(text, out);
}

std::optional<std::string> parse_value(std::string_view text, double& out) {
  constexpr std::string_view kInvalidFloat = "invalid float literal";
  std::string_view body = text;
  bool negative = false;
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  const double sign = negative ? -1.0 : 1.0;
  if (equals_folded(body, "inf") || equals_folded(body, "infinity")) {
    out = sign * std::numeric_limits<double>::infinity();
    return std::nullopt;
  }
  if (equals_folded(body, "nan")) {
    out = negative ? -std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::quiet_NaN();
    return std::nullopt;
  }
  if (!is_decimal_literal(body)) return std::string(kInvalidFloat);
  // strtod rather than std::from_chars: the latter drags the math library
  // into every program, which costs start-up time. The grammar was checked
  // above, and no locale is ever set, so the decimal point is ".".
  const std::string copy(body);
  char* end = nullptr;
  // Out of range, strtod gives infinity or (nearly) zero, which is the value
  // wanted; its ERANGE is no failure here.
  const double v = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size()) return std::string(kInvalidFloat);
  out = sign * v;
  return std::nullopt;
}

std::optional<std::string> parse_value(std::string_view text, char32_t& out) {
  if (!fenko::is_utf8(text)) return std::string("invalid UTF-8 was detected");
  if (text.empty()) return std::string("cannot parse char from empty string");
  std::u32string chars = fenko::utf8_decode(text);
  if (chars.size() != 1) return std::string("too many characters in string");
  out = chars.front();
  return std::nullopt;
}

namespace {

const char* env(const char* name) {
  return std::getenv(name);
}

// The terminal test runs only when the environment leaves the choice open.
template <class IsTerminal>
bool decide_colour(IsTerminal is_terminal) {
  const char* no_color = env("NO_COLOR");
  if (no_color != nullptr && *no_color != '\0') return false;
  const char* force = env("CLICOLOR_FORCE");
  if (force != nullptr && *force != '\0') return true;
  const char* clicolor = env("CLICOLOR");
  if (clicolor != nullptr && std::string_view(clicolor) == "0") return false;
  if (!is_terminal()) return false;
  const char* term = env("TERM");
  return (term != nullptr && std::string_view(term) != "dumb") || clicolor != nullptr || env("CI") != nullptr;
}

}  // namespace

bool use_colour(bool is_terminal) {
  return decide_colour([is_terminal] { return is_terminal; });
}

bool use_colour(int fd) {
  return decide_colour([fd] { return ::isatty(fd) == 1; });
}

}  // namespace fenko::cli
