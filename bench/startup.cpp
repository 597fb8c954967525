// Start-up benchmark: runs each built program with a cheap invocation and a
// trivial C program linked with the same libraries alternately, and prints
// per program the median run times and the median of the per-pair ratios.
// Goal: every ratio at most 1.10; the exit status is 1 when one is above.
//
//   fenko_bench [-n RUNS] [PROGRAM...]
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "bench.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"

namespace {

constexpr double kGoal = 1.10;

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

// The programs linked with the hashing library, as " qzlogin qzsu ...".
bool needs_crypt(std::string_view binary) {
  const std::string_view list = FENKO_CRYPT_PROGRAMS;
  for (std::size_t at = list.find(binary); at != std::string_view::npos; at = list.find(binary, at + 1)) {
    const std::size_t end = at + binary.size();
    if (at > 0 && list[at - 1] == ' ' && (end == list.size() || list[end] == ' ')) return true;
  }
  return false;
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

  double load[1] = {0};
  ::getloadavg(load, 1);
  fenko::out("start-up, {} runs each, load {:.2f} (goal: ratio at most {:.2f})\n", runs, load[0], kGoal);
  fenko::out("{:<16} {:>12} {:>12} {:>7}  {}\n", "PROGRAM", "MEDIAN(us)", "TRIVIAL(us)", "RATIO",
             "INVOCATION");
  std::vector<std::string_view> over;
  for (const auto& p : kBuilt) {
    if (!only.empty() && std::find(only.begin(), only.end(), p.binary) == only.end()) continue;
    const std::string path = std::string(FENKO_BIN_DIR) + "/" + std::string(p.binary);
    if (::access(path.c_str(), X_OK) != 0) continue;
    const std::string trivial = needs_crypt(p.binary) ? FENKO_BENCH_TRIVIAL_CRYPT : FENKO_BENCH_TRIVIAL;
    std::vector<std::string> words = {path, "--help"};
    for (const auto& inv : invocations()) {
      if (inv.program != p.binary) continue;
      words = {path};
      words.insert(words.end(), inv.args.begin(), inv.args.end());
    }

    // Alternate the two so that both see the same machine state; the first
    // pair warms the page cache and is not counted.
    fenko::bench::timed_run(words);
    fenko::bench::timed_run({trivial});
    std::vector<double> program_times, trivial_times, ratios;
    for (std::uint32_t i = 0; i < runs; ++i) {
      const double tp = fenko::bench::timed_run(words).seconds;
      const double tt = fenko::bench::timed_run({trivial}).seconds;
      program_times.push_back(tp);
      trivial_times.push_back(tt);
      ratios.push_back(tp / tt);
    }
    const double ratio = fenko::bench::median(ratios);
    if (ratio > kGoal) over.push_back(p.binary);
    std::string shown;
    for (std::size_t i = 1; i < words.size(); ++i) shown += (i > 1 ? " " : "") + words[i];
    fenko::out("{:<16} {:>12.1f} {:>12.1f} {:>7.2f}  {}{}\n", p.binary,
               fenko::bench::median(program_times) * 1e6, fenko::bench::median(trivial_times) * 1e6, ratio,
               shown, ratio > kGoal ? "  (above the goal)" : "");
  }
  if (!over.empty()) {
    std::string names;
    for (auto name : over) names += (names.empty() ? "" : " ") + std::string(name);
    fenko::out("above {:.2f}: {}\n", kGoal, names);
  }
  fenko::exit(over.empty() ? 0 : 1);
}
