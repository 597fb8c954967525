// rtcwake's wake-up time from its two options.
#pragma once

#include <cstdint>
#include <optional>

namespace fenko::sys_utils {

// The time to wake at, in seconds since 1970: `time` as it stands when given,
// else `seconds` after `now`. Both keep their bits as a signed 64-bit number
// and the sum wraps. No value when neither is given, or for `seconds` alone
// when `now` lies before 1970.
std::optional<std::int64_t> wake_time(std::optional<std::uint64_t> time, std::optional<std::uint64_t> seconds,
                                      std::int64_t now);

}  // namespace fenko::sys_utils
