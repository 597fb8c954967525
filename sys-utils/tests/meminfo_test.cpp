// lsmem's readers: the memory block size and the MemTotal line.
#include "sys-utils/meminfo.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

TEST(Meminfo, BlockSize) {
  struct Case {
    std::string text;
    std::optional<std::uint64_t> value;
  };
  // The text is hexadecimal without a prefix, so "8000000" is 134217728 bytes, or 128 MiB. All of
  // it has to be digits: a sign, an 0x or an inner space gives no value, and so does a seventeenth
  // digit that exceeds 64 bits. "0" is a value and differs from nothing.
  const std::vector<Case> cases = {
      {"8000000", 0x8000000},
      {"80000000", 0x80000000},
      {"aBcDeF", 0xabcdef},
      {"ffffffffffffffff", UINT64_MAX},
      {"0", 0},
      {"", std::nullopt},
      {"0x8000000", std::nullopt},
      {"800000g", std::nullopt},
      {"+1", std::nullopt},
      {"1 0", std::nullopt},
      {"10000000000000000", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(fenko::sys_utils::memory::parse_block_size(c.text), c.value);
  }
}

TEST(Meminfo, MemTotal) {
  struct Case {
    std::string name;
    std::string text;
    std::uint64_t kib;
  };
  // The key must be a word of its own at the start of the line, so "MemTotal:12" does not match.
  // Every matching line overwrites the result, even with 0 when its number is bad or too large.
  const std::vector<Case> cases = {
      {"none", "MemFree: 5 kB\n", 0},
      {"plain", "MemTotal:       16318480 kB\nMemFree: 1 kB\n", 16318480},
      {"the last one wins", "MemTotal: 5 kB\nMemTotal: 7 kB\n", 7},
      {"a later bad value resets to 0", "MemTotal: 5 kB\nMemTotal: x kB\n", 0},
      {"no second word", "MemTotal:\n", 0},
      {"word joined to the key", "MemTotal:12 kB\n", 0},
      {"must start the line", " MemTotal: 5\nXMemTotal: 6\nMemTotal 7\n", 0},
      {"carriage return and no final newline", "MemTotal: 9\r", 9},
      {"largest value", "MemTotal: 18446744073709551615 kB", 18446744073709551615u},
      {"too large", "MemTotal: 18446744073709551616 kB", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fenko::sys_utils::memory::parse_mem_total(c.text), c.kib);
    // The same text goes through the descriptor reader, which must agree with the string parser.
    const int fd = ::memfd_create("meminfo", MFD_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Writing moves the offset to the end, so the file is rewound before it is read.
    ASSERT_EQ(::write(fd, c.text.data(), c.text.size()), static_cast<ssize_t>(c.text.size()));
    ::lseek(fd, 0, SEEK_SET);
    EXPECT_EQ(fenko::sys_utils::memory::read_mem_total(fd), c.kib);
    ::close(fd);
  }
}

TEST(Meminfo, NotUtf8ReadsAsNothing) {
  const std::string text = "MemTotal: 5 kB\n\xfe\n";
  const int fd = ::memfd_create("meminfo", MFD_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::lseek(fd, 0, SEEK_SET);
  // A good MemTotal line comes before the bad byte, yet the 5 must not be returned.
  EXPECT_EQ(fenko::sys_utils::memory::read_mem_total(fd), 0u);
  ::close(fd);
}

}  // namespace
