// chcpu end to end, only ever inside the tmpfs trees that run() insists on:
// each attribute of the fake CPU tree is a link to a file of the test's
// temporary directory, so the test reads what was written, and a link to a
// file that does not exist shows that nothing is ever created.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::Case;
using fenko::testing::RunOptions;
using fenko::testing::TempDir;

constexpr std::string_view kProgram = "qzchcpu";

// One fake CPU tree for one run: `dir` owns the files, `options` holds the links to them that the
// program sees. A test builds it, runs the program with `options`, then looks at the files through
// read() and exists().
struct Cpus {
  // The links in `options` are plain paths into this object's `dir`, so a copy's options would
  // still lead to the files of the original.
  Cpus(const Cpus&) = delete;
  TempDir dir;
  RunOptions options;
  // attribute under /sys/devices/system/cpu -> content; a link to a file
  // named after it in `dir`. Attributes listed in `missing` link to nothing.
  Cpus(const std::map<std::string, std::string>& attributes, const std::vector<std::string>& missing = {}) {
    // operator[] makes the entry even when both arguments are empty, so a run without attributes
    // still gets its own tree in place of the machine's CPU directory.
    auto& tree = options.trees["/sys/devices/system/cpu"];
    for (const auto& [name, content] : attributes) tree[name] = "->" + dir.write(host_name(name), content);
    // dir.file() gives a path without making the file. The link therefore dangles: opening it
    // without O_CREAT fails with ENOENT, and an open that did create would leave a file that
    // exists() can find.
    for (const auto& name : missing) tree[name] = "->" + dir.file(host_name(name));
    fenko::testing::with_hardware_trees(options);
  }
  // Flattens an attribute into one file name, so no subdirectory is needed: "cpu1/online" becomes
  // "cpu1-online". The constructor, read() and exists() must all go through it to reach the same
  // file.
  static std::string host_name(std::string name) {
    std::replace(name.begin(), name.end(), '/', '-');
    return name;
  }
  // Reads the link's target in `dir`, so it returns what the program left there byte for byte,
  // line end included, after the run is over.
  std::string read(const std::string& name) const {
    return fenko::testing::read_bytes(dir.file(host_name(name)));
  }
  bool exists(const std::string& name) const {
    return ::access(dir.file(host_name(name)).c_str(), F_OK) == 0;
  }
};

// Without arguments the program counts the distinct CPUs of the two lists. A list it cannot read
// counts as 0 and changes neither the error output nor the status.
TEST(Chcpu, Summary) {
  skip_unless_root();
  struct Machine {
    std::string name;
    std::map<std::string, std::string> attributes;
    std::string out;
  };
  // "0-2,4" names 0, 1, 2 and 4, so 4 CPUs; "3,1,2-3" names 3 twice and counts 3. In the
  // unreadable case "online" is no valid UTF-8 and "present" has no file at all. The range
  // 0-4294967295 holds 4294967296 CPUs, which would wrap to 0 in 32 bits.
  const std::vector<Machine> machines = {
      {"ranges expanded", {{"online", "0-2,4\n"}, {"present", "0-7\n"}}, "CPUs online: 4\nCPUs present: 8\n"},
      {"distinct CPUs", {{"online", "3,1,2-3"}, {"present", "0-1,0-1"}}, "CPUs online: 3\nCPUs present: 2\n"},
      {"unreadable files count 0", {{"online", "\xff"}}, "CPUs online: 0\nCPUs present: 0\n"},
      {"counted in 64 bits",
       {{"online", "0-4294967295"}, {"present", ""}},
       "CPUs online: 4294967296\nCPUs present: 0\n"},
  };
  for (const auto& m : machines) {
    SCOPED_TRACE(m.name);
    Cpus cpus(m.attributes);
    // A case is the name, the arguments, the expected output, the expected error output and the
    // exit status, in that order.
    fenko::testing::expect_cases(kProgram, {{m.name, {}, m.out, "", 0}}, cpus.options);
  }
}

// Checks how a list is read by enabling it on six CPUs that start at "0": both the printed lines
// and the files must show the same CPUs.
TEST(Chcpu, Lists) {
  skip_unless_root();
  struct ListCase {
    std::string list;
    std::vector<int> cpus;  // written, in this order
  };
  // The CPUs come out ascending and once each: "5,0-2,1-3" overlaps in 1 and 2 and gives 0, 1, 2,
  // 3, 5. An item that is no number or range is passed over without a message, as are a reversed
  // range such as 3-1 and an open one such as 2-, and the status stays 0. A leading plus and
  // blanks around numbers are accepted.
  const std::vector<ListCase> cases = {
      {"3,1,2-3", {1, 2, 3}},
      {" 1 , 2 - 3 ", {1, 2, 3}},
      {"5,0-2,1-3", {0, 1, 2, 3, 5}},
      {"+4", {4}},
      {"3-1,a,1a,-1,2-,--,1-2-3,0x1", {}},
      {"", {}},
      {",,2,,", {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    std::map<std::string, std::string> attributes;
    // CPUs 0 to 5 cover every number the valid items name; a named CPU without a file would add an
    // error line and break the expected empty error output.
    for (int cpu = 0; cpu <= 5; ++cpu) attributes["cpu" + std::to_string(cpu) + "/online"] = "0";
    Cpus cpus(attributes);
    std::string out;
    for (int cpu : c.cpus) out += "CPU " + std::to_string(cpu) + ": enabled\n";
    fenko::testing::expect_cases(kProgram, {{c.list, {"-e", c.list}, out, "", 0}}, cpus.options);
    for (int cpu = 0; cpu <= 5; ++cpu) {
      const bool named = std::find(c.cpus.begin(), c.cpus.end(), cpu) != c.cpus.end();
      // The CPUs not named are checked too, so a list that is read too widely fails here even if
      // its output looked right.
      EXPECT_EQ(cpus.read("cpu" + std::to_string(cpu) + "/online"), named ? "1" : "0") << cpu;
    }
  }
}

// Enable, disable, configure, deconfigure and dispatch run in this order, whatever the order of
// the options. CPU 1 is named by both -e and -d, so it is enabled first and ends disabled.
TEST(Chcpu, ActionsInTheirFixedOrder) {
  skip_unless_root();
  // The contents tell a write from no write: "xx" holds neither digit the program writes, and its
  // second character must survive. It goes "xx", "1x" by -e, then "0x" by -d.
  Cpus cpus({{"cpu1/online", "xx"},
             {"cpu2/online", "1\n"},
             {"cpu1/configure", "0"},
             {"cpu2/configure", "1"},
             {"dispatching", "9"}},
            {"cpu9/online"});
  // CPU 9 links to nothing. Its failure is reported, the actions after it still run, and the
  // status stays 0.
  fenko::testing::expect_cases(
      kProgram,
      {{"every action, given in another order",
        {"-p", "vertical", "-g", "2", "-c", "1", "-d", "1-2", "-e", "1,9"},
        "CPU 1: enabled\nCPU 1: disabled\nCPU 2: disabled\nCPU 1: configured\nCPU 2: deconfigured\n"
        "CPU dispatching set to: vertical\n",
        "chcpu: CPU 9: No such file or directory (os error 2)\n",
        0}},
      cpus.options);
  // One write of one character at the start, nothing truncated or created.
  EXPECT_EQ(cpus.read("cpu1/online"), "0x");
  // The line end is still there, so only the first byte was overwritten and the file was not cut
  // to one character.
  EXPECT_EQ(cpus.read("cpu2/online"), "0\n");
  EXPECT_EQ(cpus.read("cpu1/configure"), "1");
  EXPECT_EQ(cpus.read("cpu2/configure"), "0");
  // Vertical is written as 1, horizontal as 0 further down.
  EXPECT_EQ(cpus.read("dispatching"), "1");
  EXPECT_FALSE(cpus.exists("cpu9/online"));

  // This run goes on from the files the first one left: cpu1/online is "0x" and becomes "1x",
  // dispatching is "1" and becomes "0". It has to stay after the checks above.
  fenko::testing::expect_cases(kProgram,
                               {{"long forms",
                                 {"--enable=1", "--dispatch", "horizontal"},
                                 "CPU 1: enabled\nCPU dispatching set to: horizontal\n",
                                 "",
                                 0}},
                               cpus.options);
  EXPECT_EQ(cpus.read("cpu1/online"), "1x");
  EXPECT_EQ(cpus.read("dispatching"), "0");
}

// A mode must match exactly, case included. A wrong mode or a failed write is reported on the
// error output, yet the status is 0.
TEST(Chcpu, Dispatch) {
  skip_unless_root();
  // Starts with the closing quote of the mode, so the empty mode gives '' in the message.
  const std::string unknown = "' (use horizontal or vertical)\n";
  {
    Cpus cpus(std::map<std::string, std::string>{{"dispatching", "5"}});
    fenko::testing::expect_cases(
        kProgram,
        {{"upper case", {"-p", "Vertical"}, "", "chcpu: unknown dispatch mode 'Vertical" + unknown, 0},
         {"empty", {"-p", ""}, "", "chcpu: unknown dispatch mode '" + unknown, 0}},
        cpus.options);
    // 5 is neither value a mode writes, so any write would show.
    EXPECT_EQ(cpus.read("dispatching"), "5");
  }
  // Here the attribute is a dangling link, so a valid mode reaches the open and fails there.
  Cpus none(std::map<std::string, std::string>{}, {"dispatching"});
  fenko::testing::expect_cases(kProgram,
                               {{"no dispatching file",
                                 {"-p", "horizontal"},
                                 "",
                                 "chcpu: cannot set dispatch mode: No such file or directory (os error 2)\n",
                                 0}},
                               none.options);
  EXPECT_FALSE(none.exists("dispatching"));
}

// Lines "CPU {first}: {word}" up to "CPU {last}: {word}" for the CPUs from
// first to last.
std::string lines(int first, int last, const std::string& prefix, const std::string& word) {
  // Stays empty when last is below first. The prefix goes before "CPU", as "chcpu: " does in error
  // lines.
  std::string text;
  for (int cpu = first; cpu <= last; ++cpu)
    text += prefix + "CPU " + std::to_string(cpu) + ": " + word + "\n";
  return text;
}

// A range is cut at 8191 or at the highest present CPU, whichever is larger, while a CPU named
// alone is tried however large its number. Without the cut, 0-4294967295 would mean over four
// billion attempts.
TEST(Chcpu, RangesReachNoFurtherThanThePossibleCpus) {
  skip_unless_root();
  const std::string missing = "No such file or directory (os error 2)";
  // Only CPUs 0 to 3 have an online file in these trees, so whatever the range, these four succeed
  // and the rest are missing.
  const std::string four_enabled = lines(0, 3, "", "enabled");
  struct Machine {
    std::string present;
    std::string list;
    std::string out;
    std::string err;
  };
  // With "0-3" present the full range ends at 8191, with "0-9999" at 9999. In the fourth list
  // 20000 and 4294967295 stand alone and are still tried, in ascending order after the range. With
  // an empty "present", 8190-8193 shrinks to 8190 and 8191.
  const std::vector<Machine> machines = {
      {"0-3\n", "0-9", four_enabled, lines(4, 9, "chcpu: ", missing)},
      {"0-3\n", "0-4294967295", four_enabled, lines(4, 8191, "chcpu: ", missing)},
      {"0-9999\n", "0-4294967295", four_enabled, lines(4, 9999, "chcpu: ", missing)},
      {"0-3\n", "4294967295,0-4294967295,20000", four_enabled,
       lines(4, 8191, "chcpu: ", missing) + "chcpu: CPU 20000: " + missing +
           "\nchcpu: CPU 4294967295: " + missing + "\n"},
      {"", "8190-8193", "", lines(8190, 8191, "chcpu: ", missing)},
  };
  for (const auto& m : machines) {
    SCOPED_TRACE(m.present + m.list);
    Cpus cpus({{"present", m.present},
               {"cpu0/online", "0"},
               {"cpu1/online", "0"},
               {"cpu2/online", "0"},
               {"cpu3/online", "0"}});
    fenko::testing::expect_cases(kProgram, {{m.list, {"-e", m.list}, m.out, m.err, 0}}, cpus.options);
  }
}

// A stdout pipe without a reader is no error: nothing is reported and the status is 0. Three CPUs
// are used so that the ones after the first lost line are checked as well.
TEST(Chcpu, ClosedOutputNeverStopsTheChanges) {
  skip_unless_root();
  Cpus cpus({{"cpu1/online", "0"}, {"cpu2/online", "0"}, {"cpu3/online", "0"}});
  RunOptions o = cpus.options;
  o.args = {"-e", "1,2,3"};
  o.stdout_reader_gone = true;
  const auto r = fenko::testing::run(kProgram, o);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  for (const char* cpu : {"cpu1/online", "cpu2/online", "cpu3/online"}) EXPECT_EQ(cpus.read(cpu), "1") << cpu;
}

// Another write failure is reported once; every CPU is still switched, and
// the lost output makes the status 1.
TEST(Chcpu, FullOutputNeverStopsTheChanges) {
  skip_unless_root();
  Cpus cpus({{"cpu1/online", "0"}, {"cpu2/online", "0"}, {"cpu3/online", "0"}});
  RunOptions o = cpus.options;
  o.args = {"-e", "1,2,3"};
  // Every write to /dev/full fails with ENOSPC, unlike the closed pipe, whose loss is passed over
  // in silence.
  o.stdout_file = "/dev/full";
  fenko::testing::expect_result(fenko::testing::run(kProgram, o), "",
                                "chcpu: write error: No space left on device (os error 28)\n", 1);
  for (const char* cpu : {"cpu1/online", "cpu2/online", "cpu3/online"}) EXPECT_EQ(cpus.read(cpu), "1") << cpu;
}

// An option without its value, a stray argument and an unknown option. The tree is empty, so even
// an accepted command line would find no CPU to switch.
TEST(Chcpu, UsageErrors) {
  skip_unless_root();
  Cpus cpus(std::map<std::string, std::string>{});
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{"-e"}, {"0"}, {"-x"}}) {
    RunOptions o = cpus.options;
    o.args = args;
    fenko::testing::expect_usage_error(fenko::testing::run(kProgram, o));
  }
}

}  // namespace
