// Image contents for the partition-table tests: MBR sectors and GPT heads
// made byte by byte, independently of the code under test.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace mbr_fixture {

struct RawEntry {
  int slot;  // 1 to 4
  std::uint8_t boot;
  std::uint8_t type;
  std::uint32_t start;
  std::uint32_t size;
};

// A 512-byte sector with the given entries (and the boot signature).
inline std::string sector(const std::vector<RawEntry>& entries, bool signature = true) {
  std::string s(512, '\0');
  for (const auto& e : entries) {
    std::size_t at = 446 + 16 * static_cast<std::size_t>(e.slot - 1);
    s[at] = static_cast<char>(e.boot);
    s[at + 4] = static_cast<char>(e.type);
    fenko::testing::put_le32(s, at + 8, e.start);
    fenko::testing::put_le32(s, at + 12, e.size);
  }
  if (signature) {
    s[510] = '\x55';
    s[511] = '\xAA';
  }
  return s;
}

// A protective MBR followed by the GPT header signature.
inline std::string gpt_head() {
  return sector({{1, 0, 0xee, 1, 0xFFFFFFFFu}}) + "EFI PART";
}

// The content of a small device: the head, then zeros up to `size` bytes.
inline std::string content(const std::string& head, std::size_t size) {
  std::string s = head.substr(0, size);
  s.resize(size, '\0');
  return s;
}

// A sparse image file of `size` bytes starting with `head` (cut to the size).
inline void make_image(const std::string& path, std::uint64_t size, const std::string& head) {
  fenko::testing::make_sparse(path, size);
  fenko::testing::write_bytes(path, 0, head.substr(0, size));
}

inline std::string sp(int n) {
  return std::string(static_cast<std::size_t>(n), ' ');
}

}  // namespace mbr_fixture
