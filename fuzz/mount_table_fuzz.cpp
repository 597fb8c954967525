// The mount table reader on a file the target wrote: one entry for each line
// that is UTF-8 and holds at least four fields, its first four fields as they
// stand, in file order.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "fenko/files.hpp"
#include "fenko/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static fenko::fuzz::TempFile file;
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  const auto table = fenko::read_mount_table(file.write(text));
  FUZZ_CHECK(table.has_value());

  std::size_t next = 0;
  for (std::string_view line : fenko::lines_of(text)) {
    if (!fenko::is_utf8(line)) continue;
    const auto fields = fenko::split_white(line);
    if (fields.size() < 4) continue;
    FUZZ_CHECK(next < table->size());
    const fenko::MountEntry& e = (*table)[next++];
    FUZZ_CHECK(e.source == fields[0] && e.target == fields[1] && e.fs_type == fields[2] &&
               e.options == fields[3]);
  }
  FUZZ_CHECK(next == table->size());
  return 0;
}
