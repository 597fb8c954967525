// The partition script's lines and type bytes.
#include "disk-utils/partition_script.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fenko/files.hpp"
#include "fenko/testing.hpp"

namespace {

using fenko::disk_utils::mbr::ScriptEntry;

// The text is hexadecimal without a prefix, in either case, with at most one plus sign. The value
// is what must fit in a byte, not the number of digits: "000ef" is 0xef, while "100" is 256 and is
// refused.
TEST(PartitionScript, Type) {
  struct Case {
    std::string text;
    std::optional<std::uint8_t> type;
  };
  const std::vector<Case> cases = {
      {"83", 0x83},          {"+7", 0x07},         {"0C", 0x0c},
      {"0c", 0x0c},          {"ff", 0xff},         {"FF", 0xff},
      {"0", 0x00},           {"000ef", 0xef},      {"100", std::nullopt},
      {"fff", std::nullopt}, {"", std::nullopt},   {"+", std::nullopt},
      {"++7", std::nullopt}, {"-7", std::nullopt}, {"0x83", std::nullopt},
      {"8 3", std::nullopt}, {"g", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fenko::disk_utils::mbr::parse_type(c.text), c.type);
  }
}

// A line yields an entry only if it has a usable size above zero. A missing start becomes 0 and a
// missing type 0x83, and a value that doesn't parse acts as if its field were absent: "size=9,
// type=zz" still gives type 0x83, but "size=-1" leaves no size and so no entry.
TEST(PartitionScript, Line) {
  struct Case {
    std::string line;
    std::optional<ScriptEntry> entry;
  };
  // Fields are split at commas and trimmed, and blanks after "=" are dropped too, so " size= 10 ,
  // type= 7 , bootable " gives size 10, type 0x07 and the boot flag. Names are case-sensitive:
  // "Bootable" sets nothing. Trimming also covers the ideographic space U+3000.
  const std::vector<Case> cases = {
      {"start=2048, size=4096, type=83", ScriptEntry{2048, 4096, 0x83, false}},
      {"size=10", ScriptEntry{0, 10, 0x83, false}},
      {" size= 10 , type= 7 , bootable ", ScriptEntry{0, 10, 0x07, true}},
      // The name and "=" are not parted.
      {"size = 10", std::nullopt},
      {"bootable,size=1,start=5", ScriptEntry{5, 1, 0x83, true}},
      // A dump line: the fields follow the first " : ", the device path may hold colons.
      {"/dev/disk/by-path/pci-0:0:1 : start=63, size=100, type=82, bootable",
       ScriptEntry{63, 100, 0x82, true}},
      // Otherwise the first ":" starts the fields.
      {"1: size=8", ScriptEntry{0, 8, 0x83, false}},
      {"a:b size=8", std::nullopt},
      // Values that are not strict numbers or types.
      {"start=x, size=9", ScriptEntry{0, 9, 0x83, false}},
      {"size=9, type=zz", ScriptEntry{0, 9, 0x83, false}},
      {"size=9, type=", ScriptEntry{0, 9, 0x83, false}},
      {"size=18446744073709551615", ScriptEntry{0, 18446744073709551615u, 0x83, false}},
      {"size=18446744073709551616", std::nullopt},
      {"size=-1", std::nullopt},
      {"size=0, start=1", std::nullopt},
      {"start=1", std::nullopt},
      // Later fields win; unknown pieces are ignored.
      {"size=1, size=2, name=x, Bootable", ScriptEntry{0, 2, 0x83, false}},
      // Comments, headers and empty lines.
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"# size=5", std::nullopt},
      {"x : # size=5", std::nullopt},
      {"label: dos", std::nullopt},
      {"unit: sectors", std::nullopt},
      {"\u3000size=7\u3000", ScriptEntry{0, 7, 0x83, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto entry = fenko::disk_utils::mbr::parse_script_line(c.line);
    // Must come before the field checks, which dereference both sides. After it, an empty entry
    // means that none was expected either.
    ASSERT_EQ(entry.has_value(), c.entry.has_value());
    if (!entry) continue;
    EXPECT_EQ(entry->start, c.entry->start);
    EXPECT_EQ(entry->size, c.entry->size);
    EXPECT_EQ(entry->type, c.entry->type);
    EXPECT_EQ(entry->bootable, c.entry->bootable);
  }
}

// The whole script: the entries in line order, only the first ones held.
TEST(PartitionScript, Script) {
  struct Case {
    std::string name;
    std::string text;
    // The most entries that are held; lines after that are still read and counted.
    std::size_t keep;
    // Counts the usable entries, held or not: five size lines with keep 4 give count 5 and four
    // sizes. Comments, headers and lines without a size add nothing.
    std::uint64_t count;
    std::vector<std::uint64_t> sizes;  // of the entries held
    std::string error;                 // when the read fails
  };
  const std::vector<Case> cases = {
      {"empty", "", 4, 0, {}, ""},
      {"a dump", "label: dos\n\nimg1 : start=1, size=2\nimg2 : start=3, size=4\n", 4, 2, {2, 4}, ""},
      {"CRLF and a last line without newline", "size=5\r\n# c\r\nsize=6", 4, 2, {5, 6}, ""},
      {"five held as four, all counted", "size=1\nsize=2\nsize=3\nsize=4\nsize=5\n", 4, 5, {1, 2, 3, 4}, ""},
      {"none held", "size=1\nsize=2\n", 0, 2, {}, ""},
      {"lines without a size are not counted", "size=0\nstart=1\n\nsize=9\n", 4, 1, {9}, ""},
      {"a line that is not UTF-8",
       "size=1\nsize=\xFF\nsize=2\n",
       4,
       0,
       {},
       "read error: stream did not contain valid UTF-8"},
  };
  fenko::testing::TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The descriptor stays owned by fd, which has to live until read_script returns because get()
    // only lends it.
    auto fd = fenko::open_file(dir.write("script", c.text), O_RDONLY);
    ASSERT_TRUE(fd);
    const auto script = fenko::disk_utils::mbr::read_script(fd->get(), c.keep);
    // A failed read gives no partial script: the valid "size=1" ahead of the bad line is lost as
    // well. There is then no value to inspect, so the case ends here.
    if (!c.error.empty()) {
      ASSERT_FALSE(script);
      EXPECT_EQ(script.error().text(), c.error);
      continue;
    }
    ASSERT_TRUE(script) << script.error().text();
    EXPECT_EQ(script->count, c.count);
    std::vector<std::uint64_t> sizes;
    for (const ScriptEntry& e : script->entries) sizes.push_back(e.size);
    EXPECT_EQ(sizes, c.sizes);
  }
}

// A directory can be opened for reading, but reading from it fails with EISDIR, which is error 21
// on Linux. That puts the failure in the read and not in the open.
TEST(PartitionScript, ScriptReadError) {
  fenko::testing::TempDir dir;
  auto fd = fenko::open_file(dir.path(), O_RDONLY | O_DIRECTORY);
  ASSERT_TRUE(fd);
  const auto script = fenko::disk_utils::mbr::read_script(fd->get());
  ASSERT_FALSE(script);
  EXPECT_EQ(script.error().text(), "read error: Is a directory (os error 21)");
}

}  // namespace
