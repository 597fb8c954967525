// The active-swaps table as swapon and swapoff read it, from text and from a
// file the target wrote: both readers agree with the text readers, every name
// and type is one non-empty field, and swapon's areas are among swapoff's
// names in the same order.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "disk-utils/proc_swaps.hpp"
#include "fenko/text.hpp"

namespace swap = fenko::disk_utils::swap;

namespace {

bool one_field(std::string_view text) {
  const auto words = fenko::split_white(text);
  return words.size() == 1 && words[0] == text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static fenko::fuzz::TempFile file;
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);
  const auto areas = swap::parse_active_swaps(text);
  const auto names = swap::parse_active_swap_names(text);
  if (!fenko::is_utf8(text)) FUZZ_CHECK(areas.empty() && names.empty());
  const auto lines = fenko::lines_of(text);
  FUZZ_CHECK(names.size() <= (lines.empty() ? 0 : lines.size() - 1));
  FUZZ_CHECK(areas.size() <= names.size());

  std::size_t next = 0;
  for (const swap::ActiveSwap& area : areas) {
    FUZZ_CHECK(one_field(area.name) && one_field(area.type));
    while (next < names.size() && names[next] != area.name) ++next;
    FUZZ_CHECK(next < names.size());
    ++next;
  }
  for (const std::string& name : names) FUZZ_CHECK(one_field(name));

  const std::string& path = file.write(text);
  FUZZ_CHECK(swap::read_active_swaps(path) == areas);
  FUZZ_CHECK(swap::active_swap_names(path) == names);
  return 0;
}
