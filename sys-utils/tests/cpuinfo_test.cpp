// lscpu's readers: /proc/cpuinfo entries and the topology sibling counts.
#include "sys-utils/cpuinfo.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using fenko::sys_utils::cpu::CpuInfo;

TEST(Cpuinfo, Parses) {
  struct Case {
    std::string name;
    std::string text;
    // Number of lines whose key is exactly "processor", whatever their value.
    std::uint32_t count;
    // Each keeps the first value that is not empty, so a later processor cannot replace it.
    std::string vendor, model, mhz;
  };
  // The row with carriage returns ends in "processor:" without a newline; it still counts, giving
  // 2, and "12" comes back without its carriage return.
  const std::vector<Case> cases = {
      {"empty", "", 0, "", "", ""},
      {"two processors, first values kept",
       "processor\t: 0\nvendor_id\t: GenuineTest\nmodel name\t: Test CPU @ 1GHz\ncpu MHz\t\t: 1000.000\n\n"
       "processor\t: 1\nvendor_id\t: Other\nmodel name\t: Other\ncpu MHz\t\t: 2000.000\n",
       2, "GenuineTest", "Test CPU @ 1GHz", "1000.000"},
      {"empty values do not count as found", "vendor_id :\nvendor_id : later\n", 0, "later", "", ""},
      {"keys exact, case included", "Processor : 0\nprocessors : 1\nModel Name : x\n", 0, "", "", ""},
      {"split at the first colon", "model name : a: b\n", 0, "", "a: b", ""},
      {"lines without a colon skipped", "processor\nprocessor 0\n", 0, "", "", ""},
      {"carriage returns and no final newline", "processor : 0\r\ncpu MHz : 12\r\nprocessor:", 2, "", "",
       "12"},
      {"value not looked at", "processor : x\nprocessor :\n", 2, "", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CpuInfo info = fenko::sys_utils::cpu::parse_cpuinfo(c.text);
    EXPECT_EQ(info.count, c.count);
    EXPECT_EQ(info.vendor, c.vendor);
    EXPECT_EQ(info.model, c.model);
    EXPECT_EQ(info.mhz, c.mhz);
  }
}

// Puts the content in an anonymous file and rewinds it, as the write leaves the offset at the end.
// The caller owns the descriptor and must close it.
int memory_file(const std::string& content) {
  const int fd = ::memfd_create("cpuinfo", MFD_CLOEXEC);
  // EXPECT rather than ASSERT, because the fatal form can only be used in functions returning
  // void.
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
  ::lseek(fd, 0, SEEK_SET);
  return fd;
}

TEST(Cpuinfo, ReadsAFileLineByLine) {
  std::string text;
  // The text comes to 62890 bytes, so a reader with a smaller buffer has to join lines split
  // between two reads.
  for (int i = 0; i < 2000; ++i) text += "processor\t: " + std::to_string(i) + "\nvendor_id\t: V\n\n";
  int fd = memory_file(text);
  CpuInfo info = fenko::sys_utils::cpu::read_cpuinfo(fd);
  ::close(fd);
  EXPECT_EQ(info.count, 2000u);
  EXPECT_EQ(info.vendor, "V");

  // Bytes that are not UTF-8 anywhere make the whole file unreadable.
  fd = memory_file(text + "model name : \xff\n");
  info = fenko::sys_utils::cpu::read_cpuinfo(fd);
  ::close(fd);
  // The bad byte follows 2000 good entries, so whatever was gathered before it must be thrown away
  // too.
  EXPECT_EQ(info.count, 0u);
  EXPECT_EQ(info.vendor, "");
}

TEST(Cpuinfo, SiblingCounts) {
  struct Case {
    std::string list;
    std::uint64_t threads;
    std::uint32_t cores;
  };
  // Threads count the pieces between commas, empty ones included, while cores skip empty pieces
  // but never fall below 1: "0,,4" gives 3 and 2, "," gives 2 and 1. Pieces are not trimmed, so "
  // , " has two cores, and a range such as 0-7 is one piece.
  const std::vector<Case> cases = {
      {"", 1, 1},     {"0", 1, 1}, {"0-7", 1, 1},      {"0,4", 2, 2},
      {"0,,4", 3, 2}, {",", 2, 1}, {"0-3,8-11", 2, 2}, {" , ", 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.list);
    EXPECT_EQ(fenko::sys_utils::cpu::thread_siblings(c.list), c.threads);
    EXPECT_EQ(fenko::sys_utils::cpu::core_siblings(c.list), c.cores);
  }
}

// The first number is divided by the product of the other two, rounding down with a minimum of 1:
// 7 over 2 * 2 gives 1, and 0 gives 1 as well.
TEST(Cpuinfo, Sockets) {
  EXPECT_EQ(fenko::sys_utils::cpu::socket_count(4, 1, 2), 2u);
  EXPECT_EQ(fenko::sys_utils::cpu::socket_count(0, 1, 1), 1u);
  EXPECT_EQ(fenko::sys_utils::cpu::socket_count(7, 2, 2), 1u);
  EXPECT_EQ(fenko::sys_utils::cpu::socket_count(16, 4, 2), 2u);
  EXPECT_EQ(fenko::sys_utils::cpu::socket_count(4294967295u, 1, 1), 4294967295u);
}

}  // namespace
