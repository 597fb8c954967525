// The resource limit table: its rows, and how a row is laid out.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace fenko::sys_utils {

struct LimitRow {
  std::string_view name;
  int resource;  // the Linux RLIMIT_ number
  std::string_view unit;
};

// The rows shown, in this order (alphabetical by name).
extern const std::array<LimitRow, 9> kLimitRows;

// "unlimited" for the value with every bit set, else its decimal digits.
std::string limit_text(std::uint64_t value);

// One line: name, soft and hard padded to 15 characters, the unit to 6, one
// blank between the fields; nothing is cut.
std::string limit_line(std::string_view name, std::string_view soft, std::string_view hard,
                       std::string_view unit);

}  // namespace fenko::sys_utils
