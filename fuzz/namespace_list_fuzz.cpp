// lsns's reader over a tree laid out like /proc whose link text and command
// name are the input: one row for a link met twice, its NS the link text made
// UTF-8, its command the name trimmed (empty when not UTF-8) with every
// control character shown as "?".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "fenko/text.hpp"
#include "sys-utils/namespace_list.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static fenko::fuzz::TempTree tree;
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  // The link text up to the first zero byte (a link holds none), the command
  // name after it.
  const std::size_t zero = input.find('\0');
  const std::string link(input.substr(0, std::min<std::size_t>(zero, 2000)));
  const std::string_view comm = zero == std::string_view::npos ? std::string_view() : input.substr(zero + 1);
  if (link.empty()) return 0;

  tree.clear();
  tree.link("7/ns/ipc", link);
  tree.link("7/ns/net", link);
  tree.file("7/comm", comm);
  std::vector<fenko::sys_utils::ns::NamespaceRow> rows;
  fenko::sys_utils::ns::list_namespaces(
      tree.root(), [&](const fenko::sys_utils::ns::NamespaceRow& row) { rows.push_back(row); });
  FUZZ_CHECK(rows.size() == 1);
  FUZZ_CHECK(rows[0].ns == fenko::utf8_lossy(link));
  FUZZ_CHECK(rows[0].kind == fenko::sys_utils::ns::Kind::ipc);
  FUZZ_CHECK(rows[0].pid == 7);
  const std::string command = fenko::is_utf8(comm) ? std::string(fenko::trim(comm)) : std::string();
  FUZZ_CHECK(rows[0].command == command);

  const std::string text = fenko::sys_utils::ns::namespace_row_text(rows[0]);
  FUZZ_CHECK(text.ends_with(" root     " + fenko::mask_controls(command) + "\n"));
  const std::string_view shown = std::string_view(text).substr(text.rfind(" root     ") + 10);
  for (std::size_t i = 0; i + 1 < shown.size(); ++i) {
    const auto byte = static_cast<unsigned char>(shown[i]);
    FUZZ_CHECK(byte >= 0x20 && byte != 0x7f);
    FUZZ_CHECK(!(byte == 0xc2 && i + 2 < shown.size() && static_cast<unsigned char>(shown[i + 1]) < 0xa0 &&
                 static_cast<unsigned char>(shown[i + 1]) >= 0x80));
  }
  return 0;
}
