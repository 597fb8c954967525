// The mount table reader over any bytes in a memory file: it hands on exactly
// the entries that the whole-text rule gives (lines of valid UTF-8 with at
// least four fields, the first four taken), each field non-empty and free of
// white space.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fenko/files.hpp"
#include "fenko/text.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  fenko::UniqueFd fd(::memfd_create("mounts", MFD_CLOEXEC));
  if (!fd) std::abort();
  if (!fenko::write_all(fd.get(), input) || ::lseek(fd.get(), 0, SEEK_SET) != 0) std::abort();

  std::vector<fenko::MountEntry> got;
  fenko::read_mount_entries(fd.get(), [&got](const fenko::MountEntry& e) { got.push_back(e); });

  std::vector<fenko::MountEntry> expected;
  for (std::string_view line : fenko::lines_of(input)) {
    if (!fenko::is_utf8(line)) continue;
    auto fields = fenko::split_white(line);
    if (fields.size() < 4) continue;
    expected.push_back(
        {std::string(fields[0]), std::string(fields[1]), std::string(fields[2]), std::string(fields[3])});
  }
  if (got.size() != expected.size()) std::abort();
  for (std::size_t i = 0; i < got.size(); ++i) {
    const auto& g = got[i];
    const auto& e = expected[i];
    if (g.source != e.source || g.target != e.target || g.fs_type != e.fs_type || g.options != e.options)
      std::abort();
    for (const std::string* field : {&g.source, &g.target, &g.fs_type, &g.options})
      if (field->empty() || fenko::split_white(*field).size() != 1 || fenko::trim(*field) != *field)
        std::abort();
  }
  return 0;
}
