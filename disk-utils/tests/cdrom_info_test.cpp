// The default drive from the kernel's CD-ROM information table.
#include "disk-utils/cdrom_info.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

namespace cdrom = fenko::disk_utils::cdrom;

// Each case gives a whole table and the path expected from it. /dev/cdrom is the answer when no
// drive is found, and the first line that starts with "drive name:" decides alone: if it has no
// word, a later one is not tried.
TEST(CdromInfo, FirstDrive) {
  struct Case {
    std::string name;
    std::string table;
    std::string path;
  };
  const std::vector<Case> cases = {
      {"the kernel's layout",
       "CD-ROM information, Id: cdrom.c 3.20 2003/12/17\n\ndrive name:\t\tsr1\tsr0\ndrive speed:\t\t1\t1\n",
       "/dev/sr1"},
      {"empty table", "", "/dev/cdrom"},
      {"no drive line", "drive speed: 1\n", "/dev/cdrom"},
      {"no word after the colon", "drive name:\t\t\n", "/dev/cdrom"},
      {"only the first drive line counts", "drive name:\ndrive name: sr0\n", "/dev/cdrom"},
      {"a second colon ends the list", "drive name: :sr0\n", "/dev/cdrom"},
      {"words before a second colon", "drive name: hdc:sr0\n", "/dev/hdc"},
      {"the line must start with the key", " drive name: sr0\ndrive name: sr2\n", "/dev/sr2"},
      {"a last line without newline, carriage return left out", "drive name: sr3\r", "/dev/sr3"},
      {"any word is taken as it stands", "drive name: ../x\n", "/dev/../x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(cdrom::first_drive_path(c.table), c.path);
  }
}

TEST(CdromInfo, FromAFile) {
  fenko::testing::TempDir dir;
  EXPECT_EQ(cdrom::default_drive_path(dir.write("info", "drive name: sr0 sr1\n")), "/dev/sr0");
  // 0xE9 followed by a newline is not valid UTF-8, and the default is expected rather than a path
  // made from the readable part of the word.
  EXPECT_EQ(cdrom::default_drive_path(dir.write("latin1", "drive name: sr\xE9\n")), "/dev/cdrom");
  EXPECT_EQ(cdrom::default_drive_path(dir.file("missing")), "/dev/cdrom");
}

}  // namespace
