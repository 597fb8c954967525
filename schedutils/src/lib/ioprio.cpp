/*
 * Packs an I/O class and its data into one word and names classes, by arithmetic and a table
 * lookup that can't fail.
 */
#include "schedutils/ioprio.hpp"

#include <array>

namespace fenko::schedutils {

std::uint32_t ioprio_value(std::optional<std::int32_t> io_class, std::optional<std::int32_t> data) {
  // The defaults give 2 << 13 | 4 = 0x4004. Shifting as unsigned lets class -1 wrap to 0xffffe000.
  const auto class_bits = static_cast<std::uint32_t>(io_class.value_or(2));
  const auto data_bits = static_cast<std::uint32_t>(data.value_or(4));
  return class_bits << 13 | data_bits;
}

std::string_view ioprio_class_name(std::uint32_t io_class) {
  constexpr std::array<std::string_view, 4> kNames = {"none", "realtime", "best-effort", "idle"};
  return io_class < kNames.size() ? kNames[io_class] : "unknown";
}

}  // namespace fenko::schedutils
