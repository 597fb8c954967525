// CPU mask and list texts: whatever the text, the mask read back from its
// written forms is the same mask.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check.hpp"
#include "fenko/text.hpp"
#include "schedutils/cpuset.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::uint64_t mask = fenko::schedutils::parse_mask(text);
  const auto hex = fenko::schedutils::mask_to_hex(mask);
  FUZZ_CHECK(!hex.empty() && (hex.size() == 1 || hex[0] != '0'));
  FUZZ_CHECK(fenko::schedutils::parse_mask(hex) == mask);

  // Command-line words are valid UTF-8; the list reader expects that.
  if (!fenko::is_utf8(text)) return 0;
  const std::uint64_t cpus = fenko::schedutils::parse_affinity_list(text);
  const auto list = fenko::schedutils::mask_to_cpu_list(cpus);
  FUZZ_CHECK(fenko::schedutils::parse_affinity_list(list) == cpus);
  FUZZ_CHECK((cpus == 0) == list.empty());
  for (char c : list) FUZZ_CHECK(c == ',' || c == '-' || (c >= '0' && c <= '9'));
  FUZZ_CHECK(fenko::schedutils::to_mask(fenko::schedutils::to_cpu_set(cpus)) == cpus);
  return 0;
}
