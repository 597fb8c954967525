/*
 * Checks which watchdog number is read from a device path; a path that yields none gives 0.
 */
#include "sys-utils/watchdog.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

TEST(Watchdog, Index) {
  struct Case {
    std::string device;
    std::uint32_t index;
  };
  // Only the last component counts. A trailing slash or "/." is ignored, but ".." isn't resolved
  // and gives 0. A "+" is accepted before the digits, and 4294967295 is the largest number that
  // fits.
  const std::vector<Case> cases = {
      {"/dev/watchdog", 0},
      {"/dev/watchdog0", 0},
      {"/dev/watchdog1", 1},
      {"/dev/watchdog12/", 12},
      {"/dev//watchdog3/.", 3},
      {"watchdog7", 7},
      {"/dev/watchdog+2", 2},
      {"/dev/watchdog-2", 0},
      {"/dev/watchdog 2", 0},
      {"/dev/watchdog4294967295", 4294967295u},
      {"/dev/watchdog4294967296", 0},
      {"/dev/watchdog1x", 0},
      {"/dev/Watchdog1", 0},
      {"/dev/mywatchdog1", 0},
      {"/dev/watchdog1/..", 0},
      {"/watchdog5/dev", 0},
      {"", 0},
      {"/", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(fenko::sys_utils::watchdog_index(c.device), c.index) << c.device;
}

}  // namespace
