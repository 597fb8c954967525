// Image-writing benchmark: mkfs.bfs building a 512 MiB image against dd
// writing the same number of zero bytes in 64 KiB blocks to the same file
// system, run alternately; prints the median of each and their ratio.
//
//   fenko_bench_mkfs_bfs [-n RUNS] [DIR]     (DIR: where the images go, default /var/tmp)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fenko/runtime.hpp"
#include "fenko/text.hpp"

namespace {

constexpr const char* kDd = "/usr/bin/dd";
constexpr std::uint64_t kBlocks = 1048576;  // 512-byte blocks: 512 MiB

double now_s() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Wall time of one run, standard streams on /dev/null; the run must succeed.
double time_run(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  char* envp[] = {nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (int fd = 0; fd <= 2; ++fd) posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  const double start = now_s();
  pid_t pid;
  const int rc = posix_spawn(&pid, words[0].c_str(), &actions, nullptr, argv.data(), envp);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) fenko::fail("{}: cannot start: {}", words[0], fenko::os_error_text(rc));
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  const double took = now_s() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fenko::fail("{} failed", words[0]);
  return took;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_command_name("bench");
  std::uint32_t runs = 5;
  std::string dir = "/var/tmp";
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-n" && i + 1 < argc) {
      auto n = fenko::parse_u32(argv[++i]);
      if (!n || *n == 0) fenko::fail("-n needs a positive number");
      runs = *n;
    } else {
      dir = arg;
    }
  }
  const std::string image = dir + "/fenko-bench-bfs." + std::to_string(::getpid());
  const std::vector<std::string> mkfs = {std::string(FENKO_BIN_DIR) + "/qzmkfs_bfs", image,
                                         std::to_string(kBlocks)};
  const std::vector<std::string> dd = {kDd, "if=/dev/zero", "of=" + image, "bs=64K",
                                       "count=" + std::to_string(kBlocks * 512 / 65536)};
  // The first pair warms up and is not counted; each run starts without the file.
  std::vector<double> mkfs_times, dd_times;
  for (std::uint32_t i = 0; i <= runs; ++i) {
    ::unlink(image.c_str());
    const double m = time_run(mkfs);
    ::unlink(image.c_str());
    const double d = time_run(dd);
    if (i == 0) continue;
    mkfs_times.push_back(m);
    dd_times.push_back(d);
  }
  ::unlink(image.c_str());
  const double mm = median(mkfs_times), md = median(dd_times);
  fenko::out(
      "mkfs.bfs 512 MiB: median {:.3f} s, dd bs=64K: median {:.3f} s, ratio {:.2f} (goal: at most 1.10)\n",
      mm, md, mm / md);
}
