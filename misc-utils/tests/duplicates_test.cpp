// The duplicate linker's comparison and replace step on temporary files.
#include "misc-utils/duplicates.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fenko/files.hpp"
#include "fenko/testing.hpp"

namespace {

using fenko::testing::TempDir;

struct stat lstat_of(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

TEST(Duplicates, SameContent) {
  TempDir dir;
  const std::string block(64 * 1024, 'x');
  struct Row {
    std::string a, b;
    bool same;
  };
  const std::vector<Row> rows = {
      {"", "", true},
      {"abc", "abc", true},
      {"abc", "abd", false},
      {"abc", "abcd", false},
      {block, block, true},
      {block + "a", block + "a", true},
      {block + "a", block + "b", false},
      {block, block + "b", false},
  };
  for (const Row& row : rows) {
    const auto same = fenko::same_content(dir.write("a", row.a), dir.write("b", row.b));
    ASSERT_TRUE(same.has_value());
    EXPECT_EQ(*same, row.same) << row.a.size() << " " << row.b.size();
  }
  EXPECT_FALSE(fenko::same_content(dir.file("a"), dir.file("missing")).has_value());
}

// Two identical 1 GiB files (sparse) compare as equal in a child whose address
// space is limited to 256 MiB: the comparison never holds a file whole.
TEST(Duplicates, LargeFilesInBoundedMemory) {
  if (fenko::testing::sanitized_build()) GTEST_SKIP() << "the sanitizers reserve more address space";
  TempDir dir;
  fenko::testing::make_sparse(dir.file("a"), 1ULL << 30);
  fenko::testing::make_sparse(dir.file("b"), 1ULL << 30);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{256ULL << 20, 256ULL << 20};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(3);
    const auto same = fenko::same_content(dir.file("a"), dir.file("b"));
    ::_exit(same.has_value() && *same ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Duplicates, ReplaceLinks) {
  TempDir dir;
  const std::string kept = dir.write("kept", "same");
  const std::string duplicate = dir.write("dup", "same");
  const auto linked = fenko::replace_with_link(kept, lstat_of(kept), duplicate, lstat_of(duplicate));
  ASSERT_TRUE(linked.has_value());
  EXPECT_TRUE(*linked);
  EXPECT_EQ(lstat_of(kept).st_ino, lstat_of(duplicate).st_ino);
  EXPECT_EQ(lstat_of(kept).st_nlink, 2u);
}

// The duplicate's name swapped for another file (or the kept name for another
// file) after the comparison: nothing is replaced, no temporary name stays.
TEST(Duplicates, ReplaceRefusesASwappedName) {
  for (const bool swap_duplicate : {true, false}) {
    TempDir dir;
    const std::string kept = dir.write("kept", "same");
    const std::string duplicate = dir.write("dup", "same");
    const struct stat kept_id = lstat_of(kept);
    const struct stat duplicate_id = lstat_of(duplicate);
    const std::string swapped = swap_duplicate ? duplicate : kept;
    dir.write("other", "other");
    ASSERT_EQ(::rename(dir.file("other").c_str(), swapped.c_str()), 0);
    const auto linked = fenko::replace_with_link(kept, kept_id, duplicate, duplicate_id);
    ASSERT_TRUE(linked.has_value());
    EXPECT_FALSE(*linked);
    EXPECT_NE(lstat_of(kept).st_ino, lstat_of(duplicate).st_ino);
    EXPECT_EQ(fenko::testing::read_bytes(swapped), "other");
    EXPECT_EQ(lstat_of(duplicate).st_nlink, 1u);
    EXPECT_EQ(fenko::list_directory(dir.path())->size(), 2u);
  }
}

TEST(Duplicates, TemporaryNameTakenMovesOn) {
  TempDir dir;
  const std::string kept = dir.write("kept", "same");
  const std::string duplicate = dir.write("dup", "same");
  dir.write(".dup.hardlink." + std::to_string(::getpid()) + ".0", "busy");
  const auto linked = fenko::replace_with_link(kept, lstat_of(kept), duplicate, lstat_of(duplicate));
  ASSERT_TRUE(linked.has_value());
  EXPECT_TRUE(*linked);
  EXPECT_EQ(lstat_of(kept).st_ino, lstat_of(duplicate).st_ino);
  EXPECT_EQ(fenko::list_directory(dir.path())->size(), 3u);
}

TEST(Duplicates, WalkOrder) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("d").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(dir.file("d/e").c_str(), 0755), 0);
  dir.write("d/e/f", "");
  ASSERT_EQ(::symlink("e", dir.file("d/l").c_str()), 0);
  ASSERT_EQ(::symlink("d", dir.file("start").c_str()), 0);
  std::vector<std::string> seen;
  fenko::walk(dir.file("start"), [&](const fenko::WalkEntry& e) {
    seen.push_back(e.path.substr(dir.path().size()) + " " + std::to_string(e.type >> 12));
    EXPECT_EQ(e.start_length, dir.file("start").size());
  });
  // The start (a link) followed; "e" before its contents; "l" as a link.
  const auto at = [&](const std::string& s) { return std::find(seen.begin(), seen.end(), s) - seen.begin(); };
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], "/start 4");
  EXPECT_LT(at("/start/e 4"), at("/start/e/f 8"));
  EXPECT_LT(at("/start/l 10"), 4);
  seen.clear();
  fenko::walk(dir.file("missing"), [&](const fenko::WalkEntry& e) { seen.push_back(e.path); });
  EXPECT_TRUE(seen.empty());
}

}  // namespace
