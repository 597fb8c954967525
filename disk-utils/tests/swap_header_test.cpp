/*
 * Checks the byte layout of a swap header from both sides: building and writing its fields, and
 * reading them back out of a block. The writing tests fill a temporary file with a known pattern,
 * call the writer on a descriptor, then compare the whole file with the same pattern patched at
 * the expected offsets, so a stray byte anywhere fails. The reading tests work on the 4096 bytes
 * that start at offset 1024, so offsets inside a block are 1024 lower than those in the file.
 */
#include "disk-utils/swap_header.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fenko/files.hpp"
#include "fenko/testing.hpp"

namespace {

namespace swap = fenko::disk_utils::swap;
using fenko::testing::pattern_bytes;
using fenko::testing::read_bytes;
using fenko::testing::TempDir;

// Takes the length from the array instead of stopping at a zero byte, so the padding takes part in
// the comparison.
std::string field_text(const swap::LabelField& f) {
  return {reinterpret_cast<const char*>(f.data()), f.size()};
}

TEST(SwapHeader, LabelField) {
  struct Case {
    std::string label;
    std::string field;
  };
  // The field is 16 bytes, zero-padded when the label is shorter and cut when it is longer. A
  // label of exactly 16 bytes fills it and leaves no terminating zero, so readers must bound it by
  // length.
  const std::vector<Case> cases = {
      {"", std::string(16, '\0')},
      {"data", "data" + std::string(12, '\0')},
      {"fifteen-chars-x", "fifteen-chars-x" + std::string(1, '\0')},
      {"sixteen-chars-xy", "sixteen-chars-xy"},
      {"twenty-characters-ab", "twenty-character"},
      // 1 + 8 * 2 bytes: the cut falls inside the last character.
      {"a\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9",
       "a\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(field_text(swap::label_field(c.label)), c.field);
  }
}

TEST(SwapHeader, LastPage) {
  struct Case {
    std::uint64_t size;
    std::uint64_t page_size;
    std::uint32_t last_page;
  };
  // The result is the index of the last whole page, size / page_size - 1: 10000 / 4096 gives 2
  // pages, so 1. With no whole page it stays 0 instead of wrapping below zero, which makes sizes 0
  // and 4096 give the same answer.
  const std::vector<Case> cases = {
      {0, 4096, 0},
      {4095, 4096, 0},
      {4096, 4096, 0},
      {8191, 4096, 0},
      {8192, 4096, 1},
      {10000, 4096, 1},
      {4194304, 4096, 1023},
      {1ULL << 44, 4096, 0xFFFFFFFFu},           // 2^32 pages: fits exactly
      {(1ULL << 44) + 4096, 4096, 0xFFFFFFFFu},  // one page more: capped, not wrapped to 0
      {(1ULL << 45) + 8192, 4096, 0xFFFFFFFFu},  // low 32 bits would be 1
      {~0ULL, 4096, 0xFFFFFFFFu},
      {65536 * 3, 65536, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_EQ(swap::last_page(c.size, c.page_size), c.last_page);
  }
}

// The page size is 8192 here and the file holds two such pages, so the test also shows that the
// signature's place follows the page size and that the second page is left alone.
TEST(SwapHeader, WriteTouchesOnlyTheHeaderFields) {
  TempDir dir;
  const std::string path = dir.file("area");
  fenko::testing::make_patterned(path, 16384, 7);
  auto fd = fenko::open_file(path, O_WRONLY);
  ASSERT_TRUE(fd.has_value());
  swap::NewHeader header{.last_page = 0x01020304,
                         .uuid = *fenko::parse_uuid("00112233-4455-6677-8899-aabbccddeeff"),
                         .label = swap::label_field("swap-label")};
  ASSERT_TRUE(swap::write_header(fd->get(), 8192, header).has_value());

  std::string expected = pattern_bytes(0, 16384, 7);
  // The explicit lengths keep the embedded zero bytes; built from a plain literal, the first
  // string would end after \x01. The 44 bytes are three little-endian 32-bit words (1, the last
  // page, 0), then the UUID in text order and the label. The last page 0x01020304 has four
  // different bytes, so a wrong byte order would show.
  expected.replace(1024, 44,
                   std::string("\x01\0\0\0\x04\x03\x02\x01\0\0\0\0", 12) +
                       std::string("\x00\x11\x22\x33\x44\x55\x66\x77\x88\x99\xaa\xbb\xcc\xdd\xee\xff", 16) +
                       "swap-label" + std::string(6, '\0'));
  // The signature takes the last 10 bytes of the page: 8192 - 10 = 8182.
  expected.replace(8182, 10, "SWAPSPACE2");
  EXPECT_EQ(read_bytes(path), expected);
}

TEST(SwapHeader, RewritingOneFieldKeepsTheRest) {
  TempDir dir;
  const std::string path = dir.file("area");
  fenko::testing::make_patterned(path, 8192, 3);
  auto fd = fenko::open_file(path, O_RDWR);
  ASSERT_TRUE(fd.has_value());
  ASSERT_TRUE(swap::write_label(fd->get(), swap::label_field("L")).has_value());
  ASSERT_TRUE(swap::write_uuid(fd->get(), fenko::Uuid{}).has_value());
  std::string expected = pattern_bytes(0, 8192, 3);
  // The UUID follows the three words, 1024 + 12 = 1036, and the label follows the UUID, 1036 + 16
  // = 1052. The fields touch, so a write one byte too long would damage its neighbour.
  expected.replace(1036, 16, std::string(16, '\0'));
  expected.replace(1052, 16, "L" + std::string(15, '\0'));
  EXPECT_EQ(read_bytes(path), expected);
}

TEST(SwapHeader, WriteStopsAtTheFirstFailure) {
  TempDir dir;
  const std::string path = dir.file("area");
  fenko::testing::make_patterned(path, 8192, 5);
  auto fd = fenko::open_file(path, O_RDONLY);
  ASSERT_TRUE(fd.has_value());
  // The descriptor is open for reading only, so write fails with EBADF, and that code must reach
  // the caller.
  auto r = swap::write_header(fd->get(), 4096, swap::NewHeader{});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().code, EBADF);
  EXPECT_EQ(read_bytes(path), pattern_bytes(0, 8192, 5));
}

TEST(SwapHeader, ReadsTheBlockAfterTheBootArea) {
  struct Case {
    std::uint64_t size;
    bool readable;
  };
  // The block ends at 1024 + 4096 = 5120, so a file of 5119 bytes is one byte short, and a partial
  // block counts as a failure, not as a shorter result.
  const std::vector<Case> cases = {{0, false}, {1024, false}, {5119, false}, {5120, true}, {20000, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    TempDir dir;
    const std::string path = dir.file("area");
    fenko::testing::make_patterned(path, c.size, 9);
    auto fd = fenko::open_file(path, O_RDONLY);
    ASSERT_TRUE(fd.has_value());
    auto block = swap::read_header_block(fd->get());
    ASSERT_EQ(block.has_value(), c.readable);
    if (!block) continue;
    std::string bytes(reinterpret_cast<const char*>(block->bytes.data()), block->bytes.size());
    EXPECT_EQ(bytes, pattern_bytes(1024, 4096, 9));
  }
}

TEST(SwapHeader, BlockFields) {
  struct Case {
    std::string magic;
    std::string label_field;
    bool signature;
    std::string label;
  };
  // Only the exact upper-case SWAPSPACE2 counts as a signature, yet the label is read whether or
  // not it is there. The label ends at the first zero byte or after 16 bytes, and a trailing space
  // is kept.
  const std::vector<Case> cases = {
      {"SWAPSPACE2", "data" + std::string(12, '\0'), true, "data"},
      {"SWAPSPACE1", std::string("ab\0cd", 5) + std::string(11, '\0'), false, "ab"},
      {"swapspace2", "sixteen-chars-xy", false, "sixteen-chars-xy"},
      {std::string(10, '\0'), std::string(16, '\0'), false, ""},
      {"SWAPSPACE2", "swap " + std::string(11, '\0'), true, "swap "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.magic);
    swap::HeaderBlock block;
    // Each byte holds its own offset modulo 256, so the UUID at offsets 12 to 27 must read 0c to
    // 1b. The signature goes to 3062, which is 4086 - 1024, and the label to 28, which is 1052 -
    // 1024.
    for (std::size_t i = 0; i < block.bytes.size(); ++i) block.bytes[i] = static_cast<std::uint8_t>(i);
    std::copy(c.magic.begin(), c.magic.end(), block.bytes.begin() + 3062);
    std::copy(c.label_field.begin(), c.label_field.end(), block.bytes.begin() + 28);
    EXPECT_EQ(block.magic(), c.magic);
    EXPECT_EQ(block.has_signature(), c.signature);
    EXPECT_EQ(block.label(), c.label);
    EXPECT_EQ(block.uuid().text(), "0c0d0e0f-1011-1213-1415-161718191a1b");
  }
}

}  // namespace
