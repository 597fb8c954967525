/*
 * Checks that a path's parent is worked out from its text alone, with a table of paths and
 * expected parents.
 */
#include "sys-utils/mountpoint_parent.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(MountPoint, ParentPath) {
  struct Case {
    std::string path, parent;
  };
  // Extra slashes and inner or trailing "." parts vanish, but ".." is kept, so "/mnt/../data"
  // gives "/mnt/..". A lone "." or ".." has nothing to strip and climbs by gaining "..".
  const std::vector<Case> cases = {
      {"/", "/"},
      {"//", "/"},
      {"", "/"},
      {"/.", "/"},
      {"/mnt", "/"},
      {"/mnt/", "/"},
      {"/mnt/data", "/mnt"},
      {"//mnt//data//", "/mnt"},
      {"/mnt/./data/.", "/mnt"},
      {"/mnt/../data", "/mnt/.."},
      {"/a/b/c", "/a/b"},
      {"name", "."},
      {"name/", "."},
      {".", ".."},
      {"./", ".."},
      {"..", "../.."},
      {"../", "../.."},
      {"./name", "."},
      {"a/b", "a"},
      {"a/./b", "a"},
      {"../a", ".."},
      {"a/..", "a"},
      {"./a/b", "./a"},
  };
  for (const auto& c : cases) EXPECT_EQ(fenko::sys_utils::parent_path(c.path), c.parent) << c.path;
}

}  // namespace
