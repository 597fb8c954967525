/*
 * Checks the front end that picks a builder by type, starts it as mkfs.<type> with the device as
 * its operand and passes its result on. The fixture tests put small shell scripts on the PATH, and
 * a log of their calls shows which one ran and with which arguments. The last test uses the
 * suite's real builders instead and looks at the images they write. The log carries over between
 * runs, so it is cleared before each case that expects an entry.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "mkfs_fixture.hpp"

namespace {

using fenko::testing::read_bytes;
using fenko::testing::run;
using fenko::testing::RunOptions;
using fenko::testing::TempDir;

// Fixture builders on a PATH that holds nothing else; each ends with a
// chosen status or signal.
class MkfsFrontEnd : public mkfs_fixture::FixturePath {
 protected:
  void SetUp() override {
    // The base class has to set up first, since the scripts below are placed in what it prepares.
    FixturePath::SetUp();
    script("mkfs.ext2", "printf 'ext2 out\\n'\nprintf 'ext2 err\\n' >&2\nexit 0");
    script("mkfs.three", "exit 3");
    script("mkfs.MiXed", "exit 7");
    // $$ is the script's own process, so the signal ends it before exit 0. If the signal had no
    // effect, the status would be 0 and the case would fail.
    script("mkfs.killed", "kill -KILL $$\nexit 0");
    script("mkfs.terminated", "kill -TERM $$\nexit 0");
    // Present but without execute permission, which gives "Permission denied" and not "No such
    // file or directory".
    not_executable("mkfs.plain");
  }

  fenko::testing::RunResult mkfs(std::vector<std::string> args) const {
    return run_program("qzmkfs", std::move(args));
  }
};

struct Case {
  std::string name;
  std::vector<std::string> args;
  int status;
  std::string out;
  std::string err;
  std::string log;
};

TEST_F(MkfsFrontEnd, StartsTheBuilderAndPassesItsStatusOn) {
  // An ordinary exit code comes back unchanged, 3 as 3, while a builder ended by a signal gives 1.
  // The log shows that neither the type nor the verbose flag is handed to the builder. The type is
  // used exactly as typed: upper case is kept, and an empty one looks for "mkfs.". After "--" even
  // "-odd" is a device.
  const std::vector<Case> cases = {
      {"default type", {"disk"}, 0, "ext2 out\n", "ext2 err\n", "mkfs.ext2:[disk]\n"},
      {"verbose line before the builder runs",
       {"-V", "disk"},
       0,
       "ext2 out\n",
       "mkfs: calling mkfs.ext2 disk\next2 err\n",
       "mkfs.ext2:[disk]\n"},
      {"options after the device",
       {"disk", "--verbose"},
       0,
       "ext2 out\n",
       "mkfs: calling mkfs.ext2 disk\next2 err\n",
       "mkfs.ext2:[disk]\n"},
      {"exit code passed on", {"-t", "three", "/dev/x"}, 3, "", "", "mkfs.three:[/dev/x]\n"},
      {"long type option", {"--type=three", "img"}, 3, "", "", "mkfs.three:[img]\n"},
      {"type taken as typed", {"-t", "MiXed", "img"}, 7, "", "", "mkfs.MiXed:[img]\n"},
      {"killed builder", {"-t", "killed", "img"}, 1, "", "", "mkfs.killed:[img]\n"},
      {"terminated builder", {"-t", "terminated", "img"}, 1, "", "", "mkfs.terminated:[img]\n"},
      {"device after --", {"-t", "three", "--", "-odd"}, 3, "", "", "mkfs.three:[-odd]\n"},
      {"unknown type",
       {"-t", "nosuch", "img"},
       1,
       "",
       "mkfs: mkfs.nosuch: No such file or directory (os error 2)\n",
       ""},
      {"unknown type, verbose",
       {"-V", "-t", "nosuch", "img"},
       1,
       "",
       "mkfs: calling mkfs.nosuch img\nmkfs: mkfs.nosuch: No such file or directory (os error 2)\n",
       ""},
      {"empty type", {"-t", "", "img"}, 1, "", "mkfs: mkfs.: No such file or directory (os error 2)\n", ""},
      {"builder not executable",
       {"-t", "plain", "img"},
       1,
       "",
       "mkfs: mkfs.plain: Permission denied (os error 13)\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clear_log();
    auto r = mkfs(c.args);
    // The verbose line and the builder's own errors share one stream, so the comparison also fixes
    // their order: the front end's line must be written out before the builder starts.
    fenko::testing::expect_result(r, c.out, c.err, c.status);
    EXPECT_EQ(log(), c.log);
  }
}

TEST_F(MkfsFrontEnd, UsageErrorsStartNothing) {
  // Covers a missing or surplus device, an unknown option, a type without a value and a type given
  // twice. The last is refused even though both values are equal.
  const std::vector<std::vector<std::string>> cases = {
      {}, {"-V"}, {"disk", "extra"}, {"disk", "-x"}, {"-t"}, {"-t", "three", "-t", "three", "disk"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(mkfs_fixture::joined(args));
    auto r = mkfs(args);
    fenko::testing::expect_usage_error(r);
    EXPECT_EQ(log(), "");
  }
}

TEST_F(MkfsFrontEnd, Help) {
  fenko::testing::expect_help("qzmkfs",
                              "Build a Linux filesystem\n\n"
                              "Usage: qzmkfs [OPTIONS] <DEVICE>\n\n"
                              "Arguments:\n"
                              "  <DEVICE>  Device\n\n"
                              "Options:\n"
                              "  -t, --type <FS_TYPE>  Filesystem type [default: ext2]\n"
                              "  -V, --verbose         Verbose\n"
                              "  -h, --help            Print help\n",
                              program_options());
  EXPECT_EQ(log(), "");
}

// The suite's own builders under their command names.
TEST(MkfsIntegration, BuildsWithTheSuitesBuilders) {
  TempDir dir;
  auto with_commands = [&](std::vector<std::string> args) {
    RunOptions options;
    options.args = std::move(args);
    // With the command directory as the whole PATH, a builder installed on the system cannot be
    // picked up in place of the suite's own.
    options.env =
        std::vector<std::string>{"PATH=" + fenko::testing::commands_dir(), "LC_ALL=C", "NO_COLOR=1"};
    // Relative device names in the calls below therefore end up in the temporary directory, where
    // read_bytes looks for them.
    options.cwd = dir.path();
    return run("qzmkfs", options);
  };

  // A relative device: the builder runs in the front end's directory.
  auto r = with_commands({"-t", "minix", "disk.img"});
  fenko::testing::expect_result(r, "mkfs.minix: Minix v1 filesystem created on disk.img\n",
                                "mkfs.minix: 2048 blocks of 1024 bytes, max size 2 MiB\n", 0);
  const std::string image = read_bytes(dir.file("disk.img"));
  ASSERT_EQ(image.size(), 2097152u);
  EXPECT_EQ(
      image.substr(1024, 20),
      std::string("\xAA\x02\x00\x08\x01\x00\x01\x00\x1A\x00\x00\x00\xFF\xFF\xFF\x7F\x7F\x13\x00\x00", 20));

  r = with_commands({"-V", "-t", "bfs", "b.img"});
  fenko::testing::expect_result(r, "mkfs.bfs: b.img has been successfully formatted (2048 blocks)\n",
                                "mkfs: calling mkfs.bfs b.img\n", 0);
  // 2048 blocks of 512 bytes, half the size of the minix image with the same block count.
  EXPECT_EQ(read_bytes(dir.file("b.img")).size(), 1048576u);
  EXPECT_EQ(read_bytes(dir.file("b.img"), 0, 4), "\xCE\xFA\xAD\x1B");

  // The cramfs builder needs two operands; the front end passes one, and
  // ends with the builder's usage status.
  r = with_commands({"-t", "cramfs", "."});
  fenko::testing::expect_usage_error(r);

  // Without -t the type is ext2, and the command directory has no such builder, so the lookup
  // fails even though disk.img exists from the first call.
  r = with_commands({"disk.img"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "mkfs: mkfs.ext2: No such file or directory (os error 2)\n");
}

}  // namespace
