// ISO-9660 images for the tests: a primary volume descriptor made byte by
// byte, independently of the code under test.
#pragma once

#include <cstdint>
#include <string>

#include "fenko/testing.hpp"

namespace iso_fixture {

// An image of `size` bytes with a descriptor at 32768: type, identifier, the
// volume space size and logical block size in both byte orders.
struct Descriptor {
  std::uint8_t type = 1;
  std::string id = "CD001";
  std::uint32_t count = 1000;
  std::uint16_t block = 2048;
  std::uint32_t count_be = 1000;
  std::uint16_t block_be = 2048;
};

inline void make_iso(const std::string& path, const Descriptor& d, std::uint64_t size = 34816) {
  std::string pvd(2048, '\0');
  pvd[0] = static_cast<char>(d.type);
  pvd.replace(1, 5, d.id);
  pvd[6] = 1;
  for (int i = 0; i < 4; ++i) {
    pvd[80 + i] = static_cast<char>(d.count >> (8 * i));
    pvd[87 - i] = static_cast<char>(d.count_be >> (8 * i));
  }
  pvd[128] = static_cast<char>(d.block & 0xff);
  pvd[129] = static_cast<char>(d.block >> 8);
  pvd[130] = static_cast<char>(d.block_be >> 8);
  pvd[131] = static_cast<char>(d.block_be & 0xff);
  fenko::testing::make_sparse(path, size);
  fenko::testing::write_bytes(path, 32768, pvd.substr(0, size > 32768 ? size - 32768 : 0));
}

}  // namespace iso_fixture
