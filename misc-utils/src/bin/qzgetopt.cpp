// getopt: normalises a shell script's options into one line the shell
// evaluates. It reads its own command line (no help, no usage errors, no
// messages) and always ends with status 0.
#include <string_view>
#include <vector>

#include "fenko/runtime.hpp"
#include "misc-utils/getopt.hpp"

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_command_name("getopt");
  // Argument 0 is left out; a vector without it counts as no arguments.
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  fenko::out_str(fenko::misc_utils::getopt::normalise(fenko::misc_utils::getopt::read_command_line(args)));
  fenko::exit(0);
}
