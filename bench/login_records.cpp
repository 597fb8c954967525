// Record-file benchmarks of the login programs:
// - faillog on a sparse file whose highest user ID is 10^8 against
//   dd bs=64K reading the same file; goal at most 2 times dd's time;
// - last and lastb listing 1,000,000 records: peak memory under 8 MiB each;
// - lastb and last on the same records with TZ unset against TZ set to the
//   same zone (":/etc/localtime", the same output); goal at most 1.05.
//
//   fenko_bench_login_records [-n RUNS] [DIR]     (DIR: where the files go, default /var/tmp)
//
// Times are medians of RUNS runs taken alternately after one pair that warms
// the page cache. The exit status is 1 when a goal is missed.
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench.hpp"
#include "fenko/bytes.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"

namespace {

constexpr std::uint64_t kHighestId = 100'000'000;
constexpr std::size_t kFaillogSize = 32;
constexpr std::size_t kUtmpSize = 384;
constexpr std::uint64_t kRecords = 1'000'000;
constexpr std::uint64_t kMemoryGoalKib = 8 * 1024;

struct Run {
  std::vector<std::string> words;  // the program's path first
  std::vector<std::string> env;
};

double measure(const Run& run) {
  return fenko::bench::time_run(run.words, "/dev/null", "/dev/null", run.env);
}

std::string program(std::string_view name) {
  return std::string(FENKO_BIN_DIR) + "/" + std::string(name);
}

// A failure file of user IDs 0 to 10^8 with failures of a few users only:
// the rest is holes.
void write_faillog(const std::string& path) {
  auto fd = fenko::or_fail(fenko::open_file(path, O_WRONLY | O_CREAT | O_TRUNC, 0644), "{}", path);
  if (::ftruncate(fd.get(), static_cast<off_t>((kHighestId + 1) * kFaillogSize)) != 0)
    fenko::fail("{}: {}", path, fenko::Error::last_os());
  for (const std::uint64_t uid : {std::uint64_t{0}, std::uint64_t{1000}, std::uint64_t{65534}, kHighestId}) {
    std::array<std::uint8_t, kFaillogSize> record{};
    fenko::store_le16(record, 3);
    fenko::or_fail(fenko::pwrite_all(fd.get(), record.data(), record.size(), uid * kFaillogSize), "{}", path);
  }
}

// 1,000,000 login records: logins and logouts of a few users, and failed
// logins, a minute apart, written in pieces.
void write_records(const std::string& path) {
  auto fd = fenko::or_fail(fenko::open_file(path, O_WRONLY | O_CREAT | O_TRUNC, 0644), "{}", path);
  static const char* const kUsers[] = {"root", "alice", "bob", "carol", "daemon", "www-data"};
  std::string chunk;
  for (std::uint64_t i = 0; i < kRecords; ++i) {
    std::array<std::uint8_t, kUtmpSize> r{};
    const auto put = [&](std::size_t at, std::string_view text) {
      text.copy(reinterpret_cast<char*>(r.data()) + at, text.size());
    };
    fenko::store_le16(r, i % 5 == 4 ? 6 : (i % 2 == 0 ? 7 : 8));
    put(8, "pts/" + std::to_string(i % 40));
    put(44, kUsers[i % 6]);
    put(76, "10.0." + std::to_string(i % 256) + ".7");
    fenko::store_le32(std::span(r).subspan(340), static_cast<std::uint32_t>(1'600'000'000 + i * 60));
    chunk.append(reinterpret_cast<const char*>(r.data()), r.size());
    if (chunk.size() >= (1u << 20) || i + 1 == kRecords) {
      fenko::or_fail(fenko::write_all(fd.get(), chunk), "{}", path);
      chunk.clear();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_command_name("bench");
  const auto [runs, dir] = fenko::bench::parse_options(argc, argv, {5, "/var/tmp"});
  const std::string stem = dir + "/fenko-bench-login." + std::to_string(::getpid());
  const std::string faillog = stem + ".faillog", records = stem + ".records";
  write_faillog(faillog);
  write_records(records);
  bool missed = false;

  {
    const Run run = {{program("qzfaillog"), "-f", faillog}, {}};
    const Run dd = {{"/usr/bin/dd", "if=" + faillog, "of=/dev/null", "bs=64K"}, {}};
    const auto [t_run, t_dd] = fenko::bench::time_pair(run, dd, runs, measure);
    const double ratio = t_run / t_dd;
    missed |= ratio > 2.0;
    fenko::out(
        "{:<24} highest user ID 10^8: {:.3f} s, dd bs=64K: {:.3f} s, ratio {:.2f} (goal: at most 2.00){}\n",
        "faillog", t_run, t_dd, ratio, ratio > 2.0 ? "  MISSED" : "");
  }

  // Each listing runs as the child of the small peak program, which writes
  // the child's maximum resident size into a file.
  const std::string peak_file = stem + ".peak";
  for (const std::string_view name : {"last", "lastb"}) {
    const Run run = {{FENKO_BENCH_PEAK, peak_file, program("qz" + std::string(name)), "-f", records}, {}};
    const double seconds = measure(run);
    const std::string text = fenko::or_fail(fenko::read_file(peak_file), "{}", peak_file);
    const auto peak = fenko::parse_u64(fenko::trim(text));
    if (!peak) fenko::fail("{}: not a number", peak_file);
    const bool over = *peak >= kMemoryGoalKib;
    missed |= over;
    fenko::out("{:<24} 1,000,000 records: {:.3f} s, peak memory {} KiB (goal: under {} KiB){}\n", name,
               seconds, *peak, kMemoryGoalKib, over ? "  MISSED" : "");
  }
  ::unlink(peak_file.c_str());

  for (const std::string_view name : {"lastb", "last"}) {
    const std::vector<std::string> words = {program("qz" + std::string(name)), "-f", records};
    const auto [t_unset, t_set] =
        fenko::bench::time_pair(Run{words, {}}, Run{words, {"TZ=:/etc/localtime"}}, runs, measure);
    const double ratio = t_unset / t_set;
    missed |= ratio > 1.05;
    fenko::out(
        "{:<24} 1,000,000 records, TZ unset: {:.3f} s, TZ set: {:.3f} s, ratio {:.2f} (goal: at most "
        "1.05){}\n",
        name, t_unset, t_set, ratio, ratio > 1.05 ? "  MISSED" : "");
  }

  ::unlink(faillog.c_str());
  ::unlink(records.c_str());
  fenko::exit(missed ? 1 : 0);
}
