/*
 * Adds a timeout to a clock reading to form a deadline, and tells whether a later reading has
 * reached it.
 */
#include "sys-utils/wait_deadline.hpp"

#include <limits>

namespace fenko::sys_utils {

std::optional<timespec> wait_deadline(timespec now, std::optional<std::uint64_t> timeout) {
  if (!timeout) return std::nullopt;
  constexpr auto kMaxSeconds = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  const auto seconds = static_cast<std::uint64_t>(now.tv_sec);  // the monotonic clock is never negative
  // Compares against the room left, since seconds + *timeout could wrap. A timeout too large thus
  // ends as no deadline at all.
  if (now.tv_sec < 0 || *timeout > kMaxSeconds - seconds) return std::nullopt;
  return timespec{.tv_sec = static_cast<time_t>(seconds + *timeout), .tv_nsec = now.tv_nsec};
}

bool deadline_reached(timespec now, timespec deadline) {
  // Nanoseconds matter only when the seconds tie.
  return now.tv_sec != deadline.tv_sec ? now.tv_sec > deadline.tv_sec : now.tv_nsec >= deadline.tv_nsec;
}

}  // namespace fenko::sys_utils
