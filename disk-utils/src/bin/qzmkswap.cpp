// mkswap: writes a version-1 swap area header onto a block device or file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>

#include "common/format_size.hpp"
#include "disk-utils/swap_header.hpp"
#include "fenko/bytes.hpp"
#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "fenko/uuid.hpp"

namespace {
constexpr std::string_view kCommand = "mkswap";
constexpr std::uint64_t kSectorSize = 512;
constexpr std::uint64_t kKiB = 1024;

struct Args {
  std::optional<std::string> label;
  std::optional<std::string> uuid;
  bool force = false;
  std::string device;
  std::optional<std::uint64_t> size;
};

// The size the device itself gives: a regular file's length, or the device
// sector count in bytes (0 when there is none). No value when the byte count
// overflows.
std::optional<std::uint64_t> size_from_device(const std::string& device, const struct stat& st) {
  if (S_ISREG(st.st_mode)) return static_cast<std::uint64_t>(st.st_size);
  auto sectors = fenko::device_sector_count(device);
  if (!sectors) return 0;
  return fenko::checked_mul(*sectors, kSectorSize);
}
}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Set up a Linux swap area")
      .value(args.label, {.id = "label", .short_name = 'L', .help = "Label"})
      .value(args.uuid, {.id = "uuid", .short_name = 'U', .help = "UUID"})
      .flag(args.force, {.id = "force", .short_name = 'f', .help = "Force"})
      .operand(args.device, {.id = "device", .help = "Device", .required = true})
      .operand(args.size, {.id = "size", .help = "Size in KiB"})
      .parse(argc, argv);
  // It changes something: a closed standard output must not cut that short.
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);

  // The UUID shown is the UUID written: a text that does not parse is refused
  // before anything else happens.
  fenko::Uuid uuid;
  std::string uuid_text;
  if (args.uuid) {
    auto parsed = fenko::parse_uuid(*args.uuid);
    if (!parsed) fenko::fail("{}: invalid UUID", *args.uuid);
    uuid = *parsed;
    uuid_text = *args.uuid;
  } else {
    uuid = fenko::or_fail(fenko::new_uuid_v4(), "cannot generate a UUID");
    uuid_text = uuid.text();
  }
  const std::string label = args.label.value_or("");
  const auto page_size = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));

  const auto st = fenko::or_fail(fenko::file_status(args.device), "{}", args.device);
  // The device is asked for its size even when SIZE replaces it.
  std::optional<std::uint64_t> size = size_from_device(args.device, st);
  if (args.size) size = fenko::checked_mul(*args.size, kKiB);
  if (!size) fenko::fail("{}: size too large", args.device);

  fenko::out("Setting up swapspace version 1, size = {} ({} bytes)\n", fenko::format_size(*size), *size);
  fenko::out("LABEL={}, UUID={}\n", label, uuid_text);

  auto fd = fenko::or_fail(fenko::open_file(args.device, O_WRONLY), "{}", args.device);
  const fenko::disk_utils::swap::NewHeader header{
      .last_page = fenko::disk_utils::swap::last_page(*size, page_size),
      .uuid = uuid,
      .label = fenko::disk_utils::swap::label_field(label),
  };
  fenko::or_fail(fenko::disk_utils::swap::write_header(fd.get(), page_size, header), "{}", args.device);
  return 0;
}
