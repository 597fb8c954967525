// Image-writing benchmark: mkfs.bfs building a 512 MiB image against dd
// writing the same number of zero bytes in 64 KiB blocks to the same file
// system, run alternately; prints the median of each and their ratio.
//
//   fenko_bench_mkfs_bfs [-n RUNS] [DIR]     (DIR: where the images go, default /var/tmp)
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench.hpp"
#include "fenko/runtime.hpp"

namespace {

constexpr const char* kDd = "/usr/bin/dd";
constexpr std::uint64_t kBlocks = 1048576;  // 512-byte blocks: 512 MiB

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_command_name("bench");
  const auto [runs, dir] = fenko::bench::parse_options(argc, argv, {5, "/var/tmp"});
  const std::string image = dir + "/fenko-bench-bfs." + std::to_string(::getpid());
  const std::vector<std::string> mkfs = {std::string(FENKO_BIN_DIR) + "/qzmkfs_bfs", image,
                                         std::to_string(kBlocks)};
  const std::vector<std::string> dd = {kDd, "if=/dev/zero", "of=" + image, "bs=64K",
                                       "count=" + std::to_string(kBlocks * 512 / 65536)};
  // The first pair warms up and is not counted; each run starts without the file.
  std::vector<double> mkfs_times, dd_times;
  for (std::uint32_t i = 0; i <= runs; ++i) {
    ::unlink(image.c_str());
    const double m = fenko::bench::time_run(mkfs);
    ::unlink(image.c_str());
    const double d = fenko::bench::time_run(dd);
    if (i == 0) continue;
    mkfs_times.push_back(m);
    dd_times.push_back(d);
  }
  ::unlink(image.c_str());
  const double mm = fenko::bench::median(mkfs_times), md = fenko::bench::median(dd_times);
  fenko::out(
      "mkfs.bfs 512 MiB: median {:.3f} s, dd bs=64K: median {:.3f} s, ratio {:.2f} (goal: at most 1.10)\n",
      mm, md, mm / md);
  fenko::exit(mm / md > 1.10 ? 1 : 0);
}
