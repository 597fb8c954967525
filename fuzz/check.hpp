// What the fuzz targets share: a property check that holds in every build
// (NDEBUG or not), and a private temporary directory for targets whose reader
// takes a path.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <string_view>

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

}  // namespace fenko::fuzz

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::fenko::fuzz::failed(#condition, __FILE__, __LINE__))
