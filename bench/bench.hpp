// What the run-time benchmarks share: the wall time of one run of a program,
// medians, and their command line "[-n RUNS] [DIR]".
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fenko/runtime.hpp"
#include "fenko/text.hpp"

namespace fenko::bench {

inline double seconds_now() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// One run of a program: its wall time from spawn to exit and its wait status.
struct Timed {
  double seconds;
  int status;
};

// One run, standard input from `input`, standard output on `output` (made or
// emptied), standard error on /dev/null, the environment `env` (empty unless
// given); whatever its exit status.
inline Timed timed_run(std::vector<std::string> words, const std::string& input = "/dev/null",
                       const std::string& output = "/dev/null", std::vector<std::string> env = {}) {
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const double start = seconds_now();
  pid_t pid;
  const int rc = ::posix_spawn(&pid, words[0].c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) fail("{}: cannot start: {}", words[0], os_error_text(rc));
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
  }
  return {seconds_now() - start, status};
}

// The wall time of one run as timed_run makes it; the run must succeed.
inline double time_run(std::vector<std::string> words, const std::string& input = "/dev/null",
                       const std::string& output = "/dev/null", std::vector<std::string> env = {}) {
  const std::string program = words[0];
  const Timed timed = timed_run(std::move(words), input, output, std::move(env));
  if (!WIFEXITED(timed.status) || WEXITSTATUS(timed.status) != 0) fail("{} failed", program);
  return timed.seconds;
}

inline double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Median times of two runs taken alternately, after one uncounted run of
// each; `measure(run)` gives the wall time of one run.
template <typename Run, typename Measure>
std::pair<double, double> time_pair(const Run& a, const Run& b, std::uint32_t runs, Measure measure) {
  measure(a);
  measure(b);
  std::vector<double> ta, tb;
  for (std::uint32_t i = 0; i < runs; ++i) {
    ta.push_back(measure(a));
    tb.push_back(measure(b));
  }
  return {median(ta), median(tb)};
}

// "[-n RUNS] [DIR]", each with its default.
struct Options {
  std::uint32_t runs;
  std::string dir;
};
inline Options parse_options(int argc, char** argv, Options options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-n" && i + 1 < argc) {
      auto n = parse_u32(argv[++i]);
      if (!n || *n == 0) fail("-n needs a positive number");
      options.runs = *n;
    } else {
      options.dir = arg;
    }
  }
  return options;
}

}  // namespace fenko::bench
