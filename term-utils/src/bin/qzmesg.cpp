// mesg: shows or sets the group-write bit of the terminal on standard input,
// which lets other users' message programs open it.
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "term-utils/pts_scan.hpp"
#include "term-utils/tty_drivers.hpp"

namespace {

struct Args {
  std::optional<std::string> action;
};

constexpr mode_t kMessageBit = 020;

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
  Args a;
  fenko::cli::Parser("mesg", "Display or set write permission to your terminal")
      .operand(a.action, {.id = "action", .help = "y or n"})
      .parse(argc, argv);

  const auto terminal = fenko::term_utils::terminal_name(0);
  if (!terminal) fenko::fail("not a terminal");
  // Standard input opened from a shared node (/dev/tty, /dev/ptmx, ...) has
  // that node's name, and its mode is every user's, not the caller's.
  struct stat own{};
  if (::fstat(STDIN_FILENO, &own) != 0 ||
      (S_ISCHR(own.st_mode) && fenko::term_utils::is_terminal_alias(own.st_rdev)))
    fenko::fail("not a terminal");
  const struct stat status = fenko::or_fail(fenko::file_status(*terminal));
  if (!a.action) {
    if (status.st_mode & kMessageBit) {
      fenko::out_str("is y\n");
      fenko::exit(0);
    }
    fenko::out_str("is n\n");
    fenko::exit(1);
  }

  mode_t mode = status.st_mode & 07777;
  if (*a.action == "y")
    mode |= kMessageBit;
  else if (*a.action == "n")
    mode &= ~kMessageBit;
  else
    fenko::fail("invalid argument: {}", *a.action);
  if (::chmod(terminal->c_str(), mode) != 0) fenko::fail("{}", fenko::Error::last_os());
  fenko::exit(0);
}
