/*
 * Decides whether a device is a terminal by looking up its major and minor numbers in the kernel's
 * table of tty drivers. The table's text is parsed into ranges once, and the caller passes these
 * to the checks. Lines that don't parse are left out, so their devices don't count as terminals.
 */
#include "term-utils/tty_drivers.hpp"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <optional>

#include "fenko/files.hpp"
#include "fenko/text.hpp"

namespace fenko::term_utils {

namespace {

std::optional<TtyDriverRange> parse_line(std::string_view line) {
  if (!is_utf8(line)) return std::nullopt;
  const auto fields = split_white(line);
  if (fields.size() < 4) return std::nullopt;
  // The fields are split at white space and counted from 0: the major number is field 2 and the
  // minors are field 3.
  const auto major = parse_u32(fields[2]);
  if (!major) return std::nullopt;
  const std::string_view minors = fields[3];
  const auto dash = minors.find('-');
  const auto first = parse_u32(minors.substr(0, dash));
  // "0-63" gives 0 and 63. A lone "64" has no dash, so the whole field is the first minor and also
  // the last.
  const auto last = dash == std::string_view::npos ? first : parse_u32(minors.substr(dash + 1));
  if (!first || !last || *first > *last) return std::nullopt;
  return TtyDriverRange{.major = *major, .first_minor = *first, .last_minor = *last};
}

}  // namespace

std::vector<TtyDriverRange> parse_tty_drivers(std::string_view text) {
  std::vector<TtyDriverRange> ranges;
  for (const std::string_view line : lines_of(text))
    if (const auto range = parse_line(line)) ranges.push_back(*range);
  return ranges;
}

Result<std::vector<TtyDriverRange>> read_tty_drivers(const std::string& path) {
  // A failed read is returned to the caller as an error, which keeps it apart from a table without
  // usable lines.
  const std::string text = FENKO_TRY(read_file(path));
  return parse_tty_drivers(text);
}

bool is_terminal_device(dev_t device, const std::vector<TtyDriverRange>& ranges) {
  const auto major = ::major(device);
  const auto minor = ::minor(device);
  // Both ends of a range belong to it.
  for (const TtyDriverRange& range : ranges)
    if (range.major == major && minor >= range.first_minor && minor <= range.last_minor) return true;
  return false;
}

bool is_terminal_file(int fd, const std::vector<TtyDriverRange>& ranges) {
  struct stat st{};
  if (::fstat(fd, &st) != 0) return false;
  // Block devices have numbers of their own that may equal a terminal's, so the file type is
  // checked before st_rdev is looked up.
  return S_ISCHR(st.st_mode) && is_terminal_device(st.st_rdev, ranges);
}

// These nodes stand for some other terminal or open a new one: 5:0 is /dev/tty, 5:1 /dev/console,
// 5:2 /dev/ptmx and 4:0 /dev/tty0.
bool is_terminal_alias(dev_t device) {
  const auto major = ::major(device);
  const auto minor = ::minor(device);
  return (major == 5 && minor <= 2) || (major == 4 && minor == 0);
}

}  // namespace fenko::term_utils
