// cfdisk: a one-shot summary of a disk or image file: size, label type and,
// for an MBR disk, one row per used partition. Nothing is changed.
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "disk-utils/mbr.hpp"
#include "fenko/cli.hpp"
#include "fenko/runtime.hpp"

namespace {

// Reads the head of the device once and derives everything printed from it: the total length gives
// the size line, the label type decides whether partition rows follow, and the first sector
// supplies those rows. A GPT or unknown label gets the column headings but no rows. Nothing is
// prompted for; a terminal on standard input only adds closing lines.
constexpr std::string_view kCommand = "cfdisk";

struct Args {
  bool zero = false;
  std::string color;
  std::optional<std::string> device;
};

// Byte count as text: "512 B" below 1024, else one decimal and K, M, G or T.
std::string fmt_size(std::uint64_t bytes) {
  if (bytes < 1024) return fmt::format("{} B", bytes);
  static constexpr std::string_view kUnits[] = {"K", "M", "G", "T"};
  double x = static_cast<double>(bytes) / 1024;
  std::size_t unit = 0;
  // The bound on unit keeps the index inside kUnits, so larger values stay in T: 1536 bytes give
  // "1.5 K", 2^51 bytes give "2048.0 T".
  while (x >= 1024 && unit + 1 < std::size(kUnits)) {
    x /= 1024;
    ++unit;
  }
  return fmt::format("{:.1f} {}", x, kUnits[unit]);
}

std::string_view type_name(std::uint8_t type) {
  switch (type) {
    case 0x07:
      return "HPFS/NTFS/exFAT";
    case 0x0b:
    case 0x0c:
      return "W95 FAT32";
    case 0x0e:
      return "W95 FAT16";
    case 0x82:
      return "Linux swap";
    case 0x83:
      return "Linux";
    case 0x8e:
      return "Linux LVM";
    case 0xee:
      return "GPT";
    case 0xef:
      return "EFI System";
    case 0xfd:
      return "Linux RAID";
    default:
      return "Unknown";
  }
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Display or manipulate a disk partition table")
      .flag(args.zero, {.id = "zero",
                        .short_name = 'z',
                        .help = "Start with all-zeroed partition table (ignore existing)"})
      .value(args.color, {.id = "color",
                          .short_name = 'L',
                          .help = "Colorize output: auto, always, never",
                          .default_text = "auto"})
      .operand(args.device, {.id = "device", .help = "Device"})
      .parse(argc, argv);

  const std::string device = args.device.value_or("/dev/sda");
  // Standard input is tested, not output, so redirecting only the output still prints the closing
  // lines.
  const bool interactive = ::isatty(0) == 1;

  const auto head =
      fenko::or_fail(fenko::disk_utils::mbr::read_device_head(device), "cannot open {}", device);
  // label_type expects its callers to have turned away anything shorter than a sector, so this
  // check has to come before it.
  if (head.length < fenko::disk_utils::mbr::kSectorSize)
    fenko::fail("{}: too small to be a valid device", device);

  fenko::out("                        Disk: {}\n", device);
  fenko::out("            Size: {}, {} bytes, {} sectors\n", fmt_size(head.length), head.length,
             head.length / 512);
  // With --zero the label is unknown whatever the disk holds, which also skips the rows below; the
  // device must still open and pass the length check.
  const auto label =
      args.zero ? fenko::disk_utils::mbr::LabelType::unknown : fenko::disk_utils::mbr::label_type(head);
  fenko::out("         Label: {}\n", fenko::disk_utils::mbr::label_name(label));
  fenko::out("  Device Model: (unknown)\n");
  fenko::out("\n");
  fenko::out("    Device           Start        End    Sectors   Size Type\n");
  fenko::out("    ------           -----        ---    -------   ---- ----\n");
  if (label == fenko::disk_utils::mbr::LabelType::dos) {
    const auto sector = fenko::disk_utils::mbr::first_sector(head);
    for (int slot = 1; slot <= 4; ++slot) {
      const auto e = fenko::disk_utils::mbr::entry(sector, slot);
      // Skipped slots keep their numbers, so later rows are not renumbered. A used entry has a
      // nonzero size, which keeps the end sector from falling below the start.
      if (!e.used()) continue;
      // Widened to 64 bits before the arithmetic: 8388608 sectors times 512 is 2^32, which would
      // wrap to 0 in 32 bits. The end is inclusive: start 2048 and size 4096 give 6143.
      const std::uint64_t start = e.start;
      const std::uint64_t size = e.size;
      fenko::out("    {}{:<5}  {:>12}  {:>12}  {:>10}  {:>5} {}\n", device, slot, start, start + size - 1,
                 size, fmt_size(size * 512), type_name(e.type));
    }
  }
  if (interactive) {
    fenko::out("\n");
    fenko::out("   [New]  [Delete]  [Type]  [Write]  [Quit]\n");
    fenko::out("\n");
    fenko::out("{}: interactive TUI not available in this build.\n", kCommand);
    fenko::out("{}: use fdisk or sfdisk for partition modifications.\n", kCommand);
  }
  return 0;
}
