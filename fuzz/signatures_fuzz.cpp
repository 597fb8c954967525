// The signature table on device heads of any length up to the size it reads:
// the input is laid at an offset chosen by its first bytes inside a head of
// zeros, so that every signature's place can be reached. Exactly the rows whose
// magic lies wholly inside the head and matches it are found, in table order.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "check.hpp"
#include "misc-utils/signatures.hpp"

namespace sig = fenko::misc_utils::signatures;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  FuzzedDataProvider input(bytes, size);
  const auto length = input.ConsumeIntegralInRange<std::size_t>(0, sig::kHeadSize);
  std::size_t at = 0;
  if (input.ConsumeBool()) {
    // Near one of the table's places, so that a short input can hit it.
    const auto& row =
        sig::kSignatures[input.ConsumeIntegralInRange<std::size_t>(0, sig::kSignatures.size() - 1)];
    at = static_cast<std::size_t>(row.offset) - input.ConsumeIntegralInRange<std::size_t>(0, 4);
  } else {
    at = input.ConsumeIntegralInRange<std::size_t>(0, sig::kHeadSize);
  }
  const std::string data = input.ConsumeRemainingBytesAsString();
  std::string head(length, '\0');
  for (std::size_t i = 0; i < data.size() && at + i < head.size(); ++i) head[at + i] = data[i];

  const std::vector<const sig::Signature*> found = sig::find_signatures(head);
  std::size_t next = 0;
  for (const sig::Signature& row : sig::kSignatures) {
    const bool inside = row.offset + row.magic.size() <= head.size();
    const bool matches = inside && head.compare(row.offset, row.magic.size(), row.magic) == 0;
    if (matches) {
      FUZZ_CHECK(next < found.size() && found[next] == &row);
      ++next;
    }
  }
  FUZZ_CHECK(next == found.size());
  return 0;
}
