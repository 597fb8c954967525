// When a wait of TIMEOUT seconds that starts now on the monotonic clock ends.
#pragma once

#include <time.h>

#include <cstdint>
#include <optional>

namespace fenko::sys_utils {

// now + timeout whole seconds; no deadline without a timeout, and none when
// the seconds would pass the largest signed 64-bit number (the wait then has
// no end, as without a timeout).
std::optional<timespec> wait_deadline(timespec now, std::optional<std::uint64_t> timeout);

// Whether `now` is at or after `deadline`.
bool deadline_reached(timespec now, timespec deadline);

}  // namespace fenko::sys_utils
