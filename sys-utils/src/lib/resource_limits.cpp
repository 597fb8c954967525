/*
 * Holds the table of resource limits and formats its values and lines as text.
 */
#include "sys-utils/resource_limits.hpp"

#include <fmt/format.h>
#include <sys/resource.h>

#include "fenko/text.hpp"

namespace fenko::sys_utils {

// Each row ties a name to its RLIMIT number and unit. The row count is part of the type, so adding
// a row means changing it too.
const std::array<LimitRow, 9> kLimitRows = {{
    {"AS", RLIMIT_AS, "bytes"},
    {"CORE", RLIMIT_CORE, "bytes"},
    {"CPU", RLIMIT_CPU, "seconds"},
    {"DATA", RLIMIT_DATA, "bytes"},
    {"FSIZE", RLIMIT_FSIZE, "bytes"},
    {"MEMLOCK", RLIMIT_MEMLOCK, "bytes"},
    {"NOFILE", RLIMIT_NOFILE, "files"},
    {"NPROC", RLIMIT_NPROC, "processes"},
    {"STACK", RLIMIT_STACK, "bytes"},
}};

// All bits set is how Linux writes RLIM_INFINITY, so that value is no real number of bytes or
// seconds.
std::string limit_text(std::uint64_t value) {
  if (value == ~std::uint64_t{0}) return "unlimited";
  return fmt::format("{}", value);
}

// Takes the limits as text, so numbers go through limit_text first.
std::string limit_line(std::string_view name, std::string_view soft, std::string_view hard,
                       std::string_view unit) {
  return fmt::format("{} {} {} {}\n", fenko::pad_right(name, 15), fenko::pad_right(soft, 15),
                     fenko::pad_right(hard, 15), fenko::pad_right(unit, 6));
}

}  // namespace fenko::sys_utils
