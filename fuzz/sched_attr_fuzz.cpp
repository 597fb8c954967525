// The clamp request applied to any record the kernel could give: only the
// clamp values and the two clamp flags may change.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "check.hpp"
#include "schedutils/sched_attr.hpp"

// Cuts the input into a raw sched_attr record, a flag byte and two 32-bit values, applies the
// request built from them and compares the result with the record field by field. A reset is
// judged on its own and returns early, because its expected values ignore min and max.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using fenko::schedutils::sched_attr;
  // The 9 bytes are the flag byte and two 4-byte values.
  if (size < sizeof(sched_attr) + 9) return 0;
  sched_attr in;
  std::memcpy(&in, data, sizeof in);
  const uint8_t* rest = data + sizeof in;
  std::uint32_t min, max;
  // Copied bytewise, since rest + 1 need not be aligned for a 32-bit read.
  std::memcpy(&min, rest + 1, 4);
  std::memcpy(&max, rest + 5, 4);
  const fenko::schedutils::ClampRequest request{
      .min = (rest[0] & 1) ? std::optional(min) : std::nullopt,
      .max = (rest[0] & 2) ? std::optional(max) : std::nullopt,
      .reset = (rest[0] & 4) != 0,
  };
  const sched_attr out = fenko::schedutils::apply_clamps(in, request);

  constexpr std::uint64_t kMin = fenko::schedutils::kUtilClampMin, kMax = fenko::schedutils::kUtilClampMax;
  // Must hold whatever size the input record carried.
  FUZZ_CHECK(out.size == 56);
  FUZZ_CHECK(out.sched_policy == in.sched_policy && out.sched_nice == in.sched_nice &&
             out.sched_priority == in.sched_priority && out.sched_runtime == in.sched_runtime &&
             out.sched_deadline == in.sched_deadline && out.sched_period == in.sched_period);
  FUZZ_CHECK((out.sched_flags & ~(kMin | kMax)) == (in.sched_flags & ~(kMin | kMax)));
  if (request.reset) {
    FUZZ_CHECK(out.sched_util_min == 0 && out.sched_util_max == 1024 &&
               (out.sched_flags & (kMin | kMax)) == 0);
    return 0;
  }
  FUZZ_CHECK(out.sched_util_min == (request.min ? min : in.sched_util_min));
  FUZZ_CHECK(out.sched_util_max == (request.max ? max : in.sched_util_max));
  // A given clamp must set its flag; an absent one must leave the flag as it was.
  FUZZ_CHECK((out.sched_flags & kMin) == (request.min ? kMin : in.sched_flags & kMin));
  FUZZ_CHECK((out.sched_flags & kMax) == (request.max ? kMax : in.sched_flags & kMax));
  return 0;
}
