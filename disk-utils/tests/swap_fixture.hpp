// Swap header bytes as mkswap writes them, for the mkswap tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "fenko/testing.hpp"
#include "fenko/uuid.hpp"

namespace swap_fixture {

using fenko::testing::le32;

inline std::string uuid_bytes(std::string_view text) {
  auto u = fenko::parse_uuid(text);
  EXPECT_TRUE(u.has_value()) << text;
  if (!u) return std::string(16, '\0');
  return {reinterpret_cast<const char*>(u->bytes.data()), u->bytes.size()};
}

inline std::string label_field(std::string label) {
  label.resize(16, '\0');
  return label;
}

// `before` with the header written over it (4096-byte pages): the fields at
// 1024..1067 and the signature at 4086, the file grown to 4096 when shorter.
inline std::string with_header(std::string before, std::uint32_t last_page, const std::string& uuid16,
                               const std::string& label16) {
  if (before.size() < 4096) before.resize(4096, '\0');
  before.replace(1024, 44, le32(1) + le32(last_page) + le32(0) + uuid16 + label16);
  before.replace(4086, 10, "SWAPSPACE2");
  return before;
}

inline std::string setting_up(std::string_view text, std::uint64_t bytes) {
  return "Setting up swapspace version 1, size = " + std::string(text) + " (" + std::to_string(bytes) +
         " bytes)\n";
}

}  // namespace swap_fixture
