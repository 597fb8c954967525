// RunOptions::binds: paths of the test bound over paths in the child's own
// mount namespace: a file, a directory, an executable; and RunOptions::mounts.
#include <gtest/gtest.h>

#include <string>

#include "fenko/testing.hpp"
#include "probe_path.hpp"

namespace ft = fenko::testing;

namespace {

// Each case binds or mounts something for one run of the probe and compares what the probe prints
// with what was put there. Several cases also look at the same path from a run without the option,
// to show that the change stayed in the first child's namespace. The fixture skips its cases
// without root; the check for relative paths stands outside it, since those runs are refused with
// an exception.
class Binds : public ::testing::Test {
 protected:
  void SetUp() override { skip_unless_root(); }
};

TEST_F(Binds, FileOverAProcFileSeesLaterChanges) {
  ft::TempDir dir;
  const std::string table = dir.write("interrupts", "first\n");
  ft::RunOptions o;
  o.args = {"read", "/proc/interrupts"};
  o.binds["/proc/interrupts"] = table;
  EXPECT_EQ(ft::run_path(probe_path(), o).out, "first\n");
  // "second" is six bytes, just like "first\n", so writing it at offset 0 leaves nothing of the
  // old text behind.
  ft::write_bytes(table, 0, "second");
  EXPECT_EQ(ft::run_path(probe_path(), o).out, "second");
}

TEST_F(Binds, DirectoryOverADirectory) {
  ft::TempDir source, target;
  source.write("inside", "abc");
  ft::RunOptions o;
  o.args = {"tree", target.path()};
  o.binds[target.path()] = source.path();
  // The size in brackets is that of "abc", three bytes.
  EXPECT_EQ(ft::run_path(probe_path(), o).out, "inside (3)\n");
  // Nothing leaks out of the child's namespace.
  EXPECT_EQ(ft::run_path(probe_path(), {.args = {"tree", target.path()}}).out, "");
}

TEST_F(Binds, ExecutableOverAFileThatIsRun) {
  ft::TempDir dir;
  const std::string target = dir.write("program", "not a program", 0755);
  ft::RunOptions o;
  o.args = {"args"};
  o.argv0 = "prog";
  o.binds[target] = probe_path();
  const ft::RunResult r = ft::run_path(target, o);
  // The first line is the chosen argv0 and not the target path; "args" both selects the probe's
  // mode and is printed as an argument.
  EXPECT_EQ(r.out, "[prog]\n[args]\n");
  EXPECT_EQ(r.status, 0);
}

TEST_F(Binds, AlongsideFilesAndTrees) {
  ft::TempDir dir;
  ft::RunOptions o;
  o.args = {"tree", "/etc"};
  // Tree and bind supply the same file with different lengths, "tree" with 4 bytes and "bound"
  // with 5, so the size 5 below shows that the bind lies on top.
  o.trees["/etc"] = {{"fstab", "tree"}};
  o.binds["/etc/fstab"] = dir.write("fstab", "bound");
  EXPECT_EQ(ft::run_path(probe_path(), o).out, "fstab (5)\n");
}

TEST_F(Binds, TmpfsMountedWithAChosenSource) {
  ft::TempDir dir;
  // The literal is split because a hex escape takes in every hex digit after it, and "b" is one.
  const std::string target = dir.file(
      "a\x1b"
      "b");
  // The mount point has to exist before the run; the trailing slash makes the entry a directory.
  ft::write_tree(dir.path(), {{"a\x1b"
                               "b/",
                               ""}});
  ft::RunOptions o;
  o.args = {"read", "/proc/self/mounts"};
  o.mounts[target] = "/dev/fixture\x07";
  // The kernel escapes only blank, tab, newline and backslash.
  const auto r = ft::run_path(probe_path(), o);
  // The newline in front ties the match to the start of a mount line, so the source is compared as
  // a whole.
  EXPECT_NE(r.out.find("\n/dev/fixture\x07 " + target + " tmpfs rw"), std::string::npos) << r.out;
  EXPECT_EQ(ft::run_path(probe_path(), {.args = {"read", "/proc/self/mounts"}}).out.find(target),
            std::string::npos);
}

TEST(BindsOptions, PathsMustBeAbsolute) {
  ft::RunOptions o;
  o.binds["relative"] = "/tmp";
  EXPECT_THROW(ft::run_path(probe_path(), o), std::invalid_argument);
  // The key is absolute here, so it is the relative source that gets refused.
  o.binds = {{"/tmp", "relative"}};
  EXPECT_THROW(ft::run_path(probe_path(), o), std::invalid_argument);
  o.binds.clear();
  o.mounts["relative"] = "none";
  EXPECT_THROW(ft::run_path(probe_path(), o), std::invalid_argument);
}

}  // namespace
