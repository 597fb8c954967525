// CPU mask and list texts: whatever the text, the mask read back from its
// written forms is the same mask.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "fenko/text.hpp"
#include "schedutils/cpuset.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::uint64_t mask = schedutils::parse_mask(text);
  const auto hex = schedutils::mask_to_hex(mask);
  if (hex.empty() || (hex.size() > 1 && hex[0] == '0')) std::abort();
  if (schedutils::parse_mask(hex) != mask) std::abort();

  // Command-line words are valid UTF-8; the list reader expects that.
  if (!fenko::is_utf8(text)) return 0;
  const std::uint64_t cpus = schedutils::parse_cpu_list(text);
  const auto list = schedutils::mask_to_cpu_list(cpus);
  if (schedutils::parse_cpu_list(list) != cpus) std::abort();
  if ((cpus == 0) != list.empty()) std::abort();
  for (char c : list)
    if (c != ',' && c != '-' && (c < '0' || c > '9')) std::abort();
  return 0;
}
