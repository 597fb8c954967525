/*
 * Forwards the guard's check, and adds each hardware tree as a default entry unless already
 * present.
 */
#include "fenko/testing/hardware.hpp"

#include "guard.hpp"

namespace fenko::testing {

bool needs_hardware_trees(const std::string& path) {
  return detail::needs_hardware_guard(path);
}

RunOptions& with_hardware_trees(RunOptions& options) {
  for (const char* dir : kHardwareTrees) options.trees[dir];
  return options;
}

}  // namespace fenko::testing
