#include "fenko/testing/hardware.hpp"

namespace fenko::testing {

RunOptions& with_hardware_trees(RunOptions& options) {
  for (const char* dir : kHardwareTrees) options.trees[dir];
  return options;
}

}  // namespace fenko::testing
