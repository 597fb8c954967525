// The partition script reader against a model of its line grammar: the
// fields after the first " : " (else the first ":"), comments and empty lines
// skipped, comma-separated pieces "start=", "size=", "type=" and "bootable",
// later pieces winning, no entry without a size. The whole script read from a
// descriptor agrees with the model line by line, holds the first four entries,
// counts them all, and stops with "read error: ..." at a line that is not
// UTF-8. The type byte reads back from its own hexadecimal forms.
#include <fmt/format.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "disk-utils/partition_script.hpp"
#include "fenko/text.hpp"
#include "text_model.hpp"

namespace mbr = fenko::disk_utils::mbr;
namespace model = fenko::fuzz::model;

namespace {

// "+" at most once, then one or more hexadecimal digits worth at most 255.
std::optional<std::uint8_t> model_type(std::string_view text) {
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

std::optional<mbr::ScriptEntry> model_line(std::string_view line) {
  std::string_view fields = line;
  if (const auto sep = line.find(" : "); sep != std::string_view::npos)
    fields = line.substr(sep + 3);
  else if (const auto colon = line.find(':'); colon != std::string_view::npos)
    fields = line.substr(colon + 1);
  fields = model::trim(fields);
  if (fields.empty() || fields[0] == '#') return std::nullopt;
  mbr::ScriptEntry e;
  std::size_t start = 0;
  for (;;) {
    const auto comma = fields.find(',', start);
    const std::string_view piece =
        model::trim(fields.substr(start, comma == std::string_view::npos ? fields.npos : comma - start));
    auto value = [&](std::size_t name) { return model::trim(piece.substr(name)); };
    if (piece.substr(0, 6) == "start=")
      e.start = model::strict_unsigned(value(6), UINT64_MAX).value_or(0);
    else if (piece.substr(0, 5) == "size=")
      e.size = model::strict_unsigned(value(5), UINT64_MAX).value_or(0);
    else if (piece.substr(0, 5) == "type=")
      e.type = model_type(value(5)).value_or(0x83);
    else if (piece == "bootable")
      e.bootable = true;
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  if (e.size == 0) return std::nullopt;
  return e;
}

bool same(const std::optional<mbr::ScriptEntry>& a, const std::optional<mbr::ScriptEntry>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a ||
         (a->start == b->start && a->size == b->size && a->type == b->type && a->bootable == b->bootable);
}

void check_type(std::string_view text) {
  const auto type = mbr::parse_type(text);
  FUZZ_CHECK(type == model_type(text));
  if (!type) return;
  FUZZ_CHECK(mbr::parse_type(fmt::format("{:x}", *type)) == type);
  FUZZ_CHECK(mbr::parse_type(fmt::format("{:02X}", *type)) == type);
  FUZZ_CHECK(mbr::parse_type(fmt::format("+{:x}", *type)) == type);
}

// The script as the program gets it: on a descriptor, read from the start.
int script_fd(std::string_view script) {
  static const int fd = ::memfd_create("script", 0);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(::ftruncate(fd, 0) == 0);
  FUZZ_CHECK(::pwrite(fd, script.data(), script.size(), 0) == static_cast<ssize_t>(script.size()));
  FUZZ_CHECK(::lseek(fd, 0, SEEK_SET) == 0);
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view script(reinterpret_cast<const char*>(bytes), size);
  std::vector<mbr::ScriptEntry> entries;
  std::uint64_t count = 0;
  bool refused = false;
  for (std::string_view line : model::lines(script)) {
    if (!fenko::is_utf8(line)) {
      refused = true;  // the whole script is refused here
      break;
    }
    const auto entry = mbr::parse_script_line(line);
    const auto expected = model_line(line);
    FUZZ_CHECK(same(entry, expected));
    if (expected) {
      if (entries.size() < 4) entries.push_back(*expected);
      ++count;
    }
    check_type(line);
    check_type(model::trim(line));
  }

  const auto read = mbr::read_script(script_fd(script));
  if (refused) {
    FUZZ_CHECK(!read && read.error().text() == "read error: stream did not contain valid UTF-8");
    return 0;
  }
  FUZZ_CHECK(read && read->count == count && read->entries.size() == entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) FUZZ_CHECK(same(read->entries[i], entries[i]));
  return 0;
}
