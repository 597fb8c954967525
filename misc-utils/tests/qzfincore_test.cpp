// fincore end to end on files of a disk filesystem (the test's temporary
// directory), whose pages are put in the page cache and dropped from it with
// posix_fadvise.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::Case;
using fenko::testing::RunOptions;
using fenko::testing::TempDir;

constexpr std::uint64_t kPage = 4096;
const std::string kHeader = "     RES    PAGES     SIZE FILE\n";
const std::string kBytesHeader = "         RES         SIZE FILE\n";

// A file of `size` bytes, written, synced and read back, so that every page is
// in the page cache; then the pages listed are dropped from it.
std::string cached_file(const TempDir& dir, const std::string& name, std::uint64_t size,
                        const std::vector<std::uint64_t>& dropped = {}) {
  const std::string path = dir.file(name);
  fenko::testing::make_patterned(path, size);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::fsync(fd), 0);
  EXPECT_EQ(fenko::testing::read_bytes(path).size(), size);
  for (std::uint64_t page : dropped)
    EXPECT_EQ(::posix_fadvise(fd, static_cast<off_t>(page * kPage), kPage, POSIX_FADV_DONTNEED), 0);
  ::close(fd);
  return path;
}

class Fincore : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::sysconf(_SC_PAGESIZE) != static_cast<long>(kPage)) GTEST_SKIP() << "expects 4096-byte pages";
  }
  RunOptions in_dir() const {
    RunOptions o;
    o.cwd = dir.path();
    return o;
  }
  TempDir dir;
};

TEST_F(Fincore, Counts) {
  cached_file(dir, "data.bin", 10000, {2});
  cached_file(dir, "page", 4096);
  cached_file(dir, "page+1", 4097);
  cached_file(dir, "three", 3 * kPage);
  dir.write("empty", "");
  ::mkdir(dir.file("dir").c_str(), 0755);
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0644), 0);
  const std::vector<Case> cases = {
      {"no operands", {}, kHeader, "", 0},
      {"two of three pages", {"data.bin"}, kHeader + "       2        3    10000 data.bin\n", "", 0},
      {"one page and one byte more",
       {"page", "page+1"},
       kHeader + "       1        1     4096 page\n       2        2     4097 page+1\n",
       "",
       0},
      {"size 0 and a FIFO without a writer",
       {"empty", "fifo"},
       kHeader + "       0        0        0 empty\n       0        0        0 fifo\n",
       "",
       0},
      {"failures go on to the next file",
       {"missing", "dir", "three"},
       kHeader + "       3        3    12288 three\n",
       "fincore: missing: No such file or directory (os error 2)\n"
       "fincore: dir: No such device (os error 19)\n",
       0},
      {"bytes",
       {"-b", "three", "data.bin"},
       kBytesHeader + "       12288        12288 three\n        8192        10000 data.bin\n",
       "",
       0},
      {"bytes, long form, size 0",
       {"--bytes", "empty"},
       kBytesHeader + "           0            0 empty\n",
       "",
       0},
      {"bytes, no operands", {"-b"}, kBytesHeader, "", 0},
  };
  fenko::testing::expect_cases("qzfincore", cases, in_dir());
}

// The residency vector is asked for a window at a time: a 64 GiB file costs
// no more memory than a one-page file.
TEST_F(Fincore, MemoryDoesNotGrowWithTheFile) {
  const std::uint64_t huge = std::uint64_t{64} << 30;
  fenko::testing::make_sparse(dir.file("huge"), huge);
  cached_file(dir, "small", kPage);
  RunOptions o = in_dir();
  o.args = {"huge"};
  const auto big = fenko::testing::run("qzfincore", o);
  EXPECT_EQ(big.out, kHeader + "       0 16777216 68719476736 huge\n");
  EXPECT_EQ(big.err, "");
  o.args = {"small"};
  const auto small = fenko::testing::run("qzfincore", o);
  EXPECT_EQ(small.out, kHeader + "       1        1     4096 small\n");
  EXPECT_GT(small.peak_rss_kib, 0);
  EXPECT_LE(big.peak_rss_kib, small.peak_rss_kib + 4096) << big.peak_rss_kib << " " << small.peak_rss_kib;
}

TEST_F(Fincore, UsageErrors) {
  fenko::testing::expect_usage_error(fenko::testing::run("qzfincore", {"-x"}));
  fenko::testing::expect_usage_error(fenko::testing::run("qzfincore", {"\xff"}));
}

}  // namespace
