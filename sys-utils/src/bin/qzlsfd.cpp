// lsfd: the open descriptors of one process or of all, one row each.
#include <cstdint>
#include <optional>

#include "fenko/cli.hpp"
#include "fenko/runtime.hpp"
#include "sys-utils/open_files.hpp"

namespace {
// Prints the header, then hands list_open_files a callback that writes each row as it is
// delivered, so no list is built here.
constexpr std::string_view kCommand = "lsfd";

struct Args {
  // Passed on as it is; an empty value selects every process.
  std::optional<std::uint32_t> pid;
};
}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "List file descriptors")
      .value(args.pid, {.id = "pid", .short_name = 'p', .help = "PID to inspect"})
      .parse(argc, argv);

  fenko::out_str(fenko::sys_utils::fds::fd_header());
  fenko::sys_utils::fds::list_open_files("/proc", args.pid, [](const fenko::sys_utils::fds::FdRow& row) {
    fenko::out_str(fenko::sys_utils::fds::fd_row_text(row));
  });
  return 0;
}
