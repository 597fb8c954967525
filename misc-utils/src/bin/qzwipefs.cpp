// wipefs: list the filesystem, volume and partition-table signatures found at
// fixed offsets near the start of each device or image file, or erase them.
#include <fcntl.h>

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
#include "misc-utils/signatures.hpp"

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

using fenko::misc_utils::signatures::Signature;

// The first kHeadSize bytes of the device, or all of it when it is shorter.
fenko::Result<std::string> read_head(const std::string& device) {
  auto fd = FENKO_TRY(fenko::open_file(device, O_RDONLY));
  std::string head(fenko::misc_utils::signatures::kHeadSize, '\0');
  head.resize(FENKO_TRY(fenko::read_full(fd.get(), head.data(), head.size())));
  return head;
}

// Overwrites the magic bytes with zeros, and nothing else.
fenko::Result<void> erase_signature(const std::string& device, const Signature& sig) {
  auto fd = FENKO_TRY(fenko::open_file(device, O_WRONLY));
  const std::string zeros(sig.magic.size(), '\0');
  return fenko::pwrite_all(fd.get(), zeros.data(), zeros.size(), sig.offset);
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
      fenko::warn("{}: {}", device, head.error());
      continue;
    }
    const auto found = fenko::misc_utils::signatures::find_signatures(*head);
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
        fenko::warn("{}: cannot erase {}: {}", device, sig->type_name, erased.error());
        continue;
      }
      if (!args.quiet)
        fenko::out("{}: {} signature erased at offset 0x{:x}\n", device, sig->type_name, sig->offset);
    }
  }
  return 0;
}
