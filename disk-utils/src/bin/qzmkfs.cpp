// mkfs: builds a filesystem by running the builder "mkfs.TYPE" found along
// PATH with the device as its one argument, and ends with its status.
#include <string>
#include <string_view>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/process.hpp"
#include "fenko/runtime.hpp"

namespace {

constexpr std::string_view kCommand = "mkfs";

struct Args {
  std::string fs_type;
  bool verbose = false;
  std::string device;
};

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Build a Linux filesystem")
      .value(args.fs_type, {.id = "fs_type",
                            .short_name = 't',
                            .long_name = "type",
                            .help = "Filesystem type",
                            .default_text = "ext2"})
      .flag(args.verbose, {.id = "verbose", .short_name = 'V', .help = "Verbose"})
      .operand(args.device, {.id = "device", .help = "Device", .required = true})
      .parse(argc, argv);
  // It changes something: a closed standard output must not cut that short.
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);

  const std::string builder = "mkfs." + args.fs_type;
  if (args.verbose) fenko::warn("calling {} {}", builder, args.device);

  const auto status =
      fenko::or_fail(fenko::run_and_wait(std::vector<std::string>{builder, args.device}), "{}", builder);
  // The builder's exit code is ours; a builder ended by a signal is a failure.
  fenko::exit_with_command_status(status.exited() ? status.exit_code() : 1);
}
