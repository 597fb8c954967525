/*
 * Turns the kernel's System V IPC tables into rows of fields. The table readers load a file, drop
 * its heading and return one string per entry; the row functions split such a line on whitespace
 * and pick columns by index, refusing a line with too few. Sizes and limits are formatted
 * separately, from the text of a field.
 */
#include "sys-utils/sysvipc.hpp"

#include <fmt/format.h>

#include <cstdint>

#include "fenko/files.hpp"
#include "fenko/text.hpp"

namespace fenko::sys_utils::sysvipc {

std::vector<std::string> table_lines(std::string_view text) {
  const std::vector<std::string_view> lines = lines_of(text);
  std::vector<std::string> data;
  // Without the size test, begin() + 1 would step past the end when there are no lines.
  if (lines.size() > 1) data.assign(lines.begin() + 1, lines.end());
  return data;
}

std::vector<std::string> read_table(const std::string& path) {
  const auto text = read_text_file(path);
  // To callers, an unreadable table looks the same as one without entries.
  if (!text) return {};
  return table_lines(*text);
}

std::vector<std::string> read_shm_info() {
  return read_table(kShmTable);
}

std::vector<std::string> read_sem_info() {
  return read_table(kSemTable);
}

std::vector<std::string> read_msg_info() {
  return read_table(kMsgTable);
}

std::optional<SegmentRow> ipcs_segment(std::string_view line) {
  const auto f = split_white(line);
  if (f.size() < 7) return std::nullopt;
  // A line of exactly seven fields is still accepted, with the kPerms column as owner;
  // lsipc_segment rejects such a line.
  const std::string_view owner = f.size() == 7 ? f[shm::kPerms] : f[shm::kUid];
  return SegmentRow{f[shm::kKey], f[shm::kId], owner, f[shm::kSize], f[shm::kNattch]};
}

std::optional<ArrayRow> ipcs_array(std::string_view line) {
  const auto f = split_white(line);
  if (f.size() < 5) return std::nullopt;
  return ArrayRow{f[sem::kKey], f[sem::kId], f[sem::kUid], f[sem::kNsems]};
}

std::optional<QueueRow> ipcs_queue(std::string_view line) {
  const auto f = split_white(line);
  if (f.size() < 8) return std::nullopt;
  return QueueRow{f[msg::kKey], f[msg::kId], f[msg::kUid], f[msg::kCbytes], f[msg::kQnum]};
}

std::optional<SegmentRow> lsipc_segment(std::string_view line) {
  const auto f = split_white(line);
  if (f.size() < 8) return std::nullopt;
  return SegmentRow{f[shm::kKey], f[shm::kId], f[shm::kUid], f[shm::kSize], f[shm::kNattch]};
}

std::string size_field(std::string_view field, bool human) {
  // Text that is not a number falls through and is returned unchanged, even with human set.
  if (human)
    if (const auto bytes = parse_u64(field)) return human_size(*bytes);
  return std::string(field);
}

std::string shmmax_kbytes(std::string_view text) {
  const auto bytes = parse_u64(text);
  // Division rounds down, so 2047 bytes give 1.
  return bytes ? fmt::format("{}", *bytes / 1024) : std::string(text);
}

std::optional<SemaphoreLimits> semaphore_limits(std::string_view text) {
  const auto f = split_white(text);
  if (f.size() < 4) return std::nullopt;
  return SemaphoreLimits{f[0], f[1], f[2], f[3]};
}

std::optional<std::uint32_t> parse_mode(std::string_view text) {
  const std::size_t first = text.find_first_not_of('0');
  // Text of zeros alone, and empty text too, is mode 0.
  if (first == std::string_view::npos) return 0;
  std::uint32_t value = 0;
  for (const char c : text.substr(first)) {
    // The bound is tested before the shift, which would otherwise push high bits out. "644" goes
    // through 6 and 52 to 420.
    if (c < '0' || c > '7' || value > UINT32_MAX >> 3) return std::nullopt;
    value = value << 3 | static_cast<std::uint32_t>(c - '0');
  }
  return value;
}

// The unit is chosen before rounding: 1536 gives 1.5K, but 1048575 is still below kMib and gives
// 1024.0K.
std::string human_size(std::uint64_t n) {
  constexpr std::uint64_t kKib = 1024, kMib = kKib * 1024, kGib = kMib * 1024;
  const auto scaled = [n](std::uint64_t unit, char suffix) {
    return fmt::format("{:.1f}{}", static_cast<double>(n) / static_cast<double>(unit), suffix);
  };
  if (n >= kGib) return scaled(kGib, 'G');
  if (n >= kMib) return scaled(kMib, 'M');
  if (n >= kKib) return scaled(kKib, 'K');
  return fmt::format("{}B", n);
}

}  // namespace fenko::sys_utils::sysvipc
