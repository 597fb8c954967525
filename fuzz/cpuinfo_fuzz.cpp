// lscpu's readers: the cpuinfo summary streamed from a file equals the one of
// the text held whole when the bytes are UTF-8 and is empty otherwise; each
// text kept is the trimmed value of a line with its key; the sibling counts
// are at least 1 and follow the commas.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "check.hpp"
#include "fenko/text.hpp"
#include "sys-utils/cpuinfo.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);

  const int fd = ::memfd_create("cpuinfo", MFD_CLOEXEC);
  FUZZ_CHECK(fd >= 0);
  FUZZ_CHECK(size == 0 || ::write(fd, bytes, size) == static_cast<ssize_t>(size));
  FUZZ_CHECK(::lseek(fd, 0, SEEK_SET) == 0);
  const fenko::sys_utils::cpu::CpuInfo streamed = fenko::sys_utils::cpu::read_cpuinfo(fd);
  ::close(fd);

  if (fenko::is_utf8(text)) {
    const fenko::sys_utils::cpu::CpuInfo whole = fenko::sys_utils::cpu::parse_cpuinfo(text);
    FUZZ_CHECK(streamed.count == whole.count && streamed.vendor == whole.vendor &&
               streamed.model == whole.model && streamed.mhz == whole.mhz);
    for (const std::string* value : {&whole.vendor, &whole.model, &whole.mhz}) {
      FUZZ_CHECK(fenko::trim(*value) == *value);
      FUZZ_CHECK(value->empty() || text.find(*value) != std::string_view::npos);
    }
    FUZZ_CHECK(whole.count <= static_cast<std::uint64_t>(std::count(text.begin(), text.end(), ':')));
  } else {
    FUZZ_CHECK(streamed.count == 0 && streamed.vendor.empty() && streamed.model.empty() &&
               streamed.mhz.empty());
  }

  const auto commas = static_cast<std::uint64_t>(std::count(text.begin(), text.end(), ','));
  FUZZ_CHECK(fenko::sys_utils::cpu::thread_siblings(text) == commas + 1);
  const std::uint32_t cores = fenko::sys_utils::cpu::core_siblings(text);
  FUZZ_CHECK(cores >= 1 && cores <= commas + 1);
  const std::uint32_t cpus = size > 0 ? bytes[0] : 0;
  const std::uint32_t sockets = fenko::sys_utils::cpu::socket_count(cpus, cores, commas + 1);
  FUZZ_CHECK(sockets >= 1 && sockets <= std::max<std::uint32_t>(cpus, 1));
  return 0;
}
