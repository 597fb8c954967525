// choom: shows the OOM-killer score of a process and its adjustment,
// optionally setting the adjustment first.
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"

namespace {

struct Args {
  std::optional<std::uint32_t> pid;
  std::optional<std::int32_t> adjust;
};

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
  Args a;
  fenko::cli::Parser("choom", "Display and adjust OOM-killer score")
      .value(a.pid, {.id = "pid", .short_name = 'p', .help = "PID"})
      .value(a.adjust, {.id = "adjust", .short_name = 'n', .help = "Set OOM score adj (-1000 to 1000)"})
      .parse(argc, argv);

  const std::uint32_t pid = a.pid.value_or(static_cast<std::uint32_t>(::getpid()));
  const std::string dir = fmt::format("/proc/{}/", pid);
  const std::string adj_path = dir + "oom_score_adj";
  // The kernel's file only: never created or truncated, so a path that is not
  // the kernel's file fails instead of showing an adjustment never made.
  if (a.adjust)
    fenko::or_fail(fenko::write_attribute(adj_path, fmt::format("{}", *a.adjust)), "{}", adj_path);

  const std::string score = fenko::read_attribute(dir + "oom_score").value_or("");
  const std::string adj = fenko::read_attribute(adj_path).value_or("");
  fenko::out("pid {} OOM score: {}, OOM score adj: {}\n", pid, score, adj);
  fenko::exit(0);
}
