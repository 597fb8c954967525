// fincore: how many pages of each file's contents are in the page cache. Each
// file is mapped read-only and asked about with mincore, a window at a time;
// no file data is read.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"

namespace {

struct Args {
  bool bytes = false;
  std::vector<std::string> files;
};

// mincore is asked about this many pages at a time, so the residency vector
// stays small whatever the size of the file.
constexpr std::uint64_t kWindowPages = 65536;

// A read-only shared mapping, unmapped when it goes.
class Mapping {
 public:
  Mapping(void* addr, std::size_t len) : addr_(addr), len_(len) {}
  ~Mapping() { ::munmap(addr_, len_); }
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;
  unsigned char* data() const { return static_cast<unsigned char*>(addr_); }

 private:
  void* addr_;
  std::size_t len_;
};

// The number of resident pages among the first `pages` pages of the file.
fenko::Result<std::uint64_t> count_resident(const std::string& path, std::uint64_t size, std::uint64_t pages,
                                            std::uint64_t page_size) {
  auto fd = FENKO_TRY(fenko::open_file(path, O_RDONLY));
  void* addr = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd.get(), 0);
  if (addr == MAP_FAILED) return fenko::os_error();
  const Mapping mapping(addr, size);
  std::vector<unsigned char> vector(std::min(pages, kWindowPages));
  std::uint64_t resident = 0;
  for (std::uint64_t first = 0; first < pages; first += kWindowPages) {
    const std::uint64_t count = std::min(pages - first, kWindowPages);
    if (::mincore(mapping.data() + first * page_size, count * page_size, vector.data()) != 0)
      return fenko::os_error();
    resident += static_cast<std::uint64_t>(std::count_if(vector.begin(),
                                                         vector.begin() + static_cast<std::ptrdiff_t>(count),
                                                         [](unsigned char b) { return (b & 1) != 0; }));
  }
  return resident;
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser("fincore", "Count pages of file contents in core")
      .flag(args.bytes, {.id = "bytes", .short_name = 'b', .help = "Output in bytes instead of pages"})
      .operands(args.files, {.id = "files", .help = "Files to check"})
      .parse(argc, argv);

  const auto page_size = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
  if (args.bytes)
    fenko::out("{} {} FILE\n", fenko::pad_left("RES", 12), fenko::pad_left("SIZE", 12));
  else
    fenko::out("{} {} {} FILE\n", fenko::pad_left("RES", 8), fenko::pad_left("PAGES", 8),
               fenko::pad_left("SIZE", 8));

  for (const std::string& file : args.files) {
    const auto status = fenko::file_status(file);
    if (!status) {
      fenko::warn("{}: {}", file, status.error());
      continue;
    }
    const auto size = static_cast<std::uint64_t>(status->st_size);
    std::uint64_t pages = 0;
    std::uint64_t resident = 0;
    if (size != 0) {
      pages = size / page_size + (size % page_size != 0 ? 1 : 0);
      const auto counted = count_resident(file, size, pages, page_size);
      if (!counted) {
        fenko::warn("{}: {}", file, counted.error());
        continue;
      }
      resident = *counted;
    }
    const auto now = fenko::file_status(file);
    const std::uint64_t shown_size = now ? static_cast<std::uint64_t>(now->st_size) : 0;
    if (args.bytes)
      fenko::out("{} {} {}\n", fenko::pad_left(std::to_string(resident * page_size), 12),
                 fenko::pad_left(std::to_string(shown_size), 12), file);
    else
      fenko::out("{} {} {} {}\n", fenko::pad_left(std::to_string(resident), 8),
                 fenko::pad_left(std::to_string(pages), 8), fenko::pad_left(std::to_string(shown_size), 8),
                 file);
  }
  return 0;
}
