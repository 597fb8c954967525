#include "text-utils/dump.hpp"

#include <fmt/format.h>

namespace fenko::text {

std::string dump_line(std::string_view bytes, std::uint64_t offset, bool canonical) {
  std::string line;
  auto out = std::back_inserter(line);
  auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])); };
  if (!canonical) {
    fmt::format_to(out, "{:07x} ", offset);
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) fmt::format_to(out, " {:02x}{:02x}", byte(i + 1), byte(i));
    if (i < bytes.size()) fmt::format_to(out, " {:04x}", byte(i));
    line.push_back('\n');
    return line;
  }
  fmt::format_to(out, "{:08x}  ", offset);
  for (std::size_t i = 0; i < 16; ++i) {
    if (i < bytes.size())
      fmt::format_to(out, "{:02x} ", byte(i));
    else
      line.append("   ");
    if (i == 7) line.push_back(' ');
  }
  line.append(" |");
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned b = byte(i);
    line.push_back(b >= 0x20 && b <= 0x7E ? static_cast<char>(b) : '.');
  }
  line.append("|\n");
  return line;
}

std::string dump_end_line(std::uint64_t size, bool canonical) {
  return canonical ? fmt::format("{:08x}\n", size) : fmt::format("{:07x}\n", size);
}

}  // namespace fenko::text
