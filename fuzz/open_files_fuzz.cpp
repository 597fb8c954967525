// lsfd's reader over a tree laid out like /proc whose descriptor link and
// command name are the input: one row, its NAME the link text made UTF-8, its
// type taken from that text's beginning, and no control character in the
// COMMAND or NAME shown.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "fenko/text.hpp"
#include "sys-utils/open_files.hpp"

namespace {

bool has_control(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7f) return true;
    if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
        static_cast<unsigned char>(text[i + 1]) < 0xa0)
      return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static fenko::fuzz::TempTree tree;
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);

  const std::string_view type = fenko::sys_utils::fds::fd_type(input);
  const std::string_view expected = input.starts_with("socket:") ? "sock"
                                    : input.starts_with("pipe:") ? "pipe"
                                    : input.starts_with("/")     ? "REG"
                                                                 : "unknown";
  FUZZ_CHECK(type == expected);

  const std::size_t zero = input.find('\0');
  const std::string link(input.substr(0, std::min<std::size_t>(zero, 2000)));
  const std::string_view comm = zero == std::string_view::npos ? std::string_view() : input.substr(zero + 1);
  if (link.empty()) return 0;

  tree.clear();
  tree.link("3/fd/5", link);
  tree.file("3/comm", comm);
  std::vector<fenko::sys_utils::fds::FdRow> rows;
  fenko::sys_utils::fds::list_open_files(
      tree.root(), std::nullopt, [&](const fenko::sys_utils::fds::FdRow& row) { rows.push_back(row); });
  FUZZ_CHECK(rows.size() == 1);
  FUZZ_CHECK(rows[0].name == fenko::utf8_lossy(link));
  FUZZ_CHECK(rows[0].type == fenko::sys_utils::fds::fd_type(link));
  FUZZ_CHECK(rows[0].fd == "5" && rows[0].pid == 3);
  const std::string command = fenko::is_utf8(comm) ? std::string(fenko::trim(comm)) : std::string();
  FUZZ_CHECK(rows[0].command == command);

  const std::string text = fenko::sys_utils::fds::fd_row_text(rows[0]);
  FUZZ_CHECK(text.ends_with("\n"));
  FUZZ_CHECK(!has_control(std::string_view(text).substr(0, text.size() - 1)));
  return 0;
}
