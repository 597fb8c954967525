// The kernel's table of terminal drivers, /proc/tty/drivers: which device
// numbers belong to terminals.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fenko/error.hpp"

namespace fenko::term_utils {

// The device numbers of one driver: the major and an inclusive minor range.
struct TtyDriverRange {
  std::uint32_t major = 0;
  std::uint32_t first_minor = 0;
  std::uint32_t last_minor = 0;
  bool operator==(const TtyDriverRange&) const = default;
};

// The ranges of the table's lines, in file order: on each line, fields split
// at white space, the third field the major and the fourth the minor or
// "first-last" (strict decimal numbers, first not above last). A line that is
// not UTF-8, has fewer than four fields or other numbers gives no range.
std::vector<TtyDriverRange> parse_tty_drivers(std::string_view text);

// The table read from `path` and parsed; only a failed read is an error.
Result<std::vector<TtyDriverRange>> read_tty_drivers(const std::string& path = "/proc/tty/drivers");

// Whether the device number falls in one of the ranges.
bool is_terminal_device(dev_t device, const std::vector<TtyDriverRange>& ranges);

// Whether the file open on `fd` (an O_PATH descriptor will do) is a terminal:
// a character device whose number falls in one of the ranges. A descriptor
// that cannot be examined is no terminal.
bool is_terminal_file(int fd, const std::vector<TtyDriverRange>& ranges);

// Whether the device number is that of a shared node which stands for some
// terminal other than itself: /dev/tty (5:0, whichever terminal controls the
// caller), /dev/console (5:1), /dev/ptmx and /dev/pts/ptmx (5:2, the
// multiplexer that makes new pseudo-terminals) and /dev/tty0 (4:0, the
// active virtual console). Such a node is every user's, never one user's own.
bool is_terminal_alias(dev_t device);

}  // namespace fenko::term_utils
