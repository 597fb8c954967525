// Runs a built program with standard output on /dev/full (every write fails
// with "No space left on device"), through a small shell script in a
// temporary directory that redirects and then replaces itself by the program.
#pragma once

#include <string>
#include <string_view>

#include "fenko/testing.hpp"

namespace fenko::text_test {

inline testing::RunResult run_into_full_device(std::string_view program, const testing::RunOptions& options) {
  testing::TempDir dir;
  const std::string script =
      dir.write("to_full", "#!/bin/sh\nexec '" + testing::bin_path(program) + "' \"$@\" >/dev/full\n", 0755);
  return testing::run_path(script, options);
}

}  // namespace fenko::text_test
