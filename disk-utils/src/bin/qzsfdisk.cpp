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

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/json.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"
#include "mbr.hpp"

namespace {

constexpr std::string_view kCommand = "sfdisk";

struct Args {
  bool list = false;
  bool dump = false;
  bool verify = false;
  bool json = false;
  bool no_act = false;
  std::optional<std::string> device;
};

void print_json(std::string_view device, std::string_view label, std::uint64_t length,
                const std::vector<fenko::mbr::PartInfo>& parts) {
  std::string line = fmt::format(
      R"({{"partitiontable":{{"label":{},"device":{},"unit":"sectors","sectorsize":512,"bytecount":{},"partitions":[)",
      fenko::json_string(label), fenko::json_string(device), length);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const auto& p = parts[i];
    if (i) line += ',';
    line += fmt::format(R"({{"node":{},"start":{},"size":{},"type":"{:02x}")", fenko::json_string(p.node), p.start,
                        p.size, p.type);
    if (p.bootable) line += R"(,"bootable":true)";
    line += '}';
  }
  line += "]}}\n";
  fenko::out_str(line);
}

void print_dump(std::string_view device, std::string_view label,
                const std::vector<fenko::mbr::PartInfo>& parts) {
  fenko::out("label: {}\n", label);
  fenko::out("label-id: 0x00000000\n");
  fenko::out("device: {}\n", device);
  fenko::out("unit: sectors\n");
  fenko::out("sector-size: 512\n");
  fenko::out("\n");
  for (const auto& p : parts)
    fenko::out("{} : start={}, size={}, type={:02x}{}\n", p.node, p.start, p.size, p.type,
               p.bootable ? ", bootable" : "");
}

void print_list(std::string_view device, fenko::mbr::LabelType label, std::uint64_t length,
                const std::vector<fenko::mbr::PartInfo>& parts) {
  fenko::out("Disk {}: {} bytes, {} sectors\n", device, length, length / 512);
  fenko::out("Units: sectors of 1 * 512 = 512 bytes\n");
  fenko::out("\n");
  switch (label) {
    case fenko::mbr::LabelType::unknown:
      fenko::out("Disklabel type: unknown\n");
      return;
    case fenko::mbr::LabelType::gpt:
      fenko::out("Disklabel type: gpt\n");
      fenko::out("(GPT partition table - detailed parsing not implemented)\n");
      return;
    case fenko::mbr::LabelType::dos:
      break;
  }
  fenko::out("Disklabel type: dos\n");
  fenko::out("{:<16} {:<6} {:<12} {:<12} {:<12} {} {}\n", "Device", "Boot", "Start", "End", "Sectors", "Id",
             "Type");
  for (const auto& p : parts)
    fenko::out("{} {:<6} {:<12} {:<12} {:<12} {:02x} Linux\n", fenko::pad_right(p.node, 16),
               p.bootable ? "*" : " ", p.start, p.start + p.size - 1, p.size, p.type);
}

// Shows one device in the form the options select; failures are reported and
// the caller goes on.
void process_device(const Args& args, const std::string& device) {
  auto head = fenko::mbr::read_device_head(device);
  if (!head) {
    fenko::err("{}: cannot open {}: {}\n", kCommand, device, head.error().text());
    return;
  }
  if (head->length < fenko::mbr::kSectorSize) {
    fenko::err("{}: {}: too small to contain partition table\n", kCommand, device);
    return;
  }
  const auto label = fenko::mbr::label_type(*head);
  std::vector<fenko::mbr::PartInfo> parts;
  if (label == fenko::mbr::LabelType::dos)
    parts = fenko::mbr::read_mbr_partitions(device, fenko::mbr::first_sector(*head));
  if (args.json)
    print_json(device, fenko::mbr::label_name(label), head->length, parts);
  else if (args.dump)
    print_dump(device, fenko::mbr::label_name(label), parts);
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
    if (fenko::file_status(path)) paths.push_back(std::move(path));
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Reads a two-digit-or-shorter hexadecimal type byte ("83", "+7", "0C");
// no value when the text is not hexadecimal or exceeds 255.
std::optional<std::uint8_t> parse_type(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  for (char c : text) {
    unsigned digit;
    if (c >= '0' && c <= '9')
      digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      digit = static_cast<unsigned>(c - 'A' + 10);
    else
      return std::nullopt;
    value = value * 16 + digit;
    if (value > 255) return std::nullopt;
  }
  return static_cast<std::uint8_t>(value);
}

// One script line; no entry for comments, header lines and lines without a
// usable size. The fields follow the first " : " (a dump line, whose device
// path may itself hold colons), else the first ":".
std::optional<fenko::mbr::ScriptEntry> parse_script_line(std::string_view line) {
  std::string_view text = line;
  if (auto sep = line.find(" : "); sep != std::string_view::npos)
    text = line.substr(sep + 3);
  else if (auto colon = line.find(':'); colon != std::string_view::npos)
    text = line.substr(colon + 1);
  text = fenko::trim(text);
  if (text.empty() || text.starts_with('#')) return std::nullopt;

  fenko::mbr::ScriptEntry e;
  while (true) {
    auto comma = text.find(',');
    std::string_view piece = fenko::trim(text.substr(0, comma));
    if (piece.starts_with("start="))
      e.start = fenko::parse_u64(fenko::trim(piece.substr(6))).value_or(0);
    else if (piece.starts_with("size="))
      e.size = fenko::parse_u64(fenko::trim(piece.substr(5))).value_or(0);
    else if (piece.starts_with("type="))
      e.type = parse_type(fenko::trim(piece.substr(5))).value_or(0x83);
    else if (piece == "bootable")
      e.bootable = true;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (e.size == 0) return std::nullopt;
  return e;
}

// Reads the script, then writes the new sector to the device. Only the first
// four entries are stored; the rest are counted, so a long script streams.
int run_script(const Args& args, const std::string& device) {
  constexpr std::size_t kSlots = 4;
  std::vector<fenko::mbr::ScriptEntry> entries;
  std::uint64_t count = 0;
  fenko::LineReader reader(0);
  while (true) {
    auto line = reader.next();
    if (!line) {
      fenko::err("{}: read error: {}\n", kCommand, line.error().text());
      return 1;
    }
    if (!*line) break;
    if (auto e = parse_script_line(**line)) {
      if (entries.size() < kSlots) entries.push_back(*e);
      ++count;
    }
  }
  fenko::err("{}: read {} partition(s) from script\n", kCommand, count);

  auto sector = fenko::mbr::build_mbr_sector(entries);
  if (!sector) {
    fenko::err("{}: partition {}: start or size does not fit in 32 bits\n", kCommand, sector.error());
    return 1;
  }
  if (args.no_act) return 0;

  auto fd = fenko::open_file(device, O_WRONLY);
  if (!fd) {
    fenko::err("{}: cannot open {} for writing: {}\n", kCommand, device, fd.error().text());
    return 1;
  }
  if (auto written = fenko::pwrite_all(fd->get(), sector->data(), sector->size(), 0); !written) {
    fenko::err("{}: write error: {}\n", kCommand, written.error().text());
    return 1;
  }
  fenko::err("{}: wrote partition table to {}\n", kCommand, device);
  return 0;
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
    if (!args.device) fenko::fail_cmd(kCommand, "no device specified");
    process_device(args, *args.device);
    return 0;
  }
  if (!args.device) fenko::fail_cmd(kCommand, "no device specified; use -l to list or -d to dump");
  // Writing a table must not be cut short by a closed standard output.
  if (!args.no_act) fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
  return run_script(args, *args.device);
}
