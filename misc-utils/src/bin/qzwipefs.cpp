// wipefs: list the filesystem, volume and partition-table signatures found at
// fixed offsets near the start of each device or image file, or erase them.
#include <fcntl.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/error.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"

namespace {
constexpr std::string_view kCommand = "wipefs";

struct Args {
  bool all = false;
  bool no_act = false;
  bool force = false;   // accepted; there is no mount check
  bool backup = false;  // accepted; no backup file is written
  bool quiet = false;
  std::vector<std::string> devices;
};

struct Signature {
  std::string_view magic;
  std::string_view type_name;
  std::uint64_t offset;
};

// Matches are listed, reported and erased in this order. A FAT boot sector
// keeps its file-system type text at byte 54 (FAT12/16) or at byte 82 (FAT32);
// each of the two places is a match of its own.
constexpr std::array<Signature, 12> kSignatures = {{
    {"\x53\xEF", "ext2/ext3/ext4", 1080},
    {"XFSB", "xfs", 0},
    {"_BHRfS_M", "btrfs", 65600},
    {"FAT", "vfat", 54},
    {"FAT", "vfat", 82},
    {"NTFS", "ntfs", 3},
    {"SWAPSPACE2", "swap", 4086},
    {"LVM2 001", "LVM2_member", 536},
    {"LUKS\xBA\xBE", "crypto_LUKS", 0},
    {"\x01"
     "CD001",
     "iso9660", 32768},
    {"EFI PART", "gpt", 512},
    {"hsqs", "squashfs", 0},
}};

// One byte more than the farthest signature needs (65600 + 8).
constexpr std::size_t kHeadSize = 65609;

// The first kHeadSize bytes of the device, or all of it when it is shorter.
fenko::Result<std::string> read_head(const std::string& device) {
  auto fd = fenko::open_file(device, O_RDONLY);
  if (!fd) return std::unexpected(fd.error());
  std::string head(kHeadSize, '\0');
  auto got = fenko::read_full(fd->get(), head.data(), head.size());
  if (!got) return std::unexpected(got.error());
  head.resize(*got);
  return head;
}

// The rows whose magic lies wholly inside the head and matches it.
std::vector<const Signature*> find_signatures(std::string_view head) {
  std::vector<const Signature*> found;
  for (const Signature& sig : kSignatures) {
    if (sig.offset + sig.magic.size() > head.size()) continue;
    if (head.substr(sig.offset, sig.magic.size()) == sig.magic) found.push_back(&sig);
  }
  return found;
}

// Overwrites the magic bytes with zeros, and nothing else.
fenko::Result<void> erase_signature(const std::string& device, const Signature& sig) {
  auto fd = fenko::open_file(device, O_WRONLY);
  if (!fd) return std::unexpected(fd.error());
  const std::string zeros(sig.magic.size(), '\0');
  return fenko::pwrite_all(fd->get(), zeros.data(), zeros.size(), sig.offset);
}

void list_signatures(const std::string& device, const std::vector<const Signature*>& found) {
  fenko::out("{:<20} {:<10} {:<20} {}\n", "DEVICE", "OFFSET", "TYPE", "UUID");
  for (const Signature* sig : found)
    fenko::out("{} 0x{:08x} {:<20} -\n", fenko::pad_right(device, 20), sig->offset, sig->type_name);
}
}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Wipe a signature from a device")
      .flag(args.all, {.id = "all", .short_name = 'a', .help = "Erase all signatures"})
      .flag(args.no_act, {.id = "no_act", .short_name = 'n', .help = "Don't erase, just list"})
      .flag(args.force,
            {.id = "force", .short_name = 'f', .help = "Force erasure (even if device is mounted)"})
      .flag(args.backup, {.id = "backup", .short_name = 'b', .help = "Output in backup-file format"})
      .flag(args.quiet, {.id = "quiet", .short_name = 'q', .help = "Quiet mode"})
      .operands(args.devices, {.id = "devices", .help = "Device(s)", .required = true})
      .parse(argc, argv);
  // Erasing must not be cut short by a closed standard output.
  if (args.all && !args.no_act) fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);

  for (const std::string& device : args.devices) {
    auto head = read_head(device);
    if (!head) {
      fenko::err("{}: {}: {}\n", kCommand, device, head.error().text());
      continue;
    }
    const auto found = find_signatures(*head);
    if (found.empty()) {
      if (!args.quiet) fenko::out("{}: no signature found\n", device);
      continue;
    }
    if (!args.all) {
      list_signatures(device, found);
      continue;
    }
    for (const Signature* sig : found) {
      if (args.no_act) {
        fenko::out("{}: would erase {} signature at 0x{:x} on {}\n", kCommand, sig->type_name, sig->offset,
                   device);
        continue;
      }
      if (auto erased = erase_signature(device, *sig); !erased) {
        fenko::err("{}: {}: cannot erase {}: {}\n", kCommand, device, sig->type_name, erased.error().text());
        continue;
      }
      if (!args.quiet)
        fenko::out("{}: {} signature erased at offset 0x{:x}\n", device, sig->type_name, sig->offset);
    }
  }
  return 0;
}
