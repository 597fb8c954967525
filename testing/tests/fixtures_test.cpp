// Temporary directories and image files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "fenko/testing.hpp"

namespace ft = fenko::testing;

namespace {

TEST(TempDir, WritesFilesAndRemovesEverything) {
  // Declared outside the block so that the path outlives the directory object and can be checked
  // after its destructor has run.
  std::string kept;
  {
    ft::TempDir dir;
    kept = dir.path();
    struct stat st;
    ASSERT_EQ(::stat(dir.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    std::string path = dir.write("f", "content", 0600);
    EXPECT_EQ(path, dir.file("f"));
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(ft::read_bytes(path), "content");
    // The nested directory is made without the fixture's help, so the clean-up has to remove a
    // whole tree, not just the files that write() made.
    std::filesystem::create_directories(dir.file("a/b"));
    dir.write("a/b/c", "x");
  }
  EXPECT_FALSE(std::filesystem::exists(kept));
}

TEST(Images, SparsePatternedAndPartialAccess) {
  ft::TempDir dir;
  std::string image = dir.file("img");
  ft::make_sparse(image, 1 << 20);
  EXPECT_EQ(std::filesystem::file_size(image), 1u << 20);
  EXPECT_EQ(ft::read_bytes(image, 4096, 16), std::string(16, '\0'));
  ft::write_bytes(image, 1000, "abc");
  // Reads one hole byte on either side of "abc". The expected string needs its explicit length of
  // 5, or it would end at the leading NUL.
  EXPECT_EQ(ft::read_bytes(image, 999, 5), std::string("\0abc\0", 5));
  EXPECT_EQ(ft::read_bytes(image, (1 << 20) - 2), std::string(2, '\0'));  // stops at the end

  ft::make_patterned(image, 3 << 20, 7);
  EXPECT_EQ(std::filesystem::file_size(image), 3u << 20);
  // The range crosses the 1 MiB mark at 1048576, with 6 bytes before it and 94 after.
  EXPECT_EQ(ft::read_bytes(image, 1048570, 100), ft::pattern_bytes(1048570, 100, 7));
  // The pattern depends on the absolute offset, not on where a request starts: bytes 5 to 7 are
  // the same either way.
  EXPECT_EQ(ft::pattern_bytes(5, 3, 7), ft::pattern_bytes(0, 8, 7).substr(5));
  EXPECT_NE(ft::pattern_bytes(0, 512, 7), ft::pattern_bytes(512, 512, 7));
  EXPECT_NE(ft::pattern_bytes(0, 512, 7), ft::pattern_bytes(0, 512, 8));
}

TEST(Images, MissingFileThrows) {
  EXPECT_THROW(ft::read_bytes("/nonexistent/image"), std::runtime_error);
}

}  // namespace
