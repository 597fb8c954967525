// The partition script reader fed whole scripts line by line, and the type
// byte parser: an entry always has a size, and a type that parses reads back
// from its own hexadecimal form.
#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "disk-utils/partition_script.hpp"
#include "fenko/text.hpp"

namespace mbr = fenko::disk_utils::mbr;

namespace {

void check_type(std::string_view text) {
  const auto type = mbr::parse_type(text);
  if (!type) return;
  FUZZ_CHECK(mbr::parse_type(fmt::format("{:x}", *type)) == type);
  FUZZ_CHECK(mbr::parse_type(fmt::format("{:02X}", *type)) == type);
  FUZZ_CHECK(mbr::parse_type(fmt::format("+{:x}", *type)) == type);
  std::string_view digits = text;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  FUZZ_CHECK(!digits.empty() && digits.find_first_not_of("0123456789abcdefABCDEF") == std::string_view::npos);
}

void check_line(std::string_view line) {
  const auto entry = mbr::parse_script_line(line);
  if (!entry) return;
  FUZZ_CHECK(entry->size != 0);
  // The same fields after a device name, as a dump writes them, give the same entry.
  std::string_view fields = line;
  if (auto sep = line.find(" : "); sep != std::string_view::npos)
    fields = line.substr(sep + 3);
  else if (auto colon = line.find(':'); colon != std::string_view::npos)
    fields = line.substr(colon + 1);
  const auto dumped = mbr::parse_script_line(fmt::format("/dev/fuzz1 : {}", fields));
  FUZZ_CHECK(dumped && dumped->start == entry->start && dumped->size == entry->size &&
             dumped->type == entry->type && dumped->bootable == entry->bootable);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view script(reinterpret_cast<const char*>(bytes), size);
  for (std::string_view line : fenko::lines_of(script)) {
    if (!fenko::is_utf8(line)) continue;  // the program refuses such a line before this reader
    check_line(line);
    check_type(fenko::trim(line));
  }
  return 0;
}
