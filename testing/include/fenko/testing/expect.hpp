// The shared expectations about a program's run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "fenko/testing/run.hpp"

namespace fenko::testing {

// One run of a program: its arguments, and exactly what it writes and ends with.
struct Case {
  std::string name;
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int status;
};
// Runs every case with `options` (their args replaced by the case's) and
// compares standard output, standard error and status exactly.
void expect_cases(std::string_view program, const std::vector<Case>& cases, const RunOptions& options = {});

// A command line refused by the option handling, as the user sees it: nothing
// on standard output, "error: " and the usage line on standard error, status 2.
void expect_usage_error(const RunResult& result);

}  // namespace fenko::testing
