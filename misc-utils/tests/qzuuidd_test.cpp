// uuidd: one-shot UUIDs, the server's replies, the detached start and "-k".
// Every daemon runs in a private mount namespace with a tmpfs on /run made by
// its forked child; the test reaches that /run through /proc/{pid}/root, and
// every daemon it starts is stopped by its pid (or by "-k" there), also when a
// check fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fenko/files.hpp"
#include "fenko/testing.hpp"
#include "fenko/uuid.hpp"

namespace {

namespace ft = fenko::testing;
using ft::expect_result;
using ft::RunOptions;
using namespace std::chrono_literals;

const std::string kNode = "Fenko1";

// A file of the /run that a process sees, reached from the test.
std::string run_file_of(pid_t pid, std::string_view name) {
  return "/proc/" + std::to_string(pid) + "/root/run/" + std::string(name);
}

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string read_or_empty(const std::string& path) {
  auto text = fenko::read_file(path);
  return text ? *text : std::string();
}

// Options for a run with a fresh tmpfs over /run.
RunOptions with_own_run(std::vector<std::string> args) {
  RunOptions o;
  o.args = std::move(args);
  o.trees["/run"] = {};
  return o;
}

// Options for a run in the mount namespace of `holder`.
RunOptions there(pid_t holder, std::vector<std::string> args) {
  RunOptions o;
  o.args = std::move(args);
  o.mount_namespace_of = holder;
  return o;
}

// Waits until the pid file seen through `holder` names `pid` (0: any).
std::int32_t wait_for_pid_file(pid_t holder, std::int32_t pid = 0) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    const std::string text = read_or_empty(run_file_of(holder, "uuidd.pid"));
    if (text.ends_with('\n')) {
      const int found = std::atoi(text.c_str());
      if (pid == 0 || found == pid) return found;
    }
    std::this_thread::sleep_for(10ms);
  }
  ADD_FAILURE() << "no pid file " << pid << " under /proc/" << holder << "/root/run";
  return 0;
}

// "qzuuidd -F" in a private mount namespace with a tmpfs on /run, serving
// once this returns; killed by its pid when it goes.
class Daemon {
 public:
  Daemon() : started_(ft::bin_path("qzuuidd"), with_own_run({"-F"})) { wait_for_pid_file(pid(), pid()); }
  pid_t pid() const { return started_.pid(); }
  std::string socket() const { return run_file_of(pid(), "uuidd.socket"); }
  std::string pid_file() const { return run_file_of(pid(), "uuidd.pid"); }
  ft::Started& started() { return started_; }

 private:
  ft::Started started_;
};

// A daemon that is not a child of the test (the detached one), killed by
// the pid it wrote when the test ends, if it still runs this program.
class DetachedGuard {
 public:
  explicit DetachedGuard(pid_t pid) : pid_(pid) {}
  ~DetachedGuard() {
    const auto exe = fenko::file_status("/proc/" + std::to_string(pid_) + "/exe");
    const auto program = fenko::file_status(ft::bin_path("qzuuidd"));
    if (pid_ > 0 && exe && program && exe->st_ino == program->st_ino && exe->st_dev == program->st_dev)
      ::kill(pid_, SIGKILL);
  }
  DetachedGuard(const DetachedGuard&) = delete;
  DetachedGuard& operator=(const DetachedGuard&) = delete;

 private:
  pid_t pid_;
};

fenko::UniqueFd connect_to(const std::string& path) {
  fenko::UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), path.size());
  // A test that waits in vain ends after a while instead of hanging.
  const timeval limit{.tv_sec = 10, .tv_usec = 0};
  ::setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ADD_FAILURE() << "connect " << path << ": " << std::strerror(errno);
    return {};
  }
  return fd;
}

// Everything a connection gets until it ends, and how it ended (0: end of
// stream, else the read's errno).
struct Reply {
  std::string bytes;
  int end = 0;
};

Reply read_reply(int fd) {
  Reply reply;
  char buf[64];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      reply.bytes.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    reply.end = n == 0 ? 0 : errno;
    return reply;
  }
}

Reply request(const std::string& socket, std::string_view send) {
  const fenko::UniqueFd fd = connect_to(socket);
  if (!fd) return {};
  EXPECT_EQ(::write(fd.get(), send.data(), send.size()), static_cast<ssize_t>(send.size()));
  return read_reply(fd.get());
}

fenko::Uuid uuid_of(const std::string& bytes) {
  fenko::Uuid uuid;
  EXPECT_EQ(bytes.size(), 16u);
  if (bytes.size() == 16) std::memcpy(uuid.bytes.data(), bytes.data(), 16);
  return uuid;
}

// Seconds since 1970 in a time-based UUID's time fields.
std::int64_t seconds_of(const fenko::Uuid& u) {
  std::uint64_t ticks = (static_cast<std::uint64_t>(u.bytes[6]) & 0x0F) << 8 | u.bytes[7];
  for (std::size_t i : {4u, 5u, 0u, 1u, 2u, 3u}) ticks = ticks << 8 | u.bytes[i];
  return static_cast<std::int64_t>((ticks - 0x01B21DD213814000ULL) / 10'000'000U);
}

std::int64_t now_seconds() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void expect_time_based(const fenko::Uuid& u) {
  const std::string text = u.text();
  EXPECT_EQ(text[14], '1') << text;
  EXPECT_EQ(text.substr(19), "8000-46656e6b6f31");
  EXPECT_LE(std::abs(seconds_of(u) - now_seconds()), 5);
}

void expect_random(const fenko::Uuid& u) {
  EXPECT_EQ(u.version(), 4u) << u.text();
  EXPECT_EQ(u.variant(), fenko::UuidVariant::rfc4122) << u.text();
}

// The UUID of a run that printed one line and nothing else.
fenko::Uuid printed_uuid(const ft::RunResult& r) {
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out.size(), 37u);
  const auto uuid = fenko::parse_uuid(r.out.substr(0, 36));
  EXPECT_TRUE(uuid.has_value()) << r.out;
  if (uuid) {
    EXPECT_EQ(uuid->text() + "\n", r.out);
  }
  return uuid.value_or(fenko::Uuid{});
}

TEST(Uuidd, OneUuidAndExit) {
  skip_unless_root();
  struct OneShot {
    std::vector<std::string> args;
    bool time_based;
  };
  const std::vector<OneShot> cases = {
      {{"-r"}, false},       {{"--random"}, false}, {{"-t"}, true},        {{"--time"}, true},
      {{"-r", "-t"}, false}, {{"-t", "-k"}, true},  {{"-F", "-r"}, false}, {{"-kr"}, false},
  };
  for (const OneShot& c : cases) {
    SCOPED_TRACE(c.args.front());
    const fenko::Uuid u = printed_uuid(ft::run("qzuuidd", with_own_run(c.args)));
    if (c.time_based)
      expect_time_based(u);
    else
      expect_random(u);
  }
}

TEST(Uuidd, RandomSourceUnreadable) {
  skip_unless_root();
  RunOptions o = with_own_run({"-r"});
  o.fence = {{.syscall = "getrandom", .error = EIO}};
  expect_result(ft::run("qzuuidd", o), "", "uuidd: Input/output error (os error 5)\n", 1);
}

TEST(Uuidd, RepliesToEachRequestByte) {
  skip_unless_root();
  Daemon daemon;
  EXPECT_EQ(read_or_empty(daemon.pid_file()), std::to_string(daemon.pid()) + "\n");
  struct stat st;
  ASSERT_EQ(::lstat(daemon.socket().c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));

  for (const std::string& byte :
       {std::string("\x01"), std::string(1, '\0'), std::string("\x02"), std::string("\xff")}) {
    SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(byte[0])));
    const Reply reply = request(daemon.socket(), byte);
    EXPECT_EQ(reply.end, 0);
    const fenko::Uuid u = uuid_of(reply.bytes);
    if (byte == "\x01") {
      expect_time_based(u);
      EXPECT_EQ(reply.bytes.substr(10), kNode);
    } else {
      expect_random(u);
    }
  }
  // Two random requests differ.
  EXPECT_NE(request(daemon.socket(), "\x02").bytes, request(daemon.socket(), "\x02").bytes);

  // A second byte is never read: one reply, then the connection is reset
  // because the daemon closed it with unread data.
  const Reply two = request(daemon.socket(), std::string("\x01\x00", 2));
  EXPECT_EQ(two.bytes.size(), 16u);
  EXPECT_EQ(two.end, ECONNRESET);

  // A client that closes without a byte gets nothing; the next is served.
  {
    fenko::UniqueFd silent = connect_to(daemon.socket());
  }
  EXPECT_EQ(request(daemon.socket(), "\x02").bytes.size(), 16u);

  // The daemon writes nothing while it serves; SIGTERM ends it at once.
  const ft::RunResult r = daemon.started().stop(SIGTERM);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.signal, SIGTERM);
}

TEST(Uuidd, IdleClientClosedAfterASecond) {
  skip_unless_root();
  Daemon daemon;
  const fenko::UniqueFd idle = connect_to(daemon.socket());
  const auto start = std::chrono::steady_clock::now();
  const Reply next = request(daemon.socket(), "\x02");
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(next.bytes.size(), 16u);
  EXPECT_GE(waited, 900ms);
  EXPECT_LT(waited, 2000ms);
  const Reply nothing = read_reply(idle.get());
  EXPECT_EQ(nothing.bytes, "");
  EXPECT_EQ(nothing.end, 0);
}

// The children of this process that run qzuuidd.
std::vector<pid_t> uuidd_children() {
  std::vector<pid_t> found;
  const auto program = fenko::file_status(ft::bin_path("qzuuidd"));
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = std::atoi(name.c_str());
    if (ft::proc_stat_field(pid, 4) != std::to_string(::getpid())) continue;
    const auto exe = fenko::file_status("/proc/" + name + "/exe");
    if (exe && program && exe->st_ino == program->st_ino && exe->st_dev == program->st_dev)
      found.push_back(pid);
  }
  return found;
}

TEST(Uuidd, RandomSourceUnreadableWhileServing) {
  skip_unless_root();
  // The daemon runs under the syscall fence, so through run() on a thread of
  // its own, with a time limit that ends it should the test fail; unlink is
  // fenced (and recorded) too.
  RunOptions o = with_own_run({"-F"});
  o.timeout = 15s;
  o.fence = {{.syscall = "getrandom", .error = EIO}, {.syscall = "unlink", .error = 0, .string_arg = 0}};
  ft::RunResult result;
  std::thread runner([&] { result = ft::run("qzuuidd", o); });

  pid_t pid = 0;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (pid == 0 && std::chrono::steady_clock::now() < deadline) {
    const auto children = uuidd_children();
    if (children.size() == 1 && exists(run_file_of(children[0], "uuidd.pid"))) pid = children[0];
    std::this_thread::sleep_for(10ms);
  }
  if (pid != 0) {
    const Reply reply = request(run_file_of(pid, "uuidd.socket"), "\x02");
    EXPECT_EQ(reply.bytes, "");
    EXPECT_EQ(reply.end, 0);
  } else {
    ADD_FAILURE() << "the daemon did not start";
  }
  runner.join();
  expect_result(result, "", "uuidd: Input/output error (os error 5)\n", 1);
  std::vector<std::string> unlinked;
  for (const auto& call : result.fenced)
    if (call.syscall == "unlink") unlinked.push_back(call.text);
  // The stale socket before binding; after the failure the socket, then the pid file.
  EXPECT_EQ(unlinked, (std::vector<std::string>{"/run/uuidd.socket", "/run/uuidd.socket", "/run/uuidd.pid"}));
}

TEST(Uuidd, DetachedStart) {
  skip_unless_root();
  Daemon holder;
  expect_result(ft::run("qzuuidd", there(holder.pid(), {})), "", "", 0);
  // The parent may end before the pid file is written.
  const std::int32_t pid = [&] {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      const std::int32_t found = wait_for_pid_file(holder.pid());
      if (found != holder.pid()) return found;
      std::this_thread::sleep_for(10ms);
    }
    return 0;
  }();
  ASSERT_GT(pid, 0);
  DetachedGuard guard(pid);
  EXPECT_EQ(ft::proc_stat_field(pid, 6), std::to_string(pid));  // a session leader
  for (int fd = 0; fd <= 2; ++fd) {
    std::error_code ec;
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), ec),
              "/dev/null");
  }
  // It took over the socket path and serves.
  expect_random(uuid_of(request(holder.socket(), "\x02").bytes));

  expect_result(ft::run("qzuuidd", there(holder.pid(), {"-k"})), "uuidd daemon killed\n", "", 0);
  EXPECT_FALSE(exists(holder.socket()));
  EXPECT_FALSE(exists(holder.pid_file()));
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (::kill(pid, 0) == 0 && ft::proc_stat_field(pid, 3) != "Z" &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(::kill(pid, 0) != 0 || ft::proc_stat_field(pid, 3) == "Z");
}

TEST(Uuidd, KillStopsTheDaemonOfThePidFile) {
  skip_unless_root();
  Daemon holder;
  // A second daemon in the same namespace replaces the first one's socket
  // and pid file.
  ft::Started second(ft::bin_path("qzuuidd"), there(holder.pid(), {"-F"}));
  wait_for_pid_file(holder.pid(), second.pid());
  // "-k" with its line going into a closed pipe still does its work.
  RunOptions o = there(holder.pid(), {"--kill"});
  o.stdout_reader_gone = true;
  expect_result(ft::run("qzuuidd", o), "", "", 0);
  EXPECT_EQ(second.wait(5s).signal, SIGTERM);
  EXPECT_FALSE(exists(holder.socket()));
  EXPECT_FALSE(exists(holder.pid_file()));

  // Blanks around the number are fine; the first daemon goes too.
  ft::write_bytes(holder.pid_file(), 0, " " + std::to_string(holder.pid()) + " \n");
  expect_result(ft::run("qzuuidd", there(holder.pid(), {"-k", "-F"})), "uuidd daemon killed\n", "", 0);
  EXPECT_EQ(holder.started().wait(5s).signal, SIGTERM);
}

TEST(Uuidd, KillRefused) {
  skip_unless_root();
  Daemon holder;
  ft::SleepingChild other;  // a live process that is not the daemon
  struct KillCase {
    std::string name;
    std::optional<std::string> pid_file;  // no value: no pid file
    std::string err;
  };
  const std::vector<KillCase> cases = {
      {"no file", std::nullopt, "uuidd: kill: No such file or directory (os error 2)\n"},
      {"letters", "abc", "uuidd: kill: invalid pid file\n"},
      {"zero", "0\n", "uuidd: kill: invalid pid file\n"},
      {"negative", "-5", "uuidd: kill: invalid pid file\n"},
      {"too large", "2147483648", "uuidd: kill: invalid pid file\n"},
      {"empty", "", "uuidd: kill: invalid pid file\n"},
      {"not UTF-8", "4\xff", "uuidd: kill: stream did not contain valid UTF-8\n"},
      {"no such process", std::string(ft::kNoSuchPid) + "\n", "uuidd: kill: No such process (os error 3)\n"},
      {"not the daemon", " " + other.id() + "\n",
       "uuidd: kill: process " + other.id() + " is not the uuidd daemon\n"},
  };
  for (const KillCase& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink(holder.pid_file().c_str());
    if (c.pid_file) ft::write_bytes(holder.pid_file(), 0, *c.pid_file);
    expect_result(ft::run("qzuuidd", there(holder.pid(), {"-k"})), "", c.err, 1);
    // Nothing removed, nothing signalled.
    EXPECT_EQ(exists(holder.pid_file()), c.pid_file.has_value());
    EXPECT_TRUE(exists(holder.socket()));
    EXPECT_EQ(::kill(other.pid(), 0), 0);
    EXPECT_EQ(::kill(holder.pid(), 0), 0);
  }
  EXPECT_EQ(ft::proc_stat_field(other.pid(), 3), "S");
}

TEST(Uuidd, BindFailure) {
  skip_unless_root();
  // A read-only /run, stood in for by the fence, and a /run the user may not
  // write in.
  RunOptions read_only = with_own_run({"-F"});
  read_only.fence = {{.syscall = "bind", .error = EROFS}};
  expect_result(ft::run("qzuuidd", read_only), "",
                "uuidd: bind /run/uuidd.socket: Read-only file system (os error 30)\n", 1);
  RunOptions unprivileged = with_own_run({"-F"});
  unprivileged.drop_privileges = true;
  expect_result(ft::run("qzuuidd", unprivileged), "",
                "uuidd: bind /run/uuidd.socket: Permission denied (os error 13)\n", 1);
}

TEST(Uuidd, UsageErrors) {
  ft::expect_usage_errors("qzuuidd", {{"x"}, {"-x"}, {"-r", "x"}, {"--kill=1"}});
}

TEST(Uuidd, Help) {
  ft::expect_help("qzuuidd",
                  "UUID generation daemon\n\n"
                  "Usage: qzuuidd [OPTIONS]\n\n"
                  "Options:\n"
                  "  -F, --foreground  Keep running in the foreground\n"
                  "  -k, --kill        Kill the currently running daemon\n"
                  "  -r, --random      Generate a single random UUID and exit\n"
                  "  -t, --time        Generate a single time-based UUID and exit\n"
                  "  -h, --help        Print help\n");
}

}  // namespace
