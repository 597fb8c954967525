// The kernel log: its lines (priority prefix, time stamp, message), the level
// and facility lists of the filters, and the boot-relative stamp turned into
// seconds since 1970 with the uptime of /proc/uptime.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "fenko/error.hpp"

namespace fenko::sys_utils::kernel_log {

// "<N>" at the very start of a line: N an unsigned decimal number of at most
// 255 (one leading "+" accepted), closed by the first ">" of the line.
struct Priority {
  std::uint8_t level = 0;     // N & 7
  std::uint8_t facility = 0;  // (N >> 3) & 15
};
struct Prefixed {
  std::optional<Priority> priority;  // no value: the whole line is text
  std::string_view text;             // after the ">", not trimmed
};
Prefixed split_prefix(std::string_view line);

// A time stamp at the start of a line's text: after any white space, "[",
// seconds since boot (trimmed, the strict float grammar), the first "]" after
// the "[". `rest` is the text after the "]" with leading white space removed.
// The text must be valid UTF-8.
struct Stamp {
  double seconds = 0;
  std::string_view rest;
};
std::optional<Stamp> find_stamp(std::string_view text);

// The lines of a log held whole (cut as lines_of cuts them) that the filters
// let through, each as its text after the priority prefix, in order: a line
// with a prefix passes when the bit of its level is set in `levels` and the
// bit of its facility in `facilities`; a line without one always passes.
void for_each_shown_line(std::string_view log, std::uint8_t levels, std::uint16_t facilities,
                         const std::function<void(std::string_view)>& each);

// The filters: one bit a level (8 bits) or a facility (16 bits). Items are
// the pieces between commas, trimmed; names match exactly, numbers are
// unsigned decimals up to 255 (levels 8 and over add nothing; facilities are
// taken modulo 16); anything else adds nothing. The list must be valid UTF-8.
std::uint8_t level_set(std::string_view list);
std::uint16_t facility_set(std::string_view list);

// The uptime: the first white-space-separated word of the text (valid UTF-8)
// as a float;
// 0 when there is none or it is no number.
double parse_uptime(std::string_view text);
// The same over a file ("/proc/uptime"); 0 when it cannot be read as UTF-8.
double read_uptime(const std::string& path = "/proc/uptime");

// The seconds of a stamp since 1970: t = stamp + (now - uptime), cut toward
// zero to a signed 64-bit number (saturating; NaN is 0), and 0 at the least.
std::int64_t wall_seconds(double stamp, double now, double uptime);

// A stamped text with the stamp replaced by its local date: "[%a %b %e %T %Y]",
// one blank, then the stamp's rest. The date is that of wall_seconds(stamp,
// now, uptime); no value when it cannot be formed.
std::optional<std::string> date_text(const Stamp& stamp, double now, double uptime);

// The log as the kernel gives it: all of its buffer (at most 1 MiB), bytes
// that are not UTF-8 made U+FFFD. When the kernel refuses, the saved log
// (read_saved_log) stands in.
Result<std::string> read_log(const std::string& saved_path = "/var/log/dmesg");
// The saved log read whole, as it stands when it is valid UTF-8; otherwise
// the kernel's refusal (`kernel_error`, an errno) is the error. A file that
// cannot be read gives its own error.
Result<std::string> read_saved_log(const std::string& path, int kernel_error);

}  // namespace fenko::sys_utils::kernel_log
