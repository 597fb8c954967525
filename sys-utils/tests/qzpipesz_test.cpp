/*
 * Shows and changes the capacity of the pipe on standard input, or on the descriptor given with
 * -f, and checks the text and status for each result. Wrong values for an option are usage errors,
 * whereas a well-formed number that names no pipe gets the kernel's own error.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::RunOptions;

// Standard input is a fresh pipe made by the harness; sizes stay at or below
// 1 MiB, so no kernel memory beyond that is asked for.
TEST(Pipesz, ShowsAndSetsThePipeOnStandardInput) {
  // The kernel rounds a size up to a power of two: 100000 becomes 131072, or 2^17. 4294971392 is
  // 2^32 + 4096, so its low 32 bits ask for 4096.
  fenko::testing::expect_cases(
      "qzpipesz", {
                      {"a fresh pipe", {}, "65536\n", "", 0},
                      {"-g shows too", {"-g"}, "65536\n", "", 0},
                      {"rounded up by the kernel", {"-s", "100000"}, "set pipe size: 131072\n", "", 0},
                      {"only the low 32 bits", {"-s", "4294971392"}, "set pipe size: 4096\n", "", 0},
                      {"-g with -s only sets", {"-g", "--set", "8192"}, "set pipe size: 8192\n", "", 0},
                      {"a descriptor that is not open",
                       {"-f", "99"},
                       "",
                       "pipesz: fcntl F_GETPIPE_SZ: Bad file descriptor (os error 9)\n",
                       1},
                      {"setting one that is not open",
                       {"-s", "4096", "--fd", "99"},
                       "",
                       "pipesz: fcntl F_SETPIPE_SZ: Bad file descriptor (os error 9)\n",
                       1},
                      {"a negative descriptor",
                       {"-f-1"},
                       "",
                       "pipesz: fcntl F_GETPIPE_SZ: Bad file descriptor (os error 9)\n",
                       1},
                  });
  // A negative size is a usage error, unlike the negative descriptor above, which parses and then
  // fails in fcntl.
  for (const auto& bad : {std::vector<std::string>{"-s", "x"}, {"-f", "1.5"}, {"-s-1"}, {"extra"}})
    fenko::testing::expect_usage_error(fenko::testing::run("qzpipesz", bad));
}

TEST(Pipesz, NotAPipe) {
  RunOptions o;
  // This descriptor is open but is no pipe, and the kernel reports it with the same error as one
  // that is closed.
  o.stdin_file = "/dev/null";
  fenko::testing::expect_cases(
      "qzpipesz",
      {
          {"get", {}, "", "pipesz: fcntl F_GETPIPE_SZ: Bad file descriptor (os error 9)\n", 1},
          {"set", {"-s", "4096"}, "", "pipesz: fcntl F_SETPIPE_SZ: Bad file descriptor (os error 9)\n", 1},
      },
      o);
}

}  // namespace
