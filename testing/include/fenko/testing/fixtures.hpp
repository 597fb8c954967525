// Temporary directories and image files for tests.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace fenko::testing {

// A temporary directory (mode 0755, so a run with dropped privileges reaches
// it), removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string file(std::string_view name) const { return path_ + "/" + std::string(name); }
  // Writes a file (mode 0644 unless given) and returns its path.
  std::string write(std::string_view name, std::string_view content, mode_t mode = 0644) const;

 private:
  std::string path_;
};

// Entries made under an existing directory, laid out as RunOptions::trees
// gives them: relative path -> content; a path ending in "/" is a directory,
// content starting with "->" a symbolic link to the rest; missing parent
// directories are made.
void write_tree(const std::string& root, const std::map<std::string, std::string>& entries);

// Image files.
std::string read_bytes(const std::string& path, std::uint64_t offset = 0, std::size_t len = SIZE_MAX);
void write_bytes(const std::string& path, std::uint64_t offset, std::string_view bytes);
void make_sparse(const std::string& path, std::uint64_t size);
// A file of `size` bytes whose byte at offset i is a fixed function of i and the seed.
void make_patterned(const std::string& path, std::uint64_t size, std::uint32_t seed = 1);
std::string pattern_bytes(std::uint64_t offset, std::size_t len, std::uint32_t seed = 1);

}  // namespace fenko::testing
