// Images for the signature tests: files with magic bytes written at given
// offsets, and what they hold once the magics are erased.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace signature_fixture {

struct Magic {
  std::uint64_t offset;
  std::string bytes;
};

// A file of `size` zero bytes (or patterned bytes) with the magics written in.
inline std::string make_image(const fenko::testing::TempDir& dir, const std::string& name, std::uint64_t size,
                              const std::vector<Magic>& magics, bool patterned = false) {
  const std::string path = dir.file(name);
  if (patterned)
    fenko::testing::make_patterned(path, size);
  else
    dir.write(name, std::string(size, '\0'));
  for (const Magic& m : magics) fenko::testing::write_bytes(path, m.offset, m.bytes);
  return path;
}

// The image with the magics zeroed, and nothing else changed.
inline std::string expected_after_erase(std::string bytes, const std::vector<Magic>& magics) {
  for (const Magic& m : magics) bytes.replace(m.offset, m.bytes.size(), std::string(m.bytes.size(), '\0'));
  return bytes;
}

}  // namespace signature_fixture
