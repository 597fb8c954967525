// wdctl's choice of watchdog from the device path it is given.
#pragma once

#include <cstdint>
#include <string_view>

namespace fenko::sys_utils {

// The number N of a last path component "watchdogN" (as sysfs_name takes it;
// N a strict unsigned 32-bit decimal number); 0 for every other path.
std::uint32_t watchdog_index(std::string_view device);

}  // namespace fenko::sys_utils
