// setsid: runs a command in a new session; it neither forks nor waits.
#include <string>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/error.hpp"
#include "fenko/process.hpp"
#include "fenko/runtime.hpp"

namespace {

struct Args {
  bool ctty = false;  // these three are accepted and have no effect
  bool fork = false;
  bool wait = false;
  std::vector<std::string> command;
};

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
  Args a;
  fenko::cli::Parser("setsid", "Run a program in a new session")
      .flag(a.ctty, {.id = "ctty", .short_name = 'c', .help = "Set controlling terminal"})
      .flag(a.fork, {.id = "fork", .short_name = 'f', .help = "Fork"})
      .flag(a.wait, {.id = "wait", .short_name = 'w', .help = "Wait for child"})
      .operands(a.command, {.id = "command", .help = "Command to run"})
      .parse(argc, argv);

  if (a.command.empty()) fenko::fail("no command specified");
  // A process-group leader stays in its old session, without a message.
  fenko::new_session();
  const fenko::Error error = fenko::exec_command(a.command);
  fenko::fail("{}: {}", a.command[0], error);
}
