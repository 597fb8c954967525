// The small readers of the disk programs, each against a model written from
// its rule; the first byte chooses the reader, the rest is its input:
//   0 eject's default drive from the CD-ROM information table
//   1 fstrim's mount points from a mount table
//   2 zramctl's size argument
//   3 zramctl's disk size text (a second byte: whether the attribute exists)
//   4 zramctl's algorithm text (the same)
//   5 losetup's loop devices among directory entries (split at "/")
//   6 losetup's backing file (the same as 3)
//   7 partx's partition range
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "disk-utils/cdrom_info.hpp"
#include "disk-utils/loop_devices.hpp"
#include "disk-utils/partition_range.hpp"
#include "disk-utils/trim_mount_points.hpp"
#include "disk-utils/zram.hpp"
#include "fenko/text.hpp"
#include "text_model.hpp"

namespace model = fenko::fuzz::model;
namespace zram = fenko::disk_utils::zram;

namespace {

std::string model_drive(std::string_view table) {
  for (std::string_view line : model::lines(table)) {
    if (line.substr(0, 11) != "drive name:") continue;
    std::string_view drives = line.substr(11);
    drives = drives.substr(0, drives.find(':'));
    const auto words = model::words(drives);
    return words.empty() ? "/dev/cdrom" : "/dev/" + std::string(words[0]);
  }
  return "/dev/cdrom";
}

void check_drive(std::string_view table) {
  const std::string path = fenko::disk_utils::cdrom::first_drive_path(table);
  if (fenko::is_utf8(table)) FUZZ_CHECK(path == model_drive(table));
}

void check_mount_points(std::string_view table) {
  std::vector<std::string> expected;
  if (fenko::is_utf8(table)) {
    for (std::string_view line : model::lines(table)) {
      const auto fields = model::words(line);
      if (fields.size() >= 2) expected.emplace_back(fields[1]);
    }
  }
  FUZZ_CHECK(fenko::disk_utils::trim::parse_mount_points(table) == expected);
}

// White space trimmed, an optional unit letter K, M, G or T in any case, a
// strict number; the product within 64 bits. Text that is not UTF-8 is no
// size (no such text trims to digits).
std::optional<std::uint64_t> model_size(std::string_view text) {
  if (!fenko::is_utf8(text)) return std::nullopt;
  std::string_view number = model::trim(text);
  unsigned shift = 0;
  if (!number.empty() &&
      ((number.back() >= 'a' && number.back() <= 'z') || (number.back() >= 'A' && number.back() <= 'Z'))) {
    switch (number.back()) {
      case 'k':
      case 'K':
        shift = 10;
        break;
      case 'm':
      case 'M':
        shift = 20;
        break;
      case 'g':
      case 'G':
        shift = 30;
        break;
      case 't':
      case 'T':
        shift = 40;
        break;
      default:
        return std::nullopt;
    }
    number.remove_suffix(1);
  }
  const auto value = model::strict_unsigned(number, UINT64_MAX);
  if (!value || *value > (UINT64_MAX >> shift)) return std::nullopt;
  return *value << shift;
}

// The largest of G, M and K the count reaches, else bytes, rounded down.
std::string model_disksize(const std::optional<std::string>& attribute) {
  if (!attribute) return "0";
  const auto bytes = model::strict_unsigned(*attribute, UINT64_MAX);
  if (!bytes) return "0";
  const std::pair<std::uint64_t, const char*> units[] = {
      {1ULL << 30, "G"}, {1ULL << 20, "M"}, {1ULL << 10, "K"}};
  for (const auto& [unit, name] : units)
    if (*bytes / unit > 0) return std::to_string(*bytes / unit) + name;
  return std::to_string(*bytes) + "B";
}

std::string model_algorithm(const std::optional<std::string>& attribute) {
  if (!attribute) return "lzo";
  for (std::string_view word : model::words(*attribute)) {
    if (word.front() != '[' || word.back() != ']') continue;
    while (!word.empty() && (word.front() == '[' || word.front() == ']')) word.remove_prefix(1);
    while (!word.empty() && (word.back() == '[' || word.back() == ']')) word.remove_suffix(1);
    return std::string(word);
  }
  return *attribute;
}

// An attribute as read: missing unless the first byte is odd. Attributes are
// UTF-8 text when they exist.
std::optional<std::optional<std::string>> attribute_of(std::string_view input) {
  if (input.empty()) return std::nullopt;
  if ((input[0] & 1) == 0) return std::optional<std::string>();
  input.remove_prefix(1);
  if (!fenko::is_utf8(input)) return std::nullopt;
  return std::optional<std::string>(std::string(input));
}

void check_loop_devices(std::string_view input) {
  std::vector<std::string> entries;
  std::size_t start = 0;
  for (std::size_t slash; (slash = input.find('/', start)) != std::string_view::npos; start = slash + 1)
    entries.emplace_back(input.substr(start, slash - start));
  entries.emplace_back(input.substr(start));
  std::vector<std::string> expected;
  for (const std::string& entry : entries)
    if (entry.starts_with("loop") && model::strict_unsigned(std::string_view(entry).substr(4), UINT32_MAX))
      expected.push_back("/dev/" + entry);
  std::sort(expected.begin(), expected.end());
  FUZZ_CHECK(fenko::disk_utils::loop::loop_device_paths(entries) == expected);
}

void check_range(std::string_view text) {
  std::optional<fenko::disk_utils::partx::Range> expected;
  const auto colon = text.find(':');
  const auto first = model::strict_unsigned(text.substr(0, colon), UINT32_MAX);
  const auto last =
      colon == std::string_view::npos ? first : model::strict_unsigned(text.substr(colon + 1), UINT32_MAX);
  if (first && last)
    expected = fenko::disk_utils::partx::Range{static_cast<std::uint32_t>(*first),
                                               static_cast<std::uint32_t>(*last)};
  FUZZ_CHECK(fenko::disk_utils::partx::parse_range(text) == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(bytes) + 1, size - 1);
  switch (bytes[0] % 8) {
    case 0:
      check_drive(input);
      break;
    case 1:
      check_mount_points(input);
      break;
    case 2:
      FUZZ_CHECK(zram::parse_size(input) == model_size(input));
      break;
    case 3:
      if (const auto attribute = attribute_of(input))
        FUZZ_CHECK(zram::disksize_text(*attribute) == model_disksize(*attribute));
      break;
    case 4:
      if (const auto attribute = attribute_of(input))
        FUZZ_CHECK(zram::algorithm_text(*attribute) == model_algorithm(*attribute));
      break;
    case 5:
      check_loop_devices(input);
      break;
    case 6:
      if (const auto attribute = attribute_of(input)) {
        const auto file = fenko::disk_utils::loop::backing_file(*attribute);
        FUZZ_CHECK(file == (*attribute && !(*attribute)->empty() ? *attribute : std::nullopt));
      }
      break;
    case 7:
      check_range(input);
      break;
  }
  return 0;
}
