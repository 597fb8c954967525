/*
 * Reads the kernel log, from the kernel or else from a saved file, and picks its lines apart for
 * filtering and dating. split_prefix takes off the priority, for_each_shown_line tests it against
 * the bit sets made by level_set and facility_set, and find_stamp and date_text turn a time since
 * boot into a local date. Text that doesn't parse is mostly passed over or read as zero rather
 * than reported.
 */
#include "sys-utils/kernel_log.hpp"

#include <fmt/format.h>
#include <sys/klog.h>

#include <array>
#include <cerrno>
#include <cmath>
#include <limits>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/text.hpp"
#include "fenko/time.hpp"

namespace fenko::sys_utils::kernel_log {
namespace {

// This action leaves the messages in the kernel's buffer, so reading doesn't consume the log.
constexpr int kActionReadAll = 3;
constexpr std::size_t kBufferSize = 1048576;

// The position of a name is its number and its bit in the set: "err" is 3. Reordering would change
// what the filters select.
constexpr std::array<std::string_view, 8> kLevels = {"emerg", "alert",  "crit", "err",
                                                     "warn",  "notice", "info", "debug"};
// Only facilities 0 to 7 have names here; higher ones are given by number.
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
  // The offset is a pointer difference, so this relies on trim returning a view into the same
  // text.
  const std::string_view trimmed = trim(text);
  if (trimmed.empty()) return {};
  return text.substr(static_cast<std::size_t>(trimmed.data() - text.data()));
}

// Calls `add` with each trimmed item of a comma-separated list.
template <class F>
void for_each_item(std::string_view list, F add) {
  // An empty list still makes one call, with an empty item.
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

// "<30>text" gives level 30 & 7 = 6 and facility 30 >> 3 = 3. A line without a valid prefix comes
// back whole, with no priority.
Prefixed split_prefix(std::string_view line) {
  if (!line.starts_with('<')) return {std::nullopt, line};
  const auto close = line.find('>');
  if (close == std::string_view::npos) return {std::nullopt, line};
  const auto n = priority_number(line.substr(1, close - 1));
  if (!n) return {std::nullopt, line};
  // The mask keeps the facility within 0 to 15, so it always fits the 16-bit set.
  return {Priority{static_cast<std::uint8_t>(*n & 7), static_cast<std::uint8_t>((*n >> 3) & 15)},
          line.substr(close + 1)};
}

// "[   12.5] usb" gives 12.5 seconds and the rest "usb". The rest is a view, so the stamp must not
// outlive the text.
std::optional<Stamp> find_stamp(std::string_view text) {
  const std::string_view start = trim_start(text);
  if (!start.starts_with('[')) return std::nullopt;
  const auto close = start.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  double seconds = 0;
  // parse_value yields something true on failure, so this branch is the one for a bad number.
  if (cli::parse_value(trim(start.substr(1, close - 1)), seconds)) return std::nullopt;
  return Stamp{seconds, trim_start(start.substr(close + 1))};
}

// A line with a priority must pass both sets, while one without is always shown. The callback gets
// the text with its prefix removed.
void for_each_shown_line(std::string_view log, std::uint8_t levels, std::uint16_t facilities,
                         const std::function<void(std::string_view)>& each) {
  for (const std::string_view line : lines_of(log)) {
    const auto [priority, text] = split_prefix(line);
    if (priority) {
      if ((levels & (1u << priority->level)) == 0) continue;
      if ((facilities & (1u << priority->facility)) == 0) continue;
    }
    each(text);
  }
}

// "err,7" sets bits 3 and 7, which makes 136. Unknown items are ignored, so a list with no known
// item gives 0, and that hides every line with a priority.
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
      // Wraps the number as split_prefix does with its mask: 17 selects facility 1 in both.
      set |= 1u << (*n % 16);
    }
  });
  return static_cast<std::uint16_t>(set);
}

// Only the first word counts; empty or unreadable text gives 0.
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

// now - uptime is the moment of boot. A stamp of 5 with now 1000 and uptime 100 gives 905.
std::int64_t wall_seconds(double stamp, double now, double uptime) {
  const double t = stamp + (now - uptime);
  // NaN is caught first, since it fails both comparisons below and would reach the cast, which is
  // undefined for it.
  if (std::isnan(t)) return 0;
  // 2^63 is the first value above the range.
  if (t >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
  if (t <= 0) return 0;
  return static_cast<std::int64_t>(t);
}

// Puts the date in place of the bracketed stamp; there is no text when the time can't be
// formatted.
std::optional<std::string> date_text(const Stamp& stamp, double now, double uptime) {
  const auto date = format_local_time(wall_seconds(stamp.seconds, now, uptime), "[%a %b %e %T %Y]");
  if (!date) return std::nullopt;
  return fmt::format("{} {}", *date, stamp.rest);
}

Result<std::string> read_log(const std::string& saved_path) {
  std::vector<char> buffer(kBufferSize, 0);
  const int n = ::klogctl(kActionReadAll, buffer.data(), static_cast<int>(buffer.size()));
  if (n >= 0) return utf8_lossy(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
  // errno is passed on at once, before the file calls can overwrite it.
  return read_saved_log(saved_path, errno);
}

Result<std::string> read_saved_log(const std::string& path, int kernel_error) {
  // A file that can't be read returns its own error here, and the kernel's is dropped.
  std::string text = FENKO_TRY(read_file(path));
  // The kernel's refusal is the latest failed call when the file was read.
  if (!is_utf8(text)) return os_error(kernel_error);
  return text;
}

}  // namespace fenko::sys_utils::kernel_log
