// write: the lines of standard input to one terminal, the one named or else
// the first under /dev/pts that the user owns, between a header naming the
// sender and a closing "EOF".
#include <fcntl.h>
#include <sys/stat.h>

#include <optional>
#include <string>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"
#include "fenko/users.hpp"
#include "term-utils/messages.hpp"
#include "term-utils/pts_scan.hpp"
#include "term-utils/terminal_text.hpp"
#include "term-utils/tty_drivers.hpp"

namespace {

struct Args {
  std::string user;
  std::optional<std::string> tty;
};

// The terminal named on the command line, opened for writing only once the
// file behind the name has been seen to be a terminal device: a path from
// outside is never opened for writing otherwise. The name is looked up once,
// by an open that reaches no driver (O_PATH); the check and the open for
// writing both go through that descriptor, so whatever the name points to
// meanwhile, the file written is the file checked. O_NOCTTY: a caller
// without a controlling terminal never takes another user's as its own.
fenko::UniqueFd named_terminal(const std::string& path) {
  const fenko::UniqueFd file = fenko::or_fail(fenko::open_file(path, O_PATH), "{}", path);
  const auto ranges = fenko::term_utils::read_tty_drivers();
  if (!ranges || !fenko::term_utils::is_terminal_file(file.get(), *ranges))
    fenko::fail("{}: not a terminal", path);
  return fenko::or_fail(fenko::open_file("/proc/self/fd/" + std::to_string(file.get()), O_WRONLY | O_NOCTTY),
                        "{}", path);
}

// The first candidate of the pts scan that the user owns.
std::optional<std::string> user_terminal(const std::string& user) {
  for (const std::string& candidate : fenko::term_utils::pts_candidates()) {
    const auto status = fenko::file_status(candidate);
    if (!status) continue;
    const auto account = fenko::look_up_user(user);
    if (account && account->uid == status->st_uid) return candidate;
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
  Args a;
  fenko::cli::Parser("write", "Send a message to another user")
      .operand(a.user, {.id = "user", .help = "User to write to", .required = true})
      .operand(a.tty, {.id = "tty", .help = "Terminal name"})
      .parse(argc, argv);

  fenko::UniqueFd terminal;
  if (a.tty) {
    terminal = named_terminal("/dev/" + *a.tty);
  } else {
    const auto found = user_terminal(a.user);
    if (!found) fenko::fail("{} is not logged in", a.user);
    terminal = fenko::or_fail(fenko::open_file(*found, O_WRONLY), "{}", *found);
  }

  // Failed writes to the terminal are passed over.
  const int fd = terminal.get();
  const std::string sender = fenko::term_utils::terminal_safe(fenko::term_utils::sender_name(""));
  const std::string own_terminal = fenko::term_utils::terminal_name(0).value_or("");
  (void)fenko::write_all(fd, "\r\nMessage from " + sender + " on " + own_terminal + ":\n");
  fenko::term_utils::write_lines(0, fd);
  fenko::exit(0);
}
