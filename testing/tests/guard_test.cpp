// The guard in run(): chcpu and rtcwake never start unless the trees they
// write are a tmpfs of the child's namespace. Every run here that the guard
// lets through only reads (a summary, a list of modes) inside those trees.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace ft = fenko::testing;

namespace {

const std::string kRefused = "fenko-testing: setup failed: refused to run without a tmpfs over ";

// A run that the guard must refuse: a harness failure naming `dir`, status
// 125, and nothing from the program itself.
void expect_refused(const std::string& path, const ft::RunOptions& o, const std::string& dir) {
  SCOPED_TRACE(path);
  ft::RunResult r;
  EXPECT_NONFATAL_FAILURE(r = ft::run_path(path, o), kRefused + dir);
  EXPECT_EQ(r.status, 125);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.starts_with(kRefused + dir)) << r.err;
}

TEST(Guard, RefusesWithoutTmpfsTrees) {
  skip_unless_root();
  const std::string chcpu = ft::bin_path("qzchcpu");
  const std::string rtcwake = ft::bin_path("qzrtcwake");

  ft::RunOptions bare;
  expect_refused(chcpu, bare, "/sys/devices/system/cpu");
  expect_refused(rtcwake, bare, "/sys/devices/system/cpu");
  expect_refused(ft::commands_dir() + "/chcpu", bare, "/sys/devices/system/cpu");
  expect_refused(ft::commands_dir() + "/rtcwake", bare, "/sys/devices/system/cpu");

  ft::RunOptions no_power;
  no_power.trees["/sys/devices/system/cpu"] = {{"online", "0\n"}};
  no_power.trees["/sys/class"] = {};
  expect_refused(chcpu, no_power, "/sys/power");

  ft::RunOptions no_class = ft::with_hardware_trees(bare);
  no_class.trees.erase("/sys/class");
  no_class.trees["/sys/class/block"] = {};  // a tree below it is not enough
  expect_refused(rtcwake, no_class, "/sys/class");

  // A file bound over an attribute leaves its directory the kernel's.
  ft::RunOptions bound = no_power;
  bound.files["/sys/power/state"] = "";
  expect_refused(rtcwake, bound, "/sys/power");
}

TEST(Guard, LetsThroughWithTheTrees) {
  skip_unless_root();
  ft::RunOptions o;
  o.trees["/sys/devices/system/cpu"] = {{"online", "0-2\n"}, {"present", "0-3\n"}};
  ft::with_hardware_trees(o);
  EXPECT_EQ(o.trees.size(), 3u);
  EXPECT_EQ(o.trees["/sys/devices/system/cpu"].size(), 2u);  // kept
  ft::RunResult r = ft::run("qzchcpu", o);
  EXPECT_EQ(r.out, "CPUs online: 3\nCPUs present: 4\n");
  EXPECT_EQ(r.status, 0);

  o.args = {"-l"};
  r = ft::run_path(ft::commands_dir() + "/rtcwake", o);
  EXPECT_TRUE(r.out.starts_with("Available modes:\n")) << r.out;
  EXPECT_EQ(r.status, 0);
}

TEST(Guard, OtherProgramsNeedNoTrees) {
  EXPECT_TRUE(ft::needs_hardware_trees("qzchcpu"));
  EXPECT_TRUE(ft::needs_hardware_trees(ft::bin_path("qzrtcwake")));
  EXPECT_TRUE(ft::needs_hardware_trees(ft::commands_dir() + "/chcpu"));
  EXPECT_FALSE(ft::needs_hardware_trees("qzlscpu"));
  EXPECT_FALSE(ft::needs_hardware_trees(ft::commands_dir() + "/lscpu"));
  EXPECT_FALSE(ft::run("qzlscpu").out.empty());
}

}  // namespace
