// Start-up benchmark: runs each built program with a cheap invocation and a
// trivial C program alternately, and prints per program the ratio of the
// median run times.
//
//   fenko_bench [-n RUNS] [PROGRAM...]
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "fenko/runtime.hpp"
#include "fenko/text.hpp"

namespace {

struct ProgramName {
  std::string_view binary;
  std::string_view command;
};

constexpr ProgramName kBuilt[] = {
#include "fenko_programs.inc"
};

struct Invocation {
  std::string_view program;
  std::vector<std::string_view> args;
};

// Cheap invocations that do a program's ordinary work without touching
// anything. Programs not listed here are run with "--help".
const std::vector<Invocation>& invocations() {
  static const std::vector<Invocation> table = {
      {"qzaddpart", {"/dev/sda", "1", "2048", "204800"}},
      {"qzdelpart", {"/dev/sda", "1"}},
      {"qzresizepart", {"/dev/sda", "3", "1048576"}},
  };
  return table;
}

double now_us() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

// Wall time of one run from spawn to exit, standard streams on /dev/null.
double time_run(const std::string& path, const std::vector<std::string_view>& args) {
  std::vector<std::string> words = {path};
  for (auto a : args) words.emplace_back(a);
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  char* envp[] = {nullptr};

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  double start = now_us();
  pid_t pid;
  int rc = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) fenko::fail("{}: cannot start: {}", path, fenko::Error::os(rc));
  int status;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return now_us() - start;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_command_name("bench");
  std::uint32_t runs = 200;
  std::vector<std::string_view> only;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "-n" && i + 1 < argc) {
      auto n = fenko::parse_u32(argv[++i]);
      if (!n || *n == 0) fenko::fail("-n needs a positive number");
      runs = *n;
    } else {
      only.push_back(arg);
    }
  }

  const std::string trivial = FENKO_BENCH_TRIVIAL;
  fenko::out("{:<16} {:>12} {:>12} {:>7}  {}\n", "PROGRAM", "MEDIAN(us)", "TRIVIAL(us)", "RATIO",
             "INVOCATION");
  for (const auto& p : kBuilt) {
    if (!only.empty() && std::find(only.begin(), only.end(), p.binary) == only.end()) continue;
    std::string path = std::string(FENKO_BIN_DIR) + "/" + std::string(p.binary);
    if (::access(path.c_str(), X_OK) != 0) continue;
    std::vector<std::string_view> args = {"--help"};
    for (const auto& inv : invocations())
      if (inv.program == p.binary) args = inv.args;

    // Alternate the two so that both see the same machine state; the first
    // pair warms the page cache and is not counted.
    time_run(path, args);
    time_run(trivial, {});
    std::vector<double> program_times, trivial_times;
    for (std::uint32_t i = 0; i < runs; ++i) {
      program_times.push_back(time_run(path, args));
      trivial_times.push_back(time_run(trivial, {}));
    }
    double mp = median(program_times), mt = median(trivial_times);
    std::string shown;
    for (auto a : args) shown += std::string(shown.empty() ? "" : " ") + std::string(a);
    fenko::out("{:<16} {:>12.1f} {:>12.1f} {:>7.2f}  {}\n", p.binary, mp, mt, mp / mt, shown);
  }
}
