// isosize: the length of the ISO-9660 filesystem in each image or device,
// read from its primary volume descriptor.
#include <fcntl.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"

namespace {

constexpr std::string_view kCommand = "isosize";

struct Args {
  bool human = false;
  std::uint64_t divisor = 1;
  std::vector<std::string> files;
};

// The primary volume descriptor: 2048 bytes at byte 32768 (logical sector 16).
// Type 1 and "CD001" at 0..5; the volume space size (blocks) little-endian at
// 80 and the logical block size little-endian at 128. Only those halves of the
// both-byte-order fields are read.
constexpr std::uint64_t kDescriptorOffset = 32768;
constexpr std::size_t kDescriptorSize = 2048;

struct VolumeSize {
  std::uint32_t count = 0;       // logical blocks
  std::uint16_t block_size = 0;  // bytes per logical block
};

std::optional<VolumeSize> read_volume_size(const std::string& path) {
  // Non-blocking, so that a FIFO without a writer is not waited for: it
  // cannot be positioned, and the read below refuses it.
  auto fd = fenko::open_file(path, O_RDONLY | O_NONBLOCK);
  if (!fd) return std::nullopt;
  std::array<std::uint8_t, kDescriptorSize> d{};
  auto got = fenko::pread_full(fd->get(), d.data(), d.size(), kDescriptorOffset);
  if (!got || *got != d.size()) return std::nullopt;
  if (d[0] != 1 || std::string_view(reinterpret_cast<const char*>(d.data()) + 1, 5) != "CD001")
    return std::nullopt;
  VolumeSize v;
  v.count = static_cast<std::uint32_t>(d[80]) | static_cast<std::uint32_t>(d[81]) << 8 |
            static_cast<std::uint32_t>(d[82]) << 16 | static_cast<std::uint32_t>(d[83]) << 24;
  v.block_size = static_cast<std::uint16_t>(d[128] | d[129] << 8);
  return v;
}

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

  if (args.files.empty()) fenko::fail_cmd(kCommand, "no ISO file specified");

  bool failed = false;
  for (const auto& file : args.files) {
    auto size = read_volume_size(file);
    if (!size) {
      fenko::err("{}: {}: unable to read ISO 9660 volume descriptor\n", kCommand, file);
      failed = true;
      continue;
    }
    const std::uint64_t total = std::uint64_t{size->count} * size->block_size;
    if (args.human) {
      const std::uint64_t count = args.divisor == 0 ? size->count : size->count / args.divisor;
      fenko::out("sector count: {}, sector size: {}, total: {} bytes\n", count, size->block_size, total);
    } else {
      fenko::out("{}\n", total);
    }
  }
  return failed ? 1 : 0;
}
