/*
 * Checks requested clamps and merges them into a record read from the kernel; clamp_out_of_range
 * must run first, as apply_clamps copies the values unchecked.
 */
#include "schedutils/sched_attr.hpp"

namespace fenko::schedutils {

std::optional<std::uint32_t> clamp_out_of_range(const ClampRequest& request) {
  for (const auto& value : {request.min, request.max})
    if (value && *value > kUtilLimit) return value;
  return std::nullopt;
}

sched_attr apply_clamps(sched_attr attr, const ClampRequest& request) {
  attr.size = kSchedAttrSize;
  // Reset wins over MIN and MAX given with it, hence the early return.
  if (request.reset) {
    attr.sched_util_min = 0;
    attr.sched_util_max = kUtilLimit;
    attr.sched_flags &= ~(kUtilClampMin | kUtilClampMax);
    return attr;
  }
  if (request.min) {
    attr.sched_util_min = *request.min;
    attr.sched_flags |= kUtilClampMin;
  }
  if (request.max) {
    attr.sched_util_max = *request.max;
    attr.sched_flags |= kUtilClampMax;
  }
  return attr;
}

}  // namespace fenko::schedutils
