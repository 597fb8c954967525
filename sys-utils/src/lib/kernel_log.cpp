#include "sys-utils/kernel_log.hpp"

#include <array>
#include <cmath>
#include <limits>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/text.hpp"

namespace fenko::kernel_log {
namespace {

constexpr std::array<std::string_view, 8> kLevels = {"emerg", "alert",  "crit", "err",
                                                     "warn",  "notice", "info", "debug"};
constexpr std::array<std::string_view, 8> kFacilities = {"kern", "user",   "mail", "daemon",
                                                         "auth", "syslog", "lpr",  "news"};

// A priority number: unsigned decimal, at most 255.
std::optional<std::uint32_t> priority_number(std::string_view text) {
  auto n = parse_u32(text);
  if (!n || *n > 255) return std::nullopt;
  return n;
}

// The text from its first character that is not white space.
std::string_view trim_start(std::string_view text) {
  const std::string_view trimmed = trim(text);
  if (trimmed.empty()) return {};
  return text.substr(static_cast<std::size_t>(trimmed.data() - text.data()));
}

// Calls `add` with each trimmed item of a comma-separated list.
template <class F>
void for_each_item(std::string_view list, F add) {
  for (;;) {
    const auto comma = list.find(',');
    add(trim(list.substr(0, comma)));
    if (comma == std::string_view::npos) return;
    list.remove_prefix(comma + 1);
  }
}

template <std::size_t N>
std::optional<std::size_t> name_index(const std::array<std::string_view, N>& names, std::string_view item) {
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == item) return i;
  return std::nullopt;
}

}  // namespace

Prefixed split_prefix(std::string_view line) {
  if (!line.starts_with('<')) return {std::nullopt, line};
  const auto close = line.find('>');
  if (close == std::string_view::npos) return {std::nullopt, line};
  const auto n = priority_number(line.substr(1, close - 1));
  if (!n) return {std::nullopt, line};
  return {Priority{static_cast<std::uint8_t>(*n & 7), static_cast<std::uint8_t>((*n >> 3) & 15)},
          line.substr(close + 1)};
}

std::optional<Stamp> find_stamp(std::string_view text) {
  const std::string_view start = trim_start(text);
  if (!start.starts_with('[')) return std::nullopt;
  const auto close = start.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  double seconds = 0;
  if (cli::parse_value(trim(start.substr(1, close - 1)), seconds)) return std::nullopt;
  return Stamp{seconds, trim_start(start.substr(close + 1))};
}

std::uint8_t level_set(std::string_view list) {
  unsigned set = 0;
  for_each_item(list, [&](std::string_view item) {
    if (auto i = name_index(kLevels, item)) {
      set |= 1u << *i;
    } else if (auto n = priority_number(item); n && *n < 8) {
      set |= 1u << *n;
    }
  });
  return static_cast<std::uint8_t>(set);
}

std::uint16_t facility_set(std::string_view list) {
  unsigned set = 0;
  for_each_item(list, [&](std::string_view item) {
    if (auto i = name_index(kFacilities, item)) {
      set |= 1u << *i;
    } else if (auto n = priority_number(item)) {
      set |= 1u << (*n % 16);
    }
  });
  return static_cast<std::uint16_t>(set);
}

double parse_uptime(std::string_view text) {
  const auto words = split_white(text);
  double value = 0;
  if (words.empty() || cli::parse_value(words.front(), value)) return 0;
  return value;
}

double read_uptime(const std::string& path) {
  const auto text = read_text_file(path);
  return text ? parse_uptime(*text) : 0;
}

std::int64_t wall_seconds(double stamp, double now, double uptime) {
  const double t = stamp + (now - uptime);
  if (std::isnan(t)) return 0;
  // 2^63 is the first value above the range.
  if (t >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  if (t <= 0) return 0;
  return static_cast<std::int64_t>(t);
}

}  // namespace fenko::kernel_log
