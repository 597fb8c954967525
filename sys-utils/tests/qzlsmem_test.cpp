// lsmem end to end: /proc/meminfo bound over the kernel's file and a tree over
// /sys/devices/system/memory.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::RunOptions;

// Every expected listing starts with this line, even when the size is 0B.
const std::string kHeader = "RANGE                        SIZE    STATE\n";

// Right-aligns the size in 12 columns. The subtraction is unsigned, so a size longer than 12
// characters would wrap round and make the string constructor throw; the sizes passed here have at
// most 4.
std::string listing(const std::string& end, const std::string& size, const std::string& block) {
  return kHeader + "0x0000000000000000-0x" + end + " " + std::string(12 - size.size(), ' ') + size +
         "   online\n\nMemory block size:   " + block + "\nTotal online memory: " + size + "\n";
}

TEST(Lsmem, Listings) {
  skip_unless_root();
  struct Case {
    std::string name;
    std::string meminfo;
    std::optional<std::string> block_size;  // no file when absent
    std::vector<std::string> args;
    std::string out;
  };
  const std::string meminfo = "MemTotal:        8052736 kB\nMemFree:         1000000 kB\n";
  // 8052736 kB x 1024 = 8246001664 = 0x1eb800000, which makes the printed end exclusive. Divided
  // by 2^30 it is 7.68, shown as 7.7G.
  const std::string eight = listing("00000001eb800000", "7.7G", "128M");
  // The block size file is read as hexadecimal without a prefix: "1000" is 4096, shown as 4K, and
  // "80000000" is 2G. Text that does not parse that way falls back to 128M, the same as 0x8000000,
  // so those cases share one expected listing.
  const std::vector<Case> cases = {
      {"plain", meminfo, "8000000\n", {}, eight},
      {"-a and -J change nothing", meminfo, "8000000\n", {"-a", "-J"}, eight},
      {"long forms", meminfo, "8000000\n", {"--all", "--json"}, eight},
      {"a larger block", "MemTotal: 4194304 kB\n", "80000000", {}, listing("0000000100000000", "4G", "2G")},
      {"block size with a prefix: the default", meminfo, "0x8000000\n", {}, eight},
      {"block size empty: the default", meminfo, "", {}, eight},
      {"block size beyond f: the default", meminfo, "8000000g\n", {}, eight},
      {"no block size file: the default", meminfo, std::nullopt, {}, eight},
      {"unreadable meminfo", "\xff", "1000", {}, listing("0000000000000000", "0B", "4K")},
      {"no MemTotal line",
       "MemFree: 5 kB\n MemTotal: 5 kB\n",
       "1000",
       {},
       listing("0000000000000000", "0B", "4K")},
      {"MemTotal not a number", "MemTotal: lots kB\n", "1000", {}, listing("0000000000000000", "0B", "4K")},
      {"one KiB", "MemTotal: 1 kB\n", "1", {}, listing("0000000000000400", "1K", "1B")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions o;
    o.args = c.args;
    o.files["/proc/meminfo"] = c.meminfo;
    auto& tree = o.trees["/sys/devices/system/memory"];
    tree["memory0/"] = "";
    // An absent value leaves the file out of the tree, which is a different case from an empty
    // file.
    if (c.block_size) tree["block_size_bytes"] = *c.block_size;
    const auto r = fenko::testing::run("qzlsmem", o);
    fenko::testing::expect_result(r, c.out, "", 0);
  }
}

TEST(Lsmem, UsageErrors) {
  // Neither call needs a fixture or root, because the arguments are rejected.
  fenko::testing::expect_usage_error(fenko::testing::run("qzlsmem", {"extra"}));
  fenko::testing::expect_usage_error(fenko::testing::run("qzlsmem", {"-b"}));
}

}  // namespace
