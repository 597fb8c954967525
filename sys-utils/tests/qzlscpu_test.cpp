// lscpu end to end: /proc/cpuinfo and /proc/sys/kernel/arch bound one file
// each, and a tree over /sys/devices/system/cpu with cpu0's topology lists.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::RunOptions;

// An empty string still makes a file with nothing in it, while an absent list makes no file. The
// cases use both.
struct Machine {
  std::string cpuinfo;
  std::string arch;
  std::optional<std::string> threads;  // no file when absent
  std::optional<std::string> cores;
};

RunOptions machine_options(const Machine& m) {
  RunOptions o;
  o.files["/proc/cpuinfo"] = m.cpuinfo;
  o.files["/proc/sys/kernel/arch"] = m.arch;
  auto& tree = o.trees["/sys/devices/system/cpu"];
  // The entry ending in a slash keeps the directory present even when neither list file is
  // written.
  tree["cpu0/topology/"] = "";
  if (m.threads) tree["cpu0/topology/thread_siblings_list"] = *m.threads;
  if (m.cores) tree["cpu0/topology/core_siblings_list"] = *m.cores;
  return o;
}

std::string summary(const std::string& arch, int cpus, const std::string& vendor, const std::string& model,
                    const std::string& mhz, unsigned long long threads, unsigned cores, unsigned sockets) {
  // The values start in column 22 on each line, and a value that is not known leaves its line in
  // place with nothing after the blanks.
  return "Architecture:        " + arch + "\nCPU(s):              " + std::to_string(cpus) +
         "\nVendor ID:           " + vendor + "\nModel name:          " + model +
         "\nCPU MHz:             " + mhz + "\nThread(s) per core:  " + std::to_string(threads) +
         "\nCore(s) per socket:  " + std::to_string(cores) +
         "\nSocket(s):           " + std::to_string(sockets) + "\n";
}

// The processors differ in their number alone, so the summary's vendor, model and speed do not
// show which entry they came from.
std::string processors(int n) {
  std::string text;
  for (int i = 0; i < n; ++i)
    text += "processor\t: " + std::to_string(i) +
            "\nvendor_id\t: GenuineTest\nmodel name\t: Test CPU\ncpu MHz\t\t: 1234.567\n\n";
  return text;
}

TEST(Lscpu, Summaries) {
  skip_unless_root();
  struct Case {
    std::string name;
    Machine machine;
    std::vector<std::string> args;
    std::string out;
  };
  const std::string four = summary("x86_64", 4, "GenuineTest", "Test CPU", "1234.567", 2, 1, 2);
  // The socket counts fit CPUs / (threads * cores), at least 1: 4 / (2 * 1) = 2 and 12 / (3 * 2) =
  // 2. A range such as "0-3" counts as one core. "0,,4" gives three threads, the empty piece
  // included, but two cores. An empty or undecodable arch falls back to x86_64, and one bad byte
  // in cpuinfo brings the CPU count to 0.
  const std::vector<Case> cases = {
      {"four processors, two threads, one core range",
       {processors(4), "x86_64\n", "0,2\n", "0-3\n"},
       {},
       four},
      {"-J and -e change nothing", {processors(4), "x86_64\n", "0,2\n", "0-3\n"}, {"-J", "-e"}, four},
      {"long forms", {processors(4), "x86_64\n", "0,2\n", "0-3\n"}, {"--json", "--extended"}, four},
      {"two commas in a row",
       {processors(12), " aarch64 \n", "0,,4", "0,,4"},
       {},
       summary("aarch64", 12, "GenuineTest", "Test CPU", "1234.567", 3, 2, 2)},
      {"no model name",
       {"processor : 0\nvendor_id : V\n", "x86_64", "0", "0"},
       {},
       summary("x86_64", 1, "V", "", "", 1, 1, 1)},
      {"nothing readable",
       {"", "", std::nullopt, std::nullopt},
       {},
       summary("x86_64", 0, "", "", "", 1, 1, 1)},
      {"cpuinfo not UTF-8, empty lists",
       {processors(2) + "\xff\n", "\xff", "", ""},
       {},
       summary("x86_64", 0, "", "", "", 1, 1, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions o = machine_options(c.machine);
    o.args = c.args;
    const auto r = fenko::testing::run("qzlscpu", o);
    fenko::testing::expect_result(r, c.out, "", 0);
  }
}

TEST(Lscpu, UsageErrors) {
  // No machine is set up and root is not asked for: wrong arguments must be refused whatever the
  // system holds.
  fenko::testing::expect_usage_error(fenko::testing::run("qzlscpu", {"extra"}));
  fenko::testing::expect_usage_error(fenko::testing::run("qzlscpu", {"-x"}));
}

}  // namespace
