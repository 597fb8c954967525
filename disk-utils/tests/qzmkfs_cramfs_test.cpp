/*
 * Runs the cramfs builder as a separate program on small source directories and compares its
 * output streams, exit status and image file with fixed values. A successful run is held to one
 * 76-byte image from expected_image, in which only the 16-byte name field varies; the contents of
 * the source never reach it. The failing runs check instead that no output file appears. Sources
 * and outputs live in a TempDir, and a source directory has to be made before the run that names
 * it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "mkfs_fixture.hpp"

namespace {

using fenko::testing::read_bytes;
using fenko::testing::run;
using fenko::testing::RunOptions;
using fenko::testing::TempDir;
using mkfs_fixture::hex;
using mkfs_fixture::zeros;

// The whole image for a filesystem name field of 16 bytes.
std::string expected_image(const std::string& name16) {
  // The parts add up to 8 + 8 + 16 + 12 + 4 + 16 + 4 + 8 = 76 bytes, and the 4C in the second
  // little-endian word stores that same size. The name starts at offset 48 and the root mode at
  // offset 64, where 6D 41 reads as 0x416D, octal 040555. name16 goes in as given, so a string of
  // another length would shift the mode and change the total.
  return hex("45 3D CD 28 4C 00 00 00") + zeros(8) + "Compressed ROMFS" + zeros(12) + hex("01 00 00 00") +
         name16 + hex("6D 41 00 00") + zeros(8);
}

void make_dir(const std::string& path) {
  // A fatal assertion ends only this helper: the calling test is marked as failed but carries on
  // with its next statement.
  ASSERT_EQ(::mkdir(path.c_str(), 0755), 0);
}

TEST(MkfsCramfs, EmptyDirectoryImage) {
  TempDir dir;
  const std::string src = dir.file("src");
  make_dir(src);
  const std::string out = dir.file("out.img");
  auto r = run("qzmkfs_cramfs", {src, out});
  fenko::testing::expect_result(r, "mkfs.cramfs: " + out + " successfully created from " + src + "\n", "", 0);
  const std::string image = read_bytes(out);
  ASSERT_EQ(image.size(), 76u);
  EXPECT_EQ(image, expected_image(zeros(16)));
}

// The count covers the direct children of the source, hidden ones included: a, b, .hidden and sub
// make 4, while x and y inside sub are not counted. The image is still the one an empty directory
// gives.
TEST(MkfsCramfs, VerboseCountsEntriesButPacksNothing) {
  TempDir dir;
  const std::string src = dir.file("src");
  make_dir(src);
  dir.write("src/a", "alpha");
  dir.write("src/b", "beta");
  dir.write("src/.hidden", "gamma");
  make_dir(dir.file("src/sub"));
  dir.write("src/sub/x", "x");
  dir.write("src/sub/y", "y");
  const std::string out = dir.file("out.img");

  auto r = run("qzmkfs_cramfs", {"-v", src, out});
  // The creating and success lines belong to standard output, the packing details to standard
  // error. The double space before "entries" is part of the expected text.
  fenko::testing::expect_result(r,
                                "mkfs.cramfs: creating cramfs from " + src + " to " + out +
                                    "\nmkfs.cramfs: " + out + " successfully created from " + src + "\n",
                                "mkfs.cramfs: packing " + src + " (4  entries) into " + out +
                                    "\n"
                                    "mkfs.cramfs: total size 76 bytes\n"
                                    "mkfs.cramfs: root inode mode=0o40555\n"
                                    "mkfs.cramfs: wrote 76 bytes to " +
                                    out + "\n",
                                0);
  EXPECT_EQ(read_bytes(out), expected_image(zeros(16)));
}

TEST(MkfsCramfs, FilesystemName) {
  struct Case {
    std::vector<std::string> options;
    std::string field;
    std::string volume_line;  // with -v
  };
  // The field takes the first 16 bytes and pads a shorter name with zeros: "abc" gets 13 of them,
  // a 16-byte name has no terminator, and the 20-byte name loses "-xyz". The cut counts bytes, not
  // characters: seven two-byte letters and z fill 15 bytes, so only the first byte of the last
  // letter fits. The volume line still prints the full name, and an empty name prints no such
  // line.
  const std::vector<Case> cases = {
      {{"-n", "abc"}, "abc" + zeros(13), "mkfs.cramfs: volume name: abc\n"},
      {{"--name", "exactly16bytes!!"}, "exactly16bytes!!", "mkfs.cramfs: volume name: exactly16bytes!!\n"},
      {{"-n", "twenty-byte-name-xyz"},
       "twenty-byte-name",
       "mkfs.cramfs: volume name: twenty-byte-name-xyz\n"},
      {{"--name="}, zeros(16), ""},
      {{"-n", "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9z\xc3\xa9"},
       "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9z\xc3",
       "mkfs.cramfs: volume name: \xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9z\xc3\xa9\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options.back());
    TempDir dir;
    const std::string src = dir.file("src");
    make_dir(src);
    const std::string out = dir.file("out.img");
    std::vector<std::string> args = c.options;
    args.insert(args.begin(), "-v");
    args.push_back(src);
    args.push_back(out);
    auto r = run("qzmkfs_cramfs", args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "mkfs.cramfs: creating cramfs from " + src + " to " + out + "\n" + c.volume_line +
                         "mkfs.cramfs: " + out + " successfully created from " + src + "\n");
    EXPECT_EQ(read_bytes(out), expected_image(c.field));
  }
}

// The old file is empty, shorter than the image or longer than it. An exact match in the three
// cases shows that the builder neither depends on the old length nor leaves a tail of z bytes
// behind.
TEST(MkfsCramfs, ExistingOutputBecomes76Bytes) {
  TempDir dir;
  const std::string src = dir.file("src");
  make_dir(src);
  for (std::size_t size : {0u, 10u, 100000u}) {
    SCOPED_TRACE(size);
    const std::string out = dir.write("out.img", std::string(size, 'z'));
    auto r = run("qzmkfs_cramfs", {src, out});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_bytes(out), expected_image(zeros(16)));
  }
}

TEST(MkfsCramfs, Failures) {
  TempDir dir;
  const std::string src = dir.file("src");
  make_dir(src);
  const std::string file = dir.write("plain", "data");
  const std::string missing = dir.file("missing");
  const std::string out = dir.file("out.img");
  const std::string bad_out = dir.file("no/dir/out.img");
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string out;
    std::string err;
    bool output_created;
  };
  // The first five cases fail on the source and the last two on the output. The verbose case shows
  // that the creating line is printed before the source is examined, so it appears even though the
  // run fails.
  const std::vector<Case> cases = {
      {"missing directory",
       {missing, out},
       "",
       "mkfs.cramfs: No such file or directory (os error 2)\n",
       false},
      {"missing directory, verbose",
       {"-v", missing, out},
       "mkfs.cramfs: creating cramfs from " + missing + " to " + out + "\n",
       "mkfs.cramfs: No such file or directory (os error 2)\n",
       false},
      {"not reachable", {file + "/x", out}, "", "mkfs.cramfs: Not a directory (os error 20)\n", false},
      {"a file", {file, out}, "", "mkfs.cramfs: " + file + " is not a directory\n", false},
      {"a device", {"/dev/null", out}, "", "mkfs.cramfs: /dev/null is not a directory\n", false},
      {"output in a missing directory",
       {src, bad_out},
       "",
       "mkfs.cramfs: No such file or directory (os error 2)\n",
       false},
      {"output is a directory", {src, src}, "", "mkfs.cramfs: Is a directory (os error 21)\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = run("qzmkfs_cramfs", c.args);
    fenko::testing::expect_result(r, c.out, c.err, 1);
    // The cases share one directory, so an out.img left behind by one of them would also fail
    // those after it.
    EXPECT_NE(::access(out.c_str(), F_OK), 0);
  }
}

TEST(MkfsCramfs, UnlistableDirectoryCountsZero) {
  // Root is needed because the run gives up its privileges; root itself could list the directory
  // whatever its mode, and the count would be 1.
  skip_unless_root();
  TempDir dir;
  // The unprivileged builder has to pass through this directory to reach both the source and the
  // output.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  const std::string src = dir.file("src");
  make_dir(src);
  dir.write("src/a", "a");
  ASSERT_EQ(::chmod(src.c_str(), 0311), 0);  // searchable, not readable
  const std::string outdir = dir.file("outdir");
  make_dir(outdir);
  // Set with chmod because mkdir filters its mode through the umask. The builder needs write
  // permission here to create the image as another user.
  ASSERT_EQ(::chmod(outdir.c_str(), 0777), 0);
  const std::string out = outdir + "/out.img";
  RunOptions options;
  options.args = {"-v", src, out};
  options.drop_privileges = true;
  auto r = run("qzmkfs_cramfs", options);
  EXPECT_EQ(r.status, 0);
  // A directory that cannot be listed counts as having no entries and is not an error: the file a
  // is there, yet the run succeeds and writes the usual image.
  EXPECT_NE(r.err.find("(0  entries)"), std::string::npos) << r.err;
  EXPECT_EQ(read_bytes(out), expected_image(zeros(16)));
}

TEST(MkfsCramfs, UsageErrors) {
  TempDir dir;
  // The operand counts tried are none, one and three, where exactly two are needed. Then come a
  // name option without its value and -V, which is unknown because the verbose option is the
  // lower-case -v.
  fenko::testing::expect_usage_errors("qzmkfs_cramfs", {
                                                           {},
                                                           {dir.path()},
                                                           {dir.path(), dir.file("a"), dir.file("b")},
                                                           {"-n"},
                                                           {"-V", dir.path(), dir.file("a")},
                                                       });
  // Two of the cases name this path as an operand, so its absence shows that arguments are
  // rejected before any output is created.
  EXPECT_NE(::access(dir.file("a").c_str(), F_OK), 0);
}

TEST(MkfsCramfs, HelpNamesEveryOption) {
  fenko::testing::expect_help("qzmkfs_cramfs",
                              "Make compressed ROM file system\n\n"
                              "Usage: qzmkfs_cramfs [OPTIONS] <DIRECTORY> <OUTPUT>\n\n"
                              "Arguments:\n"
                              "  <DIRECTORY>  Directory to pack into cramfs\n"
                              "  <OUTPUT>     Output image file\n\n"
                              "Options:\n"
                              "  -n, --name <NAME>  Name of the filesystem (up to 16 chars)\n"
                              "  -v, --verbose      Verbose output\n"
                              "  -h, --help         Print help\n");
}

}  // namespace
