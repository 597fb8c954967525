// The kernel's scheduling attribute record as sched_getattr and sched_setattr
// (called by number) read and write it, and the utilisation clamps in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace fenko::schedutils {

// 56 bytes in the machine's byte order.
struct sched_attr {
  std::uint32_t size;
  std::uint32_t sched_policy;
  std::uint64_t sched_flags;
  std::int32_t sched_nice;
  std::uint32_t sched_priority;
  std::uint64_t sched_runtime;
  std::uint64_t sched_deadline;
  std::uint64_t sched_period;
  std::uint32_t sched_util_min;
  std::uint32_t sched_util_max;
};
inline constexpr std::uint32_t kSchedAttrSize = 56;
static_assert(sizeof(sched_attr) == kSchedAttrSize);
static_assert(offsetof(sched_attr, size) == 0);
static_assert(offsetof(sched_attr, sched_policy) == 4);
static_assert(offsetof(sched_attr, sched_flags) == 8);
static_assert(offsetof(sched_attr, sched_nice) == 16);
static_assert(offsetof(sched_attr, sched_priority) == 20);
static_assert(offsetof(sched_attr, sched_runtime) == 24);
static_assert(offsetof(sched_attr, sched_deadline) == 32);
static_assert(offsetof(sched_attr, sched_period) == 40);
static_assert(offsetof(sched_attr, sched_util_min) == 48);
static_assert(offsetof(sched_attr, sched_util_max) == 52);

inline constexpr std::uint64_t kUtilClampMin = 0x20;
inline constexpr std::uint64_t kUtilClampMax = 0x40;
inline constexpr std::uint32_t kUtilLimit = 1024;

// The clamp values asked for on the command line.
struct ClampRequest {
  std::optional<std::uint32_t> min;
  std::optional<std::uint32_t> max;
  bool reset = false;
};

// The first requested value above 1024 (MIN before MAX), if any.
std::optional<std::uint32_t> clamp_out_of_range(const ClampRequest& request);

// The record to write back: with reset, util_min 0, util_max 1024 and both
// clamp flags cleared; else MIN and MAX each with its flag set. Every other
// field and flag bit stays as read; size is set to 56.
sched_attr apply_clamps(sched_attr attr, const ClampRequest& request);

}  // namespace fenko::schedutils
