// isosize: the length of the ISO-9660 filesystem in each image or device,
// read from its primary volume descriptor.
#include <cstdint>
#include <string>
#include <vector>

#include "disk-utils/iso9660.hpp"
#include "fenko/cli.hpp"
#include "fenko/runtime.hpp"

namespace {

// Reads a block count and block size from each file and prints their product in bytes, or a line
// with all the figures under -x. A file that cannot be read is warned about and skipped, and the
// exit status becomes 1 once the rest are done.
constexpr std::string_view kCommand = "isosize";

struct Args {
  bool human = false;
  std::uint64_t divisor = 1;
  std::vector<std::string> files;
};

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Output the length of an ISO-9660 filesystem")
      .flag(args.human, {.id = "human", .short_name = 'x', .help = "Display in human-readable format"})
      .value(args.divisor, {.id = "divisor",
                            .short_name = 'd',
                            .help = "Divide sector count by this number",
                            .default_text = "1"})
      .operands(args.files, {.id = "files", .help = "ISO image file(s)"})
      .parse(argc, argv);

  if (args.files.empty()) fenko::fail("no ISO file specified");

  bool failed = false;
  for (const auto& file : args.files) {
    auto size = fenko::disk_utils::iso9660::read_volume_size(file);
    if (!size) {
      fenko::warn("{}: unable to read ISO 9660 volume descriptor", file);
      failed = true;
      continue;
    }
    // Widened before multiplying, so 2097152 blocks of 2048 bytes give 4294967296, which 32 bits
    // could not hold.
    const std::uint64_t total = std::uint64_t{size->count} * size->block_size;
    if (args.human) {
      // A divisor of 0 leaves the count whole instead of dividing by zero. Division rounds down,
      // 1000 by 3 giving 333, and the byte total stays undivided.
      const std::uint64_t count = args.divisor == 0 ? size->count : size->count / args.divisor;
      fenko::out("sector count: {}, sector size: {}, total: {} bytes\n", count, size->block_size, total);
    } else {
      fenko::out("{}\n", total);
    }
  }
  return failed ? 1 : 0;
}
