/*
 * Reads the number behind "watchdog" in a device's sysfs name, so watchdog1 gives 1, with 0 as the
 * fallback.
 */
#include "sys-utils/watchdog.hpp"

#include "fenko/files.hpp"
#include "fenko/text.hpp"

namespace fenko::sys_utils {

std::uint32_t watchdog_index(std::string_view device) {
  const auto name = sysfs_name(device);
  if (!name || !name->starts_with("watchdog")) return 0;
  return parse_u32(std::string_view(*name).substr(8)).value_or(0);
}

}  // namespace fenko::sys_utils
