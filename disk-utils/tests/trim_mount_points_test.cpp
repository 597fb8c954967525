// The mount points fstrim walks.
#include "disk-utils/trim_mount_points.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

namespace trim = fenko::disk_utils::trim;

TEST(MountPoints, SecondFields) {
  struct Case {
    std::string name;
    std::string table;
    std::vector<std::string> points;
  };
  // Two fields are enough for a line to count, and octal escapes such as \040 are not decoded. The
  // UTF-8 check covers the whole table: one bad byte in the second line also drops the valid /ok
  // of the first.
  const std::vector<Case> cases = {
      {"empty", "", {}},
      {"table order, every line with two fields",
       "/dev/vda1 / ext4 rw 0 0\nproc /proc proc rw 0 0\nnone /mnt\n",
       {"/", "/proc", "/mnt"}},
      {"a line of one field is skipped", "alone\n\n  \n/dev/x /x\n", {"/x"}},
      {"escapes stay as they are", "a /mnt/with\\040space tmpfs rw 0 0\n", {"/mnt/with\\040space"}},
      {"any white space separates", "a\t/t\vx\n", {"/t"}},
      {"a last line without newline", "a /b", {"/b"}},
      {"not UTF-8 anywhere: nothing", "a /ok\nb /\xFF\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(trim::parse_mount_points(c.table), c.points);
  }
}

TEST(MountPoints, FromAFile) {
  fenko::testing::TempDir dir;
  EXPECT_EQ(trim::mount_points(dir.write("mounts", "a /x t o 0 0\nb /y t o 0 0\n")),
            (std::vector<std::string>{"/x", "/y"}));
  // A file that can't be opened gives an empty list, the same result as an empty table, so callers
  // can't tell the two apart.
  EXPECT_EQ(trim::mount_points(dir.file("missing")), std::vector<std::string>{});
}

}  // namespace
