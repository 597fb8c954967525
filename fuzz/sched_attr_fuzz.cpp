// The clamp request applied to any record the kernel could give: only the
// clamp values and the two clamp flags may change.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "schedutils/sched_attr.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using schedutils::sched_attr;
  if (size < sizeof(sched_attr) + 9) return 0;
  sched_attr in;
  std::memcpy(&in, data, sizeof in);
  const uint8_t* rest = data + sizeof in;
  std::uint32_t min, max;
  std::memcpy(&min, rest + 1, 4);
  std::memcpy(&max, rest + 5, 4);
  const schedutils::ClampRequest request{
      .min = (rest[0] & 1) ? std::optional(min) : std::nullopt,
      .max = (rest[0] & 2) ? std::optional(max) : std::nullopt,
      .reset = (rest[0] & 4) != 0,
  };
  const sched_attr out = schedutils::apply_clamps(in, request);

  constexpr std::uint64_t kClampBits = schedutils::kUtilClampMin | schedutils::kUtilClampMax;
  if (out.size != 56 || out.sched_policy != in.sched_policy || out.sched_nice != in.sched_nice ||
      out.sched_priority != in.sched_priority || out.sched_runtime != in.sched_runtime ||
      out.sched_deadline != in.sched_deadline || out.sched_period != in.sched_period ||
      (out.sched_flags & ~kClampBits) != (in.sched_flags & ~kClampBits))
    std::abort();
  if (request.reset) {
    if (out.sched_util_min != 0 || out.sched_util_max != 1024 || (out.sched_flags & kClampBits) != 0)
      std::abort();
    return 0;
  }
  const bool min_set = request.min.has_value(), max_set = request.max.has_value();
  if (out.sched_util_min != (min_set ? min : in.sched_util_min)) std::abort();
  if (out.sched_util_max != (max_set ? max : in.sched_util_max)) std::abort();
  if (min_set && !(out.sched_flags & schedutils::kUtilClampMin)) std::abort();
  if (max_set && !(out.sched_flags & schedutils::kUtilClampMax)) std::abort();
  if (!min_set &&
      (out.sched_flags & schedutils::kUtilClampMin) != (in.sched_flags & schedutils::kUtilClampMin))
    std::abort();
  if (!max_set &&
      (out.sched_flags & schedutils::kUtilClampMax) != (in.sched_flags & schedutils::kUtilClampMax))
    std::abort();
  return 0;
}
