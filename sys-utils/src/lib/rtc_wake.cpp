/*
 * Chooses the second to wake at: an absolute time wins outright, otherwise the delay is added to
 * now, so 60 at 1000 gives 1060.
 */
#include "sys-utils/rtc_wake.hpp"

namespace fenko::sys_utils {

std::optional<std::int64_t> wake_time(std::optional<std::uint64_t> time, std::optional<std::uint64_t> seconds,
                                      std::int64_t now) {
  if (time) return static_cast<std::int64_t>(*time);
  if (!seconds || now < 0) return std::nullopt;
  return static_cast<std::int64_t>(*seconds + static_cast<std::uint64_t>(now));
}

}  // namespace fenko::sys_utils
