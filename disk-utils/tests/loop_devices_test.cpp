// The loop devices losetup finds and the backing file it shows.
#include "disk-utils/loop_devices.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

namespace loop = fenko::disk_utils::loop;

// A name must be "loop" followed by a strict decimal number of at most 32 bits, so 4294967295
// passes and 4294967296 does not. The path keeps the entry's own text and not the parsed number:
// loop007 stays /dev/loop007. Sorting is bytewise, which puts loop10 before loop2.
TEST(LoopDevices, Paths) {
  struct Case {
    std::string name;
    std::vector<std::string> entries;
    std::vector<std::string> paths;
  };
  const std::vector<Case> cases = {
      {"none", {}, {}},
      {"bytewise order", {"loop2", "loop10", "loop0"}, {"/dev/loop0", "/dev/loop10", "/dev/loop2"}},
      {"other devices left out", {"sda", "zram0", "loop", "loopx", "loop1p1", "Loop1"}, {}},
      {"the number is strict", {"loop-1", "loop 1", "loop0x1", "loop1 "}, {}},
      {"at most one plus sign", {"loop+1", "loop++1"}, {"/dev/loop+1"}},
      {"32 bits", {"loop4294967295", "loop4294967296"}, {"/dev/loop4294967295"}},
      {"leading zeros are a number", {"loop007"}, {"/dev/loop007"}},
      {"not UTF-8", {"loop1\xFF", "loop\xFF"}, {}},
      {"duplicates stay", {"loop1", "loop1"}, {"/dev/loop1", "/dev/loop1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(loop::loop_device_paths(c.entries), c.paths);
  }
}

// A missing attribute and an empty one both mean no backing file. Other text passes through
// unchanged, including a " (deleted)" ending.
TEST(LoopDevices, BackingFile) {
  struct Case {
    std::optional<std::string> attribute;
    std::optional<std::string> file;
  };
  const std::vector<Case> cases = {
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {"/var/img", "/var/img"},
      {"/a file (deleted)", "/a file (deleted)"},
  };
  for (const Case& c : cases) {
    // Keeps the missing attribute apart from the empty one in a failure trace.
    SCOPED_TRACE(c.attribute.value_or("(missing)"));
    EXPECT_EQ(loop::backing_file(c.attribute), c.file);
  }
}

}  // namespace
