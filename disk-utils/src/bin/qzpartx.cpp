// partx: check a request about the partitions of a disk and announce it in
// one line. Nothing is sent to the kernel and the device is never opened.
#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "disk-utils/partition_range.hpp"
#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"

namespace {

// Requires a device, checks the range text through parse_range and prints one line that names the
// chosen action. Both failure exits come before the first output, so a refused request prints no
// announcement. The device path is looked up only for the extra verbose line, so a path that does
// not exist is still announced.
constexpr std::string_view kCommand = "partx";

struct Args {
  bool add = false;
  bool delete_ = false;
  bool update = false;
  std::optional<std::string> nr;
  bool verbose = false;
  std::optional<std::string> device;
};

// A failed status lookup gives false, just like a path of another type, which is why the verbose
// line says "regular file or unknown".
bool is_block_device(const std::string& path) {
  auto st = fenko::file_status(path);
  return st && S_ISBLK(st->st_mode);
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Tell the kernel about the presence and numbering of on-disk partitions")
      .flag(args.add, {.id = "add", .short_name = 'a', .help = "Add specified partitions"})
      .flag(args.delete_, {.id = "delete", .short_name = 'd', .help = "Delete specified partitions"})
      .flag(args.update, {.id = "update", .short_name = 'u', .help = "Update specified partitions"})
      .value(args.nr,
             {.id = "nr", .short_name = 'n', .help = "Specify the range of partitions (e.g., \"1:3\")"})
      .flag(args.verbose, {.id = "verbose", .short_name = 'v', .help = "Verbose output"})
      .operand(args.device, {.id = "device", .help = "Device"})
      .parse(argc, argv);

  if (!args.device) fenko::fail("no device specified");
  const std::string& device = *args.device;

  // The range is kept in two forms: range_text for the add, delete and update lines, and
  // request_text, the option as typed, for the reading line.
  std::string range_text = "all partitions";
  std::string request_text = "all";
  if (args.nr) {
    auto range = fenko::disk_utils::partx::parse_range(*args.nr);
    if (!range) fenko::fail("invalid partition range: {}", *args.nr);
    // Ends 1 and 3 read "partitions 1-3"; equal ends 3 and 3 read "partition 3".
    range_text = range->first == range->last ? fmt::format("partition {}", range->last)
                                             : fmt::format("partitions {}-{}", range->first, range->last);
    request_text = *args.nr;
  }

  // When several actions are given, add wins over delete and delete over update; with none of them
  // the line announces a read.
  if (args.add)
    fenko::out("{}: {} adding {}\n", kCommand, device, range_text);
  else if (args.delete_)
    fenko::out("{}: {} deleting {}\n", kCommand, device, range_text);
  else if (args.update)
    fenko::out("{}: {} updating {}\n", kCommand, device, range_text);
  else
    fenko::out("{}: {} reading partition table (range: {})\n", kCommand, device, request_text);

  if (args.verbose)
    fenko::out("{}: {} is a {}\n", kCommand, device,
               is_block_device(device) ? "block device" : "regular file or unknown");
  return 0;
}
