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
#include "login-utils/accounts.hpp"
#include "term-utils/pts_scan.hpp"
#include "term-utils/terminal_text.hpp"
#include "term-utils/tty_drivers.hpp"

namespace {

struct Args {
  std::string user;
  std::optional<std::string> tty;
};

// The path named on the command line, after making sure it is a terminal
// device: a path from outside is never opened for writing otherwise.
std::string named_terminal(const std::string& tty) {
  const std::string path = "/dev/" + tty;
  const auto status = fenko::file_status(path);
  if (!status) fenko::fail("{}: {}", path, status.error());
  const auto ranges = fenko::tty::read_tty_drivers();
  if (!S_ISCHR(status->st_mode) || !ranges || !fenko::tty::is_terminal_device(status->st_rdev, *ranges))
    fenko::fail("{}: not a terminal", path);
  return path;
}

// The first candidate of the pts scan that the user owns.
std::optional<std::string> user_terminal(const std::string& user) {
  for (const std::string& candidate : fenko::tty::pts_candidates()) {
    const auto status = fenko::file_status(candidate);
    if (!status) continue;
    const auto account = fenko::login::look_up_user(user);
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

  std::string path;
  if (a.tty) {
    path = named_terminal(*a.tty);
  } else {
    const auto found = user_terminal(a.user);
    if (!found) fenko::fail("{} is not logged in", a.user);
    path = *found;
  }
  const auto terminal = fenko::open_file(path, O_WRONLY);
  if (!terminal) fenko::fail("{}: {}", path, terminal.error());

  // Failed writes to the terminal are passed over.
  const int fd = terminal->get();
  const std::string sender = fenko::tty::terminal_safe(fenko::tty::sender_name(""));
  const std::string own_terminal = fenko::tty::terminal_name(0).value_or("");
  (void)fenko::write_all(fd, "\r\nMessage from " + sender + " on " + own_terminal + ":\n");
  fenko::LineReader reader(0);
  for (;;) {
    auto line = reader.next();
    if (!line || !*line || **line == ".") break;
    (void)fenko::write_all(fd, fenko::tty::terminal_safe(**line) + "\r\n");
  }
  (void)fenko::write_all(fd, "EOF\r\n");
  fenko::exit(0);
}
