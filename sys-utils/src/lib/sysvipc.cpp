#include "sys-utils/sysvipc.hpp"

#include <fmt/format.h>

#include "fenko/files.hpp"
#include "fenko/text.hpp"

namespace fenko::sysvipc {

std::vector<std::string> table_lines(std::string_view text) {
  const std::vector<std::string_view> lines = lines_of(text);
  std::vector<std::string> data;
  if (lines.size() > 1) data.assign(lines.begin() + 1, lines.end());
  return data;
}

std::vector<std::string> read_table(const std::string& path) {
  const auto text = read_text_file(path);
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

}  // namespace fenko::sysvipc
