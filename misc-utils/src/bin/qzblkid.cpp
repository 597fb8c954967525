// blkid: which filesystem, swap area or container a device or image holds,
// told by fixed signatures in its first bytes, with its UUID and label where
// the format carries them.
#include <fcntl.h>

#include <optional>
#include <string>
#include <string_view>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"
#include "misc-utils/filesystem_probe.hpp"

namespace {

constexpr std::string_view kCommand = "blkid";

struct Args {
  std::optional<std::string> device;
};

// One line for a recognised device, nothing otherwise; a failed open or read
// is reported and the caller goes on.
void probe_device(const std::string& path) {
  auto head = [&]() -> fenko::Result<std::vector<std::uint8_t>> {
    auto fd = FENKO_TRY(fenko::open_file(path, O_RDONLY));
    return fenko::misc_utils::blkid::read_head(fd.get());
  }();
  if (!head) {
    fenko::warn("{}: {}", path, head.error());
    return;
  }
  const auto attributes = fenko::misc_utils::blkid::probe_head(*head);
  if (attributes.empty()) return;
  fenko::out_str(fenko::misc_utils::blkid::result_line(path, attributes));
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Locate/print block device attributes")
      .operand(args.device, {.id = "device", .help = "Device to probe"})
      .parse(argc, argv);

  if (args.device) {
    probe_device(*args.device);
    return 0;
  }
  // Whole disks only, in the order the directory gives them.
  auto disks = fenko::list_directory("/sys/block");
  if (!disks) return 0;
  for (const std::string& name : *disks) {
    const std::string path = "/dev/" + fenko::utf8_lossy(name);
    if (!fenko::file_status(path)) continue;
    probe_device(path);
  }
  return 0;
}
