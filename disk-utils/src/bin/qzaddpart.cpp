// addpart: checks a request to add a partition and announces it.
#include <cstdint>
#include <string>
#include <string_view>

#include "fenko/cli.hpp"
#include "fenko/runtime.hpp"

namespace {

// Takes four required operands into one Args, refuses an empty range and prints a single line. The
// device is neither opened nor looked up and no partition request is sent, so the announcement is
// the whole effect.
constexpr std::string_view kCommand = "addpart";

struct Args {
  std::string device;
  std::uint32_t partition = 0;
  std::uint64_t start = 0;   // in sectors
  std::uint64_t length = 0;  // in sectors
};

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Tell the kernel about the existence of a partition")
      .operand(args.device, {.id = "device", .help = "Device (e.g. /dev/sda)", .required = true})
      .operand(args.partition, {.id = "partition", .help = "Partition number", .required = true})
      .operand(args.start, {.id = "start", .help = "Start sector", .required = true})
      .operand(args.length, {.id = "length", .help = "Length in sectors", .required = true})
      .parse(argc, argv);

  // Partition and start are printed as parsed: start 0 with length 1 is announced, while start
  // 2048 with length 0 ends here.
  if (args.length == 0) fenko::fail("length must be greater than zero");
  fenko::out("{}: {}: adding partition {} start={} length={}\n", kCommand, args.device, args.partition,
             args.start, args.length);
}
