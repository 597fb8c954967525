// delpart: checks a request to delete a partition and announces it.
#include <cstdint>
#include <string>
#include <string_view>

#include "fenko/cli.hpp"
#include "fenko/runtime.hpp"

namespace {

// Takes a device and a partition number from the command line, stops with an error when the number
// is out of range, and otherwise prints one line naming both.
constexpr std::string_view kCommand = "delpart";

struct Args {
  std::string device;
  std::uint32_t partition = 0;
};

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Tell the kernel to forget about a partition")
      .operand(args.device, {.id = "device", .help = "Device (e.g. /dev/sda)", .required = true})
      .operand(args.partition, {.id = "partition", .help = "Partition number to delete", .required = true})
      .parse(argc, argv);

  // The number is unsigned, so 0 is all the lower bound refuses; 128 passes, 129 fails.
  if (args.partition < 1 || args.partition > 128)
    fenko::fail("invalid partition number {}: must be 1-128", args.partition);
  fenko::out("{}: {}: deleting partition {}\n", kCommand, args.device, args.partition);
}
