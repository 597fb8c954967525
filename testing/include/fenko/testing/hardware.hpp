// Runs of the programs that change CPUs, the wake alarm or the sleep state:
// the trees that the guard in run() asks for.
#pragma once

#include <string>

#include "fenko/testing/run.hpp"

namespace fenko::testing {

// The directories those programs write under; each must be a tmpfs of the
// child's namespace for them to start.
inline constexpr const char* kHardwareTrees[] = {"/sys/devices/system/cpu", "/sys/class", "/sys/power"};

// Whether run() guards the program at `path` (a built program's name, its
// path, or a link to it) this way.
bool needs_hardware_trees(const std::string& path);

// Adds an empty tree over each of kHardwareTrees that `options` does not
// cover yet; trees already given keep their entries.
RunOptions& with_hardware_trees(RunOptions& options);

}  // namespace fenko::testing
