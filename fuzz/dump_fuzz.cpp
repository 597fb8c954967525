// hexdump's collector and dump lines on any input, skip and length: the
// input handed to the collector in pieces of a size the input picks, the
// dump written as the program writes it, and the whole compared with a model
// of both formats written from the rule, byte by byte.
#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "check.hpp"
#include "text-utils/dump.hpp"

namespace {

// The dump as the rule reads: the bytes from `skip` on, at most `length` of
// them; nothing at all when no byte is left after the skip; lines of 16 bytes
// at offsets 16 × k, then the line with the dump size.
std::string model_dump(std::string_view input, std::uint64_t skip, std::optional<std::uint64_t> length,
                       bool canonical) {
  if (input.size() <= skip) return "";
  std::string dumped;
  for (std::size_t i = 0; i < input.size(); ++i)
    if (i >= skip && (!length || i - skip < *length)) dumped.push_back(input[i]);
  std::string out;
  for (std::size_t k = 0; k * 16 < dumped.size(); ++k) {
    const std::string_view line = std::string_view(dumped).substr(k * 16, 16);
    auto b = [&line](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(line[i])); };
    if (!canonical) {
      out += fmt::format("{:07x} ", k * 16);
      for (std::size_t i = 0; i + 1 < line.size(); i += 2)
        out += fmt::format(" {:02x}{:02x}", b(i + 1), b(i));
      if (line.size() % 2 == 1) out += fmt::format(" {:04x}", b(line.size() - 1));
      out += "\n";
    } else {
      out += fmt::format("{:08x}  ", k * 16);
      for (std::size_t i = 0; i < 16; ++i) {
        out += i < line.size() ? fmt::format("{:02x} ", b(i)) : "   ";
        if (i == 7) out += " ";
      }
      out += " |";
      for (std::size_t i = 0; i < line.size(); ++i) out += b(i) >= 0x20 && b(i) <= 0x7E ? line[i] : '.';
      out += "|\n";
    }
  }
  out += canonical ? fmt::format("{:08x}\n", dumped.size()) : fmt::format("{:07x}\n", dumped.size());
  return out;
}

// A number from two bytes of the input; with `huge`, as far below 2^64.
std::uint64_t number(const std::uint8_t* at, bool huge) {
  const std::uint64_t n = at[0] | (std::uint64_t{at[1]} << 8);
  return huge ? UINT64_MAX - n : n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A flags byte (canonical, a length given, a huge skip, a huge length), the
  // skip and the length in two bytes each, the piece size, then the input.
  if (size < 6) return 0;
  const bool canonical = (data[0] & 1) != 0;
  const std::uint64_t skip = number(data + 1, (data[0] & 4) != 0);
  const std::optional<std::uint64_t> length =
      (data[0] & 2) != 0 ? std::optional<std::uint64_t>(number(data + 3, (data[0] & 8) != 0)) : std::nullopt;
  const std::size_t piece = std::max<std::size_t>(data[5], 1);
  const std::string_view input(reinterpret_cast<const char*>(data) + 6, size - 6);

  fenko::text_utils::DumpCollector collector(skip, length);
  for (std::size_t at = 0; at < input.size(); at += piece) {
    const std::size_t wanted = collector.wanted();
    FUZZ_CHECK(wanted >= 1 && wanted <= 65536);
    collector.add(input.data() + at, std::min(piece, input.size() - at));
  }
  // Complete once the input reaches the end of the dump and holds a byte
  // after the skip.
  const bool reaches_end = !length || (skip <= UINT64_MAX - *length ? input.size() >= skip + *length : false);
  FUZZ_CHECK(collector.complete() == (length.has_value() && reaches_end && input.size() > skip));
  FUZZ_CHECK(collector.anything_after_skip() == (input.size() > skip));

  // The program's writing loop.
  std::string written;
  if (collector.anything_after_skip()) {
    const std::string& dump = collector.kept();
    for (std::size_t at = 0; at < dump.size(); at += 16)
      fenko::text_utils::append_dump_line(written, std::string_view(dump).substr(at, 16), at, canonical);
    written += fenko::text_utils::dump_end_line(dump.size(), canonical);
  }
  FUZZ_CHECK(written == model_dump(input, skip, length, canonical));
  return 0;
}
