// The guard for the programs that change the machine's CPUs, wake alarm or
// sleep state (chcpu and rtcwake): they run only where every tree they could
// write is a tmpfs of the test's private namespace, whatever the test asked
// for, so that no test can switch a real CPU off or put the machine to sleep.
#pragma once

#include <string>

namespace fenko::testing::detail {

// Whether the program at `path` is one of them, by its name or, for a link
// (a command name), by the name of the file it leads to.
bool needs_hardware_guard(const std::string& path);

// In the child, after the fixtures are up: the first guarded directory that is
// not on a tmpfs, and the error of its statfs in `error` (0 when statfs
// worked); nullptr when every one is. Allocates nothing.
const char* unguarded_directory(int& error);

}  // namespace fenko::testing::detail
