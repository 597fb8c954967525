// The kernel's packed I/O priority: the class from bit 13 up, the class data
// in the low 13 bits.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace fenko::schedutils {

// (CLASS << 13) | DATA in unsigned 32-bit arithmetic, class 2 and data 4 when
// not given; no range checks, so a large or negative value wraps into the
// other bits and the kernel decides.
std::uint32_t ioprio_value(std::optional<std::int32_t> io_class, std::optional<std::int32_t> data);

// "none", "realtime", "best-effort", "idle"; "unknown" for any other class.
std::string_view ioprio_class_name(std::uint32_t io_class);

// The class and data of a value that ioprio_get returned.
inline std::uint32_t ioprio_class(std::uint32_t value) {
  return value >> 13;
}
inline std::uint32_t ioprio_data(std::uint32_t value) {
  return value & 0x1fff;
}

}  // namespace fenko::schedutils
