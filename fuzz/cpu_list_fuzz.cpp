// chcpu's CPU list reader: the ranges are sorted, neither overlap nor touch,
// and hold every number named alone; the count is their sum; reading the
// ranges back in the list form gives the same ranges; the CPUs visited under
// a bound are ascending, distinct and named by the list.
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "fenko/text.hpp"
#include "sys-utils/cpu_list.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string text = fenko::utf8_lossy(std::string_view(reinterpret_cast<const char*>(bytes), size));
  const fenko::sys_utils::cpu::CpuList list = fenko::sys_utils::cpu::parse_cpu_ranges(text);

  std::uint64_t count = 0;
  std::string form;
  for (std::size_t i = 0; i < list.ranges.size(); ++i) {
    const auto& r = list.ranges[i];
    FUZZ_CHECK(r.first <= r.last);
    if (i > 0) FUZZ_CHECK(std::uint64_t{list.ranges[i - 1].last} + 1 < r.first);
    count += std::uint64_t{r.last} - r.first + 1;
    form += (i > 0 ? "," : "") + std::to_string(r.first) + "-" + std::to_string(r.last);
  }
  FUZZ_CHECK(list.count() == count);
  FUZZ_CHECK(fenko::sys_utils::cpu::parse_cpu_ranges(form).ranges == list.ranges);

  auto named = [&](std::uint32_t cpu) {
    for (const auto& r : list.ranges)
      if (r.first <= cpu && cpu <= r.last) return true;
    return false;
  };
  for (std::size_t i = 0; i < list.singles.size(); ++i) {
    FUZZ_CHECK(named(list.singles[i]));
    if (i > 0) FUZZ_CHECK(list.singles[i - 1] < list.singles[i]);
  }

  const std::uint32_t bound = size > 0 ? bytes[0] : 0;
  std::uint64_t visits = 0;
  std::int64_t previous = -1;
  fenko::sys_utils::cpu::for_each_cpu(list, bound, [&](std::uint32_t cpu) {
    FUZZ_CHECK(static_cast<std::int64_t>(cpu) > previous && named(cpu));
    previous = cpu;
    ++visits;
  });
  FUZZ_CHECK(visits <= std::uint64_t{bound} + 1 + list.singles.size());
  return 0;
}
