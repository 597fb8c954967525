// Where the build put the programs, and which programs it built.
#include <string>
#include <string_view>
#include <vector>

#include "fenko/testing/run.hpp"

namespace fenko::testing {

std::string bin_path(std::string_view program) {
  return std::string(FENKO_BIN_DIR) + "/" + std::string(program);
}

std::string commands_dir() {
  return FENKO_COMMANDS_DIR;
}

std::string source_dir() {
  return FENKO_SOURCE_DIR;
}

bool sanitized_build() {
#ifdef FENKO_SANITIZE
  return true;
#else
  return false;
#endif
}

const std::vector<ProgramName>& all_programs() {
  static const std::vector<ProgramName> programs = {
#include "fenko_programs.inc"
  };
  return programs;
}

}  // namespace fenko::testing
