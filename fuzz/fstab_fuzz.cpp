// The file-system table reader of swapon: every entry is the first field of a
// line that is not a comment and says "swap" in its third field; the file
// read agrees with the text reader.
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "disk-utils/fstab.hpp"
#include "fenko/text.hpp"

namespace swap = fenko::disk_utils::swap;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static fenko::fuzz::TempFile file;
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  const auto entries = swap::parse_fstab_swap_entries(text);
  if (!fenko::is_utf8(text)) FUZZ_CHECK(entries.empty());

  std::size_t swap_lines = 0;
  if (fenko::is_utf8(text)) {
    for (std::string_view line : fenko::lines_of(text)) {
      const auto fields = fenko::split_white(line);
      if (!line.starts_with('#') && fields.size() >= 3 && fields[2] == "swap") {
        FUZZ_CHECK(swap_lines < entries.size() && entries[swap_lines] == fields[0]);
        ++swap_lines;
      }
    }
  }
  FUZZ_CHECK(swap_lines == entries.size());
  FUZZ_CHECK(swap::fstab_swap_entries(file.write(text)) == entries);
  return 0;
}
