// What the fuzz targets share: a property check that holds in every build
// (NDEBUG or not), and a private temporary directory for targets whose reader
// takes a path.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace fenko::fuzz {

[[noreturn]] inline void failed(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property does not hold: %s\n", file, line, what);
  std::abort();
}

// A file in a directory made for this run (removed when the run ends); its
// content is replaced by each write.
class TempFile {
 public:
  TempFile() {
    char dir[] = "/tmp/fenko-fuzz-XXXXXX";
    if (::mkdtemp(dir) == nullptr) failed("mkdtemp", __FILE__, __LINE__);
    dir_ = dir;
    path_ = dir_ + "/input";
  }
  ~TempFile() {
    ::unlink(path_.c_str());
    ::rmdir(dir_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& write(std::string_view bytes) {
    std::FILE* f = std::fopen(path_.c_str(), "wb");
    if (f == nullptr) failed("open the temporary file", __FILE__, __LINE__);
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
      failed("write the temporary file", __FILE__, __LINE__);
    if (std::fclose(f) != 0) failed("close the temporary file", __FILE__, __LINE__);
    return path_;
  }

 private:
  std::string dir_;
  std::string path_;
};

// A directory made for this run (removed with what is in it when the run
// ends), for targets whose reader walks a tree laid out like /proc.
class TempTree {
 public:
  TempTree() {
    char dir[] = "/tmp/fenko-fuzz-XXXXXX";
    if (::mkdtemp(dir) == nullptr) failed("mkdtemp", __FILE__, __LINE__);
    root_ = dir;
  }
  ~TempTree() {
    clear();
    ::rmdir(root_.c_str());
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  // Everything below the root goes.
  void clear() {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(root_, ignored))
      std::filesystem::remove_all(entry.path(), ignored);
  }
  // A file or a symbolic link at a relative path; missing directories are made.
  void file(const std::string& rel, std::string_view bytes) {
    const std::string path = parent(rel);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) failed("open a tree file", __FILE__, __LINE__);
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
      failed("write a tree file", __FILE__, __LINE__);
    if (std::fclose(f) != 0) failed("close a tree file", __FILE__, __LINE__);
  }
  void link(const std::string& rel, const std::string& target) {
    if (::symlink(target.c_str(), parent(rel).c_str()) != 0) failed("symlink", __FILE__, __LINE__);
  }

 private:
  std::string parent(const std::string& rel) {
    const std::filesystem::path path = root_ + "/" + rel;
    std::filesystem::create_directories(path.parent_path());
    return path;
  }
  std::string root_;
};

}  // namespace fenko::fuzz

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::fenko::fuzz::failed(#condition, __FILE__, __LINE__))
