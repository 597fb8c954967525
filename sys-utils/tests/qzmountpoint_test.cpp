// mountpoint end to end: the root, a tmpfs mounted in the test's private
// namespace, a bind mount of the same filesystem, relative operands of one
// component, lexical parents and failed queries.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::Case;
using fenko::testing::RunOptions;
using fenko::testing::TempDir;

// Messages on standard error begin with "mountpoint:", not with this name.
constexpr std::string_view kProgram = "qzmountpoint";

// {dir}/mnt: a tmpfs holding data and sub/; {dir}/plain/data: a directory on
// the disk; {dir}/bound: a file with another file of the same filesystem bound
// over it.
struct Fixture {
  // The paths stored in the options lie inside this directory, so the fixture has to outlive every
  // run that uses them.
  TempDir dir;
  RunOptions options;
  // Mount targets must exist before anything can be mounted on them, so the directories and the
  // file are made first. The mounts themselves are only recorded in the options; a run without
  // those options would see plain directories.
  Fixture() {
    ::mkdir(dir.file("mnt").c_str(), 0755);
    ::mkdir(dir.file("plain").c_str(), 0755);
    ::mkdir(dir.file("plain/data").c_str(), 0755);
    dir.write("bound", "original\n");
    options.trees[dir.file("mnt")] = {{"data", "x\n"}, {"sub/", ""}};
    options.files[dir.file("bound")] = "bound over\n";
  }
};

// Messages repeat the operand exactly as typed, slashes and dots included. Status 1 stands both
// for "not a mountpoint" and for a failed query, and only the text on standard error tells them
// apart; -q silences the answer but not the error.
TEST(Mountpoint, Answers) {
  skip_unless_root();
  Fixture f;
  const std::string mnt = f.dir.file("mnt");
  const std::string plain = f.dir.file("plain");
  // The answers fit a comparison of the operand's device with that of its lexical parent. For
  // mnt/.. the lexical parent is mnt, on the tmpfs, while the path itself resolves to the
  // directory on the disk, so the devices differ and it counts as a mountpoint. The bound file
  // shares its device with its parent, so that mount goes unnoticed.
  const std::vector<Case> cases = {
      {"the root", {"/"}, "/ is a mountpoint\n", "", 0},
      {"the root, repeated slashes", {"//"}, "// is a mountpoint\n", "", 0},
      {"a tmpfs", {mnt}, mnt + " is a mountpoint\n", "", 0},
      {"a tmpfs, trailing slash", {mnt + "/"}, mnt + "/ is a mountpoint\n", "", 0},
      {"a tmpfs, dot components",
       {f.dir.path() + "/./mnt/."},
       f.dir.path() + "/./mnt/. is a mountpoint\n",
       "",
       0},
      {"a directory in it", {mnt + "/sub"}, mnt + "/sub is not a mountpoint\n", "", 1},
      {"a file in it", {mnt + "/data"}, mnt + "/data is not a mountpoint\n", "", 1},
      {"lexical parent of mount/..", {mnt + "/.."}, mnt + "/.. is a mountpoint\n", "", 0},
      {"a plain directory", {plain + "/data"}, plain + "/data is not a mountpoint\n", "", 1},
      {"a bind mount of the same filesystem",
       {f.dir.file("bound")},
       f.dir.file("bound") + " is not a mountpoint\n",
       "",
       1},
      {"quiet, a mount point", {"-q", mnt}, "", "", 0},
      {"quiet, not one", {"--quiet", plain}, "", "", 1},
      {"-d and -x change nothing", {"-d", "-x", mnt}, mnt + " is a mountpoint\n", "", 0},
      {"long forms", {"--fs-devno", "--devno", "-q", plain}, "", "", 1},
      {"missing path",
       {plain + "/missing"},
       "",
       "mountpoint: " + plain + "/missing: No such file or directory (os error 2)\n",
       1},
      {"missing path, quiet",
       {"-q", plain + "/missing"},
       "",
       "mountpoint: " + plain + "/missing: No such file or directory (os error 2)\n",
       1},
      {"empty operand", {""}, "", "mountpoint: : No such file or directory (os error 2)\n", 1},
      {"not a directory on the way",
       {f.dir.file("bound") + "/x"},
       "",
       "mountpoint: " + f.dir.file("bound") + "/x: Not a directory (os error 20)\n",
       1},
  };
  fenko::testing::expect_cases(kProgram, cases, f.options);
}

TEST(Mountpoint, RelativeOperandsOfOneComponent) {
  skip_unless_root();
  Fixture f;
  struct Where {
    std::string cwd;
    std::vector<Case> cases;
  };
  // An operand such as "data" has no directory part, so its parent must be taken as the working
  // directory: data inside mnt shares its device, while mnt seen from above does not. For "." and
  // ".." the answer depends on where they lead, so ".." from mnt/sub is the mount itself.
  const std::vector<Where> places = {
      {f.dir.file("mnt"),
       {
           {". at the root of a mount", {"."}, ". is a mountpoint\n", "", 0},
           {"a file beside it", {"data"}, "data is not a mountpoint\n", "", 1},
           {"./name", {"./data"}, "./data is not a mountpoint\n", "", 1},
           {"a directory beside it, trailing slash", {"sub/"}, "sub/ is not a mountpoint\n", "", 1},
       }},
      {f.dir.file("mnt/sub"),
       {
           {". below a mount", {"."}, ". is not a mountpoint\n", "", 1},
           {".. is the mount", {".."}, ".. is a mountpoint\n", "", 0},
       }},
      {f.dir.path(),
       {
           {"a mount beside it", {"mnt"}, "mnt is a mountpoint\n", "", 0},
           {"a mount beside it, ./", {"./mnt"}, "./mnt is a mountpoint\n", "", 0},
           {"a plain directory", {"plain"}, "plain is not a mountpoint\n", "", 1},
           {"relative with two components", {"plain/data"}, "plain/data is not a mountpoint\n", "", 1},
           {"missing",
            {"-q", "nothing"},
            "",
            "mountpoint: nothing: No such file or directory (os error 2)\n",
            1},
       }},
      {"/",
       {
           {". at the root", {"."}, ". is a mountpoint\n", "", 0},
           {".. at the root", {".."}, ".. is a mountpoint\n", "", 0},
       }},
  };
  for (const auto& place : places) {
    SCOPED_TRACE(place.cwd);
    // A fresh copy for each place keeps the mounts and changes only the working directory. For mnt
    // that directory must be the mounted tmpfs, since the directory beneath it holds no data file.
    RunOptions o = f.options;
    o.cwd = place.cwd;
    fenko::testing::expect_cases(kProgram, place.cases, o);
  }
}

// The answer is the status, also when the reader of standard output has gone.
TEST(Mountpoint, ClosedOutputPipe) {
  skip_unless_root();
  Fixture f;
  RunOptions o = f.options;
  // The answer cannot be delivered, so the expected output is empty, but the status must still be
  // 0 or 1 as in a normal run and not death by SIGPIPE.
  o.stdout_reader_gone = true;
  fenko::testing::expect_cases(
      kProgram,
      {
          {"a plain directory", {f.dir.file("plain")}, "", "", 1},
          {"a tmpfs", {f.dir.file("mnt")}, "", "", 0},
          {"missing path",
           {f.dir.file("missing")},
           "",
           "mountpoint: " + f.dir.file("missing") + ": No such file or directory (os error 2)\n",
           1},
      },
      o);
}

// Exactly one operand is required: none and two are both rejected, as are an operand that is not
// UTF-8 and an unknown option.
TEST(Mountpoint, UsageErrors) {
  fenko::testing::expect_usage_error(fenko::testing::run(kProgram, std::vector<std::string>{}));
  fenko::testing::expect_usage_error(fenko::testing::run(kProgram, {"/", "/"}));
  fenko::testing::expect_usage_error(fenko::testing::run(kProgram, {"\xff"}));
  fenko::testing::expect_usage_error(fenko::testing::run(kProgram, {"-V", "/"}));
}

}  // namespace
