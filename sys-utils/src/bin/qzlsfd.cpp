// lsfd: the open descriptors of one process or of all, one row each.
#include <cstdint>
#include <optional>

#include "fenko/cli.hpp"
#include "fenko/runtime.hpp"
#include "sys-utils/open_files.hpp"

namespace {
constexpr std::string_view kCommand = "lsfd";

struct Args {
  std::optional<std::uint32_t> pid;
};
}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "List file descriptors")
      .value(args.pid, {.id = "pid", .short_name = 'p', .help = "PID to inspect"})
      .parse(argc, argv);

  fenko::out_str(fenko::fds::fd_header());
  fenko::fds::list_open_files(
      "/proc", args.pid, [](const fenko::fds::FdRow& row) { fenko::out_str(fenko::fds::fd_row_text(row)); });
  return 0;
}
