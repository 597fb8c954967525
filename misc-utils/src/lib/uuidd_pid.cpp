/*
 * Writes a process number as one line of decimal text and reads it back, refusing zero, negative
 * numbers and text that does not parse.
 */
#include "misc-utils/uuidd_pid.hpp"

#include <fmt/format.h>

#include "fenko/text.hpp"

namespace fenko::misc_utils::uuidd {

std::string pid_file_text(std::int32_t pid) {
  return fmt::format("{}\n", pid);
}

std::optional<std::int32_t> parse_pid_file(std::string_view text) {
  const auto pid = parse_i32(trim(text));
  if (!pid || *pid <= 0) return std::nullopt;
  return pid;
}

}  // namespace fenko::misc_utils::uuidd
