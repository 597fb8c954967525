// uuidd: a UUID server on a UNIX stream socket at a fixed path. Each
// connection sends one byte (1: a time-based UUID, anything else: a random
// one) and gets the 16 bytes of a new UUID back. "-k" stops the daemon named
// in the pid file; "-r" and "-t" print one UUID and exit.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/process.hpp"
#include "fenko/runtime.hpp"
#include "fenko/uuid.hpp"
#include "misc-utils/uuidd_pid.hpp"

namespace {

constexpr std::string_view kSocketPath = "/run/uuidd.socket";
constexpr std::string_view kPidPath = "/run/uuidd.pid";
// How long a connection may take to send its request byte.
constexpr time_t kRequestTimeoutSeconds = 1;

struct Args {
  bool foreground = false;
  bool kill = false;
  bool random = false;
  bool time = false;
};

// "uuidd: kill: {message}" and status 1.
[[noreturn]] void kill_failed(std::string_view message) {
  fenko::fail("kill: {}", message);
}

// Whether the process runs this same program (device and inode of its
// executable against ours).
bool runs_this_program(std::int32_t pid) {
  const auto theirs = fenko::file_status("/proc/" + std::to_string(pid) + "/exe");
  const auto ours = fenko::file_status("/proc/self/exe");
  return theirs && ours && theirs->st_dev == ours->st_dev && theirs->st_ino == ours->st_ino;
}

// "-k": the daemon of the pid file gets SIGTERM, then both files go.
[[noreturn]] void stop_daemon() {
  const auto text = fenko::read_text_file(std::string(kPidPath));
  if (!text) kill_failed(text.error().text());
  const auto pid = fenko::misc_utils::uuidd::parse_pid_file(*text);
  if (!pid) kill_failed("invalid pid file");
  // The pid file may outlive its daemon, and its number may since have gone
  // to another process: only a live process of this program is signalled.
  if (::kill(*pid, 0) != 0) kill_failed(fenko::os_error_text(errno));
  if (!runs_this_program(*pid)) fenko::fail("kill: process {} is not the uuidd daemon", *pid);
  if (::kill(*pid, SIGTERM) != 0) kill_failed(fenko::os_error_text(errno));
  ::unlink(kPidPath.data());
  ::unlink(kSocketPath.data());
  fenko::out("uuidd daemon killed\n");
  fenko::exit(0);
}

// The listening socket bound to the fixed path.
fenko::Result<fenko::UniqueFd> listen_socket() {
  fenko::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd) return fenko::os_error();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, kSocketPath.data(), kSocketPath.size());
  if (::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    return fenko::os_error();
  if (::listen(fd.get(), SOMAXCONN) != 0) return fenko::os_error();
  return fd;
}

// The parent ends with status 0; the child goes on in a new session with its
// standard streams on /dev/null.
void detach() {
  const pid_t pid = ::fork();
  if (pid < 0) fenko::exit(1);
  if (pid > 0) fenko::exit(0);
  fenko::new_session();
  auto null = fenko::open_file("/dev/null", O_RDWR);
  if (!null) return;
  for (int fd = 0; fd <= 2; ++fd) ::dup2(null->get(), fd);
  // Opened as one of the standard streams, it stays open as that stream.
  if (null->get() <= 2) (void)null->release();
}

// "{pid}\n" in the pid file; a failure leaves the daemon without one.
void write_pid_file() {
  auto file = fenko::open_file(std::string(kPidPath), O_WRONLY | O_CREAT | O_TRUNC);
  if (!file) return;
  (void)fenko::write_all(file->get(),
                         fenko::misc_utils::uuidd::pid_file_text(static_cast<std::int32_t>(::getpid())));
}

// The request byte of a connection; no value when the connection ended, the
// read failed or no byte came within the time limit.
std::optional<std::uint8_t> read_request(int connection) {
  const timeval limit{.tv_sec = kRequestTimeoutSeconds, .tv_usec = 0};
  if (::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0) return std::nullopt;
  std::uint8_t byte = 0;
  for (;;) {
    const ssize_t n = ::recv(connection, &byte, 1, 0);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) continue;
    return std::nullopt;
  }
}

// Serves one connection after another until accepting fails (status 0) or a
// UUID cannot be made (the error).
fenko::Result<void> serve(int listener) {
  for (;;) {
    const int accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (accepted < 0) {
      if (errno == EINTR) continue;
      return {};
    }
    const fenko::UniqueFd connection(accepted);
    const auto request = read_request(connection.get());
    if (!request) continue;
    // The one client is waiting for the bytes; a failed write only ends it.
    const auto uuid = *request == 1 ? fenko::new_uuid_v1() : fenko::new_uuid_v4();
    if (!uuid) return std::unexpected(uuid.error());
    (void)fenko::write_all(connection.get(), uuid->bytes.data(), uuid->bytes.size());
  }
}

[[noreturn]] void run_daemon(bool foreground) {
  ::unlink(kSocketPath.data());
  fenko::UniqueFd listener = fenko::or_fail(listen_socket(), "bind {}", kSocketPath);
  if (!foreground) detach();
  write_pid_file();
  const auto served = serve(listener.get());
  ::unlink(kSocketPath.data());
  ::unlink(kPidPath.data());
  listener = fenko::UniqueFd();
  fenko::or_fail(served);
  fenko::exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  // "-k" reports after its work is done: a closed output only drops the line.
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
  Args args;
  fenko::cli::Parser("uuidd", "UUID generation daemon")
      .flag(args.foreground,
            {.id = "foreground", .short_name = 'F', .help = "Keep running in the foreground"})
      .flag(args.kill, {.id = "kill", .short_name = 'k', .help = "Kill the currently running daemon"})
      .flag(args.random,
            {.id = "random", .short_name = 'r', .help = "Generate a single random UUID and exit"})
      .flag(args.time,
            {.id = "time", .short_name = 't', .help = "Generate a single time-based UUID and exit"})
      .parse(argc, argv);

  if (args.random || args.time) {
    const auto uuid = fenko::or_fail(args.random ? fenko::new_uuid_v4() : fenko::new_uuid_v1());
    fenko::out("{}\n", uuid.text());
    fenko::exit(0);
  }
  if (args.kill) stop_daemon();
  run_daemon(args.foreground);
}
