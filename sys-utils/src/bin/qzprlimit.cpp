// prlimit: shows the soft and hard resource limits of a process; given a
// command, shows its own (which the command inherits) and runs it. It never
// changes a limit.
#include <sys/resource.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/error.hpp"
#include "fenko/process.hpp"
#include "fenko/runtime.hpp"
#include "sys-utils/resource_limits.hpp"

namespace {

struct Args {
  std::optional<std::int32_t> pid;
  std::optional<std::string> address_space;
  std::optional<std::string> core;
  std::optional<std::string> cpu;
  std::optional<std::string> data;
  std::optional<std::string> fsize;
  std::optional<std::string> memlock;
  std::optional<std::string> nofile;
  std::optional<std::string> nproc;
  std::optional<std::string> stack;
  std::vector<std::string> command;
};

// The table for `pid` (0: the calling process). A row whose limits cannot be
// read is left out; nothing is reported.
void show_limits(pid_t pid) {
  fenko::out_str(fenko::sys_utils::limit_line("RESOURCE", "SOFT", "HARD", "UNITS"));
  for (const auto& row : fenko::sys_utils::kLimitRows) {
    rlimit limits{};
    if (::prlimit(pid, static_cast<__rlimit_resource>(row.resource), nullptr, &limits) < 0) continue;
    fenko::out_str(fenko::sys_utils::limit_line(row.name, fenko::sys_utils::limit_text(limits.rlim_cur),
                                                fenko::sys_utils::limit_text(limits.rlim_max), row.unit));
  }
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
  Args a;
  fenko::cli::Parser("prlimit", "Get and set process resource limits")
      .value(a.pid, {.id = "pid", .short_name = 'p', .help = "PID"})
      .value(a.address_space, {.id = "address_space", .long_name = "as", .help = "Address space limit"})
      .value(a.core, {.id = "core", .help = "Core file size"})
      .value(a.cpu, {.id = "cpu", .help = "CPU time"})
      .value(a.data, {.id = "data", .help = "Data segment size"})
      .value(a.fsize, {.id = "fsize", .help = "File size"})
      .value(a.memlock, {.id = "memlock", .help = "Max locked memory"})
      .value(a.nofile, {.id = "nofile", .help = "Max open files"})
      .value(a.nproc, {.id = "nproc", .help = "Max processes"})
      .value(a.stack, {.id = "stack", .help = "Stack size"})
      .operands(a.command, {.id = "command", .help = "Command to run"})
      .parse(argc, argv);

  if (a.command.empty()) {
    show_limits(a.pid.value_or(0));
    fenko::exit(0);
  }
  // With a command: the program's own limits, whatever "-p" names.
  show_limits(0);
  const fenko::Error error = fenko::exec_command(a.command);
  fenko::fail("{}", error);
}
