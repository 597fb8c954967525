// Text filter benchmark, measured in one run:
// - throughput on 64 MiB of text lines of 10 to 120 characters, output to
//   /dev/null: rev, colrm (removing from column 41 on), colcrt and col
//   against cut -c1-40; goal at least 0.5 times the throughput of cut;
// - throughput on 64 MiB of random bytes: hexdump -C against
//   od -A x -t x1z -v; goal at least as fast as od;
// - peak memory on a 1 GiB input: rev, colrm, colcrt and hexdump -n 4096;
//   goal under 8 MiB each;
// - peak memory of col, which holds its whole input, on the 64 MiB of lines:
//   goal at most 3 times the input plus 8 MiB.
// First, as a check of what is measured, col and colcrt run on random texts
// full of motions and overstrikes and must write what plain models of them
// write; a difference ends the benchmark with status 1.
// The programs of a pair run alternately; each time is the median of RUNS
// runs after one pair that warms the page cache. The exit status is 1 when a
// goal is missed.
//
//   fenko_bench_text_filters [-n RUNS] [DIR]     (DIR: where the inputs go, default /var/tmp)
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "bench.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"
#include "text_models.hpp"

namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
constexpr std::uint64_t kThroughputSize = 64 * kMiB;
constexpr std::uint64_t kMemorySize = 1024 * kMiB;
constexpr std::uint64_t kMemoryGoalKib = 8 * 1024;

struct Run {
  std::vector<std::string> words;   // the program's path first
  std::string input = "/dev/null";  // standard input
};

// The wall time of one run; it must succeed.
double measure(const Run& run) {
  return fenko::bench::time_run(run.words, run.input);
}

// A fixed pseudo-random sequence, the same in every run.
struct Random {
  std::uint64_t state = 0x9E3779B97F4A7C15u;
  std::uint64_t next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  }
};

// A file of `size` bytes (rounded up to a whole line for text) written in
// pieces, so that this process never holds it.
void write_input(const std::string& path, std::uint64_t size, bool text) {
  auto fd = fenko::or_fail(fenko::open_file(path, O_WRONLY | O_CREAT | O_TRUNC, 0644), "{}", path);
  Random random;
  std::string chunk;
  std::uint64_t written = 0;
  while (written < size) {
    chunk.clear();
    while (chunk.size() < kMiB) {
      if (text) {
        const std::uint64_t length = 10 + random.next() % 111;
        for (std::uint64_t i = 0; i < length; ++i) {
          const std::uint64_t r = random.next() % 64;
          chunk.push_back(r < 10 ? ' ' : static_cast<char>('!' + r));
        }
        chunk.push_back('\n');
      } else {
        const std::uint64_t r = random.next();
        chunk.append(reinterpret_cast<const char*>(&r), sizeof r);
      }
    }
    fenko::or_fail(fenko::write_all(fd.get(), chunk), "{}", path);
    written += chunk.size();
  }
}

std::string program(std::string_view name) {
  return std::string(FENKO_BIN_DIR) + "/" + std::string(name);
}

// col and colcrt on random texts against their models; fails on the first
// difference, naming the input file, which is then kept.
void check_against_models(const std::string& stem) {
  const std::string input = stem + ".check", output = stem + ".check-out";
  Random random;
  auto next = [&random] { return random.next(); };
  auto expect = [&](const std::vector<std::string>& words, const std::string& text, const std::string& want) {
    {
      auto fd = fenko::or_fail(fenko::open_file(input, O_WRONLY | O_CREAT | O_TRUNC, 0644), "{}", input);
      fenko::or_fail(fenko::write_all(fd.get(), text), "{}", input);
    }
    fenko::bench::time_run(words, input, output);
    if (fenko::or_fail(fenko::read_file(output), "{}", output) != want)
      fenko::fail("{} writes other than its model for the input {}", words[0], input);
  };
  for (int round = 0; round < 64; ++round) {
    const std::string text = fenko::text_test::random_motion_text(next, next() % 4000);
    const bool b = round % 2 == 1, f = round % 4 >= 2;
    std::vector<std::string> col = {program("qzcol")};
    if (b) col.push_back("-b");
    if (f) col.push_back("-f");
    expect(col, text, fenko::text_test::model_col(text, b, f));
    for (const bool show : {true, false}) {
      std::string want;
      for (std::string_view line : fenko::lines_of(text))
        want += fenko::text_test::model_colcrt_line(line, show);
      std::vector<std::string> colcrt = {program("qzcolcrt")};
      if (!show) colcrt.push_back("--no-underline");
      expect(colcrt, text, want);
    }
  }
  ::unlink(input.c_str());
  ::unlink(output.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_command_name("bench");
  const auto [runs, dir] = fenko::bench::parse_options(argc, argv, {3, "/var/tmp"});
  const std::string stem = dir + "/fenko-bench-text." + std::to_string(::getpid());
  check_against_models(stem);
  const std::string lines = stem + ".lines", bytes = stem + ".bytes", big = stem + ".big";
  write_input(lines, kThroughputSize, true);
  write_input(bytes, kThroughputSize, false);
  write_input(big, kMemorySize, true);
  bool missed = false;

  const Run cut = {{"/usr/bin/cut", "-c1-40"}, lines};
  const std::vector<std::pair<std::string, Run>> filters = {
      {"rev", {{program("qzrev")}, lines}},
      {"colrm 41", {{program("qzcolrm"), "41"}, lines}},
      {"colcrt", {{program("qzcolcrt")}, lines}},
      {"col", {{program("qzcol")}, lines}},
  };
  for (const auto& [name, run] : filters) {
    const auto [t_filter, t_cut] = fenko::bench::time_pair(run, cut, runs, measure);
    const double ratio = t_cut / t_filter;
    missed |= ratio < 0.5;
    fenko::out(
        "{:<20} 64 MiB lines: {:.3f} s, cut -c1-40: {:.3f} s, throughput ratio {:.2f} (goal: at least "
        "0.50){}\n",
        name, t_filter, t_cut, ratio, ratio < 0.5 ? "  MISSED" : "");
  }

  const Run od = {{"/usr/bin/od", "-A", "x", "-t", "x1z", "-v", bytes}};
  const Run hexdump = {{program("qzhexdump"), "-C", bytes}};
  {
    const auto [t_hexdump, t_od] = fenko::bench::time_pair(hexdump, od, runs, measure);
    const double ratio = t_od / t_hexdump;
    missed |= ratio < 1.0;
    fenko::out(
        "{:<20} 64 MiB bytes: {:.3f} s, od -A x -t x1z -v: {:.3f} s, throughput ratio {:.2f} (goal: at least "
        "1.00){}\n",
        "hexdump -C", t_hexdump, t_od, ratio, ratio < 1.0 ? "  MISSED" : "");
  }

  // Each filter runs as the child of the small peak program, which writes
  // the child's maximum resident size into a file.
  const std::string peak_file = stem + ".peak";
  const std::vector<std::pair<std::string, Run>> streams = {
      {"rev", {{program("qzrev"), big}}},
      {"colrm 41", {{program("qzcolrm"), "41"}, big}},
      {"colcrt", {{program("qzcolcrt"), big}}},
      {"hexdump -n 4096", {{program("qzhexdump"), "-n", "4096", big}}},
  };
  for (const auto& [name, run] : streams) {
    Run under_peak = run;
    under_peak.words.insert(under_peak.words.begin(), {FENKO_BENCH_PEAK, peak_file});
    const double seconds = measure(under_peak);
    const std::string text = fenko::or_fail(fenko::read_file(peak_file), "{}", peak_file);
    const auto peak = fenko::parse_u64(fenko::trim(text));
    if (!peak) fenko::fail("{}: not a number", peak_file);
    const bool over = *peak >= kMemoryGoalKib;
    missed |= over;
    fenko::out("{:<20} 1 GiB input: {:.3f} s, peak memory {} KiB (goal: under {} KiB){}\n", name, seconds,
               *peak, kMemoryGoalKib, over ? "  MISSED" : "");
  }
  {
    const Run col = {{FENKO_BENCH_PEAK, peak_file, program("qzcol")}, lines};
    const double seconds = measure(col);
    const std::string text = fenko::or_fail(fenko::read_file(peak_file), "{}", peak_file);
    const auto peak = fenko::parse_u64(fenko::trim(text));
    if (!peak) fenko::fail("{}: not a number", peak_file);
    const auto size =
        static_cast<std::uint64_t>(fenko::or_fail(fenko::file_status(lines), "{}", lines).st_size);
    const std::uint64_t goal_kib = 3 * size / 1024 + kMemoryGoalKib;
    const bool over = *peak > goal_kib;
    missed |= over;
    fenko::out("{:<20} 64 MiB lines: {:.3f} s, peak memory {} KiB (goal: at most {} KiB){}\n", "col", seconds,
               *peak, goal_kib, over ? "  MISSED" : "");
  }
  ::unlink(peak_file.c_str());

  ::unlink(lines.c_str());
  ::unlink(bytes.c_str());
  ::unlink(big.c_str());
  fenko::exit(missed ? 1 : 0);
}
