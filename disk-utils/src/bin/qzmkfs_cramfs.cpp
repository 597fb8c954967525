// mkfs.cramfs: writes the 76-byte superblock of an empty cramfs filesystem,
// whose root inode is an empty directory. The directory operand is only
// checked and its entries counted for the verbose report.
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "disk-utils/fs_image.hpp"
#include "fenko/bytes.hpp"
#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"

namespace {

constexpr std::string_view kCommand = "mkfs.cramfs";

constexpr std::size_t kSuperblockSize = 76;
constexpr std::uint32_t kMagic = 0x28CD3D45;
constexpr std::string_view kSignature = "Compressed ROMFS";
constexpr std::uint32_t kRootMode = 040555;  // directory, 0555

struct Args {
  std::optional<std::string> name;
  bool verbose = false;
  std::string directory;
  std::string output;
};

using Superblock = std::array<std::uint8_t, kSuperblockSize>;

// The entries of the directory, "." and ".." left out, subdirectories not
// entered; 0 when it cannot be listed.
std::uint64_t count_entries(const std::string& directory) {
  auto entries = fenko::list_directory(directory);
  return entries ? entries->size() : 0;
}

Superblock build_superblock(std::string_view name) {
  using fenko::store_le16;
  using fenko::store_le32;
  Superblock sb{};
  const std::span<std::uint8_t> bytes(sb);
  store_le32(bytes.subspan(0), kMagic);
  store_le32(bytes.subspan(4), kSuperblockSize);  // the image is the superblock alone
  std::copy(kSignature.begin(), kSignature.end(), sb.begin() + 16);
  store_le32(bytes.subspan(44), 1);  // file count: the root directory
  std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 16), sb.begin() + 48);
  store_le16(bytes.subspan(64), kRootMode);
  return sb;
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Make compressed ROM file system")
      .value(args.name, {.id = "name", .short_name = 'n', .help = "Name of the filesystem (up to 16 chars)"})
      .flag(args.verbose, {.id = "verbose", .short_name = 'v', .help = "Verbose output"})
      .operand(args.directory, {.id = "directory", .help = "Directory to pack into cramfs", .required = true})
      .operand(args.output, {.id = "output", .help = "Output image file", .required = true})
      .parse(argc, argv);
  // It changes something: a closed standard output must not cut that short.
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);

  const std::string name = args.name.value_or("");
  const std::string& directory = args.directory;
  const std::string& output = args.output;

  if (args.verbose) {
    fenko::out("{}: creating cramfs from {} to {}\n", kCommand, directory, output);
    if (!name.empty()) fenko::out("{}: volume name: {}\n", kCommand, name);
  }

  const auto st = fenko::or_fail(fenko::file_status(directory));
  if (!S_ISDIR(st.st_mode)) fenko::fail("{} is not a directory", directory);

  const std::uint64_t count = count_entries(directory);
  if (args.verbose) fenko::warn("packing {} ({}  entries) into {}", directory, count, output);

  const Superblock sb = build_superblock(name);
  if (args.verbose) {
    fenko::warn("total size {} bytes", sb.size());
    fenko::warn("root inode mode=0o{:o}", kRootMode);
  }

  auto fd = fenko::or_fail(fenko::open_file(output, O_WRONLY | O_CREAT | O_TRUNC));
  fenko::or_fail(fenko::write_all(fd.get(), sb.data(), sb.size()));

  if (args.verbose) fenko::warn("wrote {} bytes to {}", sb.size(), output);
  fenko::out("{}: {} successfully created from {}\n", kCommand, output, directory);
  return 0;
}
