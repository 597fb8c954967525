// The partition script's lines and type bytes.
#include "disk-utils/partition_script.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using fenko::disk_utils::mbr::ScriptEntry;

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

TEST(PartitionScript, Line) {
  struct Case {
    std::string line;
    std::optional<ScriptEntry> entry;
  };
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
    ASSERT_EQ(entry.has_value(), c.entry.has_value());
    if (!entry) continue;
    EXPECT_EQ(entry->start, c.entry->start);
    EXPECT_EQ(entry->size, c.entry->size);
    EXPECT_EQ(entry->type, c.entry->type);
    EXPECT_EQ(entry->bootable, c.entry->bootable);
  }
}

}  // namespace
