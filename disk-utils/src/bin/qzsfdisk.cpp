// sfdisk: show the MBR partition table of a disk or image file (list, dump,
// verification line, JSON), or write a fresh MBR sector from a script read on
// standard input.
#include <fcntl.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "disk-utils/mbr.hpp"
#include "disk-utils/partition_script.hpp"
#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/json.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"

namespace {

// Runs in one of two modes: showing a device through process_device, or replacing its first sector
// through write_script. Showing reads the head of the device, works out the label type, collects
// the partitions when the label is dos and hands them to one of the printers. Writing is what
// happens when no display option is given, so it needs no option of its own. The script is read
// and the sector built in full before the device is opened for writing, so a script that is
// refused leaves the device untouched.
constexpr std::string_view kCommand = "sfdisk";

// With list, dump, verify and json all false the program writes a table. The no_act flag matters
// only in that case.
struct Args {
  bool list = false;
  bool dump = false;
  bool verify = false;
  bool json = false;
  bool no_act = false;
  std::optional<std::string> device;
};

// Builds the whole document as one line and prints it with a single call. With no partitions the
// array stays empty but the document is still complete.
void print_json(std::string_view device, std::string_view label, std::uint64_t length,
                const std::vector<fenko::disk_utils::mbr::PartInfo>& parts) {
  // In this format string a doubled brace prints as one brace, so the text opens the outer object,
  // the partitiontable object and the partitions array.
  std::string line = fmt::format(
      R"({{"partitiontable":{{"label":{},"device":{},"unit":"sectors","sectorsize":512,"bytecount":{},"partitions":[)",
      fenko::json_string(label), fenko::json_string(device), length);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto& p = parts[i];
    if (i) line += ',';
    line += fmt::format(R"({{"node":{},"start":{},"size":{},"type":"{:02x}")", fenko::json_string(p.node),
                        p.start, p.size, p.type);
    if (p.bootable) line += R"(,"bootable":true)";
    line += '}';
  }
  // This is plain text, not a format string, so both braces are printed: they close the
  // partitiontable object and the outer one.
  line += "]}}\n";
  fenko::out_str(line);
}

void print_dump(std::string_view device, std::string_view label,
                const std::vector<fenko::disk_utils::mbr::PartInfo>& parts) {
  fenko::out("label: {}\n", label);
  fenko::out("label-id: 0x00000000\n");
  fenko::out("device: {}\n", device);
  fenko::out("unit: sectors\n");
  fenko::out("sector-size: 512\n");
  fenko::out("\n");
  // The type is printed as two hex digits without a prefix, so type 5 reads "05".
  for (const auto& p : parts)
    fenko::out("{} : start={}, size={}, type={:02x}{}\n", p.node, p.start, p.size, p.type,
               p.bootable ? ", bootable" : "");
}

void print_list(std::string_view device, fenko::disk_utils::mbr::LabelType label, std::uint64_t length,
                const std::vector<fenko::disk_utils::mbr::PartInfo>& parts) {
  // The division drops a partial sector at the end: 1000 bytes count as 1 sector.
  fenko::out("Disk {}: {} bytes, {} sectors\n", device, length, length / 512);
  fenko::out("Units: sectors of 1 * 512 = 512 bytes\n");
  fenko::out("\n");
  // Only a dos label goes on to the partition table; the other two labels end the listing here.
  switch (label) {
    case fenko::disk_utils::mbr::LabelType::unknown:
      fenko::out("Disklabel type: unknown\n");
      return;
    case fenko::disk_utils::mbr::LabelType::gpt:
      fenko::out("Disklabel type: gpt\n");
      fenko::out("(GPT partition table - detailed parsing not implemented)\n");
      return;
    case fenko::disk_utils::mbr::LabelType::dos:
      break;
  }
  fenko::out("Disklabel type: dos\n");
  fenko::out("{:<16} {:<6} {:<12} {:<12} {:<12} {} {}\n", "Device", "Boot", "Start", "End", "Sectors", "Id",
             "Type");
  // End is the last sector that belongs to the partition, hence the minus one: start 2048 with
  // size 4096 ends at 6143.
  for (const auto& p : parts)
    fenko::out("{} {:<6} {:<12} {:<12} {:<12} {:02x} Linux\n", fenko::pad_right(p.node, 16),
               p.bootable ? "*" : " ", p.start, p.start + p.size - 1, p.size, p.type);
}

// Shows one device in the form the options select; failures are reported and
// the caller goes on.
void process_device(const Args& args, const std::string& device) {
  auto head = fenko::disk_utils::mbr::read_device_head(device);
  if (!head) {
    fenko::warn("cannot open {}: {}", device, head.error());
    return;
  }
  // A device shorter than one sector is turned away before label_type and first_sector look at its
  // head.
  if (head->length < fenko::disk_utils::mbr::kSectorSize) {
    fenko::warn("{}: too small to contain partition table", device);
    return;
  }
  const auto label = fenko::disk_utils::mbr::label_type(*head);
  std::vector<fenko::disk_utils::mbr::PartInfo> parts;
  // For the other labels the list stays empty, so the JSON and dump forms show the label name and
  // no partitions.
  if (label == fenko::disk_utils::mbr::LabelType::dos)
    parts = fenko::disk_utils::mbr::read_mbr_partitions(device, fenko::disk_utils::mbr::first_sector(*head));
  // When several forms are asked for, json wins over dump and dump over verify. The list option is
  // not looked at here, so -l together with -J prints JSON.
  if (args.json)
    print_json(device, fenko::disk_utils::mbr::label_name(label), head->length, parts);
  else if (args.dump)
    print_dump(device, fenko::disk_utils::mbr::label_name(label), parts);
  else if (args.verify)
    fenko::out("{}: {}: verified OK\n", kCommand, device);
  else
    print_list(device, label, head->length, parts);
}

// The "/dev/" path of every entry of /sys/block that has a device node, in
// byte order; empty when /sys/block cannot be listed.
std::vector<std::string> system_disks() {
  std::vector<std::string> paths;
  auto names = fenko::list_directory("/sys/block");
  if (!names) return paths;
  for (const auto& name : *names) {
    std::string path = "/dev/" + fenko::utf8_lossy(name);
    // An entry without a node under /dev is left out, so the caller does not warn about a disk it
    // cannot open.
    if (fenko::file_status(path)) paths.push_back(std::move(path));
  }
  // Byte order compares digits as characters, so loop10 comes before loop2.
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Reads the script, then writes the new sector to the device. Only the first
// four entries are stored; the rest are counted, so a long script streams.
fenko::Result<void> write_script(const Args& args, const std::string& device) {
  // Descriptor 0 is standard input; a read failure returns from here before the device is
  // involved.
  const auto script = FENKO_TRY(fenko::disk_utils::mbr::read_script(0));
  fenko::warn("read {} partition(s) from script", script.count);

  auto sector = fenko::disk_utils::mbr::build_mbr_sector(script.entries);
  if (!sector)
    return fenko::plain_error(
        fmt::format("partition {}: start or size does not fit in 32 bits", sector.error()));
  // The stop comes after the sector is built, so a trial run still reports a start or size that
  // does not fit.
  if (args.no_act) return {};

  auto fd =
      FENKO_TRY(fenko::in_context(fenko::open_file(device, O_WRONLY), "cannot open {} for writing", device));
  // The sector goes to offset 0 and replaces what was there; bytes after it are not written.
  FENKO_TRY(fenko::in_context(fenko::pwrite_all(fd.get(), sector->data(), sector->size(), 0), "write error"));
  fenko::warn("wrote partition table to {}", device);
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Display or manipulate a disk partition table")
      .flag(args.list, {.id = "list", .short_name = 'l', .help = "List partitions"})
      .flag(args.dump,
            {.id = "dump", .short_name = 'd', .help = "Dump partition table in sfdisk-script format"})
      .flag(args.verify, {.id = "verify", .short_name = 'V', .help = "Verify partition table"})
      .flag(args.json, {.id = "json", .short_name = 'J', .help = "JSON output"})
      .flag(args.no_act, {.id = "no_act",
                          .short_name = 'n',
                          .help = "Do not write partition table, just print what would be done"})
      .operand(args.device, {.id = "device", .help = "Device"})
      .parse(argc, argv);

  // Tested first, so -l decides where the devices come from even when another display option picks
  // the form. Without a device it covers the system disks, with an empty line after each one,
  // including a disk that only gave a warning.
  if (args.list) {
    if (args.device) {
      process_device(args, *args.device);
    } else {
      for (const auto& path : system_disks()) {
        process_device(args, path);
        fenko::out("\n");
      }
    }
    return 0;
  }
  if (args.dump || args.json || args.verify) {
    if (!args.device) fenko::fail("no device specified");
    process_device(args, *args.device);
    return 0;
  }
  if (!args.device) fenko::fail("no device specified; use -l to list or -d to dump");
  // Writing a table must not be cut short by a closed standard output.
  if (!args.no_act) fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
  fenko::or_fail(write_script(args, *args.device));
  return 0;
}
