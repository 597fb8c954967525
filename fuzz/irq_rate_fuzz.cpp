// The interrupt rates over two successive frames: the input is two interrupt
// tables separated by the first "\f" (the second empty without one), read by
// the table reader, and the frame's time in nanoseconds is the first eight
// bytes. Checked against models written out here: the frame lasts the
// nanoseconds in seconds but at least 0.001; each row of the second frame
// rises from the last total its interrupt had in the first (from itself when
// it had none, by 0 when it went down), and its rate is the rise over the
// seconds cut toward zero, 2^64 - 1 at most; the totals kept after both
// frames are the last each interrupt had; and the order by total is the
// largest first with equal totals in their order.
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "irq-utils/irq_utils.hpp"
#include "sys-utils/irq_rate.hpp"

namespace ir = fenko::sys_utils::irq_rate;

namespace {

// The last total of `irq` in `frame`, searched from its end.
const fenko::IrqInfo* last_of(const std::vector<fenko::IrqInfo>& frame, const std::string& irq) {
  for (auto it = frame.rbegin(); it != frame.rend(); ++it)
    if (it->irq == irq) return &*it;
  return nullptr;
}

std::uint64_t model_rate(std::uint64_t rise, double seconds) {
  const double quotient = static_cast<double>(rise) / seconds;
  if (quotient >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(quotient);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  std::uint64_t nanoseconds = 0;
  std::memcpy(&nanoseconds, bytes, size < sizeof nanoseconds ? size : sizeof nanoseconds);
  const double seconds = ir::frame_seconds(nanoseconds);
  const double model_seconds = static_cast<double>(nanoseconds) / 1e9;
  FUZZ_CHECK(seconds == (model_seconds < 0.001 ? 0.001 : model_seconds));

  const auto cut = input.find('\f');
  const std::vector<fenko::IrqInfo> first = fenko::parse_interrupts_text(input.substr(0, cut));
  const std::vector<fenko::IrqInfo> second = cut == std::string_view::npos
                                                 ? std::vector<fenko::IrqInfo>{}
                                                 : fenko::parse_interrupts_text(input.substr(cut + 1));

  ir::Totals totals;
  ir::remember_totals(totals, first);
  FUZZ_CHECK(ir::frame_rates(first, {}, seconds) == std::vector<std::uint64_t>(first.size(), 0));
  const std::vector<std::uint64_t> rates = ir::frame_rates(second, totals, seconds);
  FUZZ_CHECK(rates.size() == second.size());
  for (std::size_t i = 0; i < second.size(); ++i) {
    const fenko::IrqInfo* before = last_of(first, second[i].irq);
    const std::uint64_t from = before ? before->total : second[i].total;
    FUZZ_CHECK(rates[i] == model_rate(second[i].total > from ? second[i].total - from : 0, seconds));
  }

  ir::remember_totals(totals, second);
  std::size_t named = 0;
  for (const auto* frame : {&first, &second}) {
    for (const auto& info : *frame) {
      const fenko::IrqInfo* last = last_of(second, info.irq);
      if (!last) last = last_of(first, info.irq);
      FUZZ_CHECK(totals.count(info.irq) == 1 && totals.at(info.irq) == last->total);
      if (last == &info) ++named;
    }
  }
  FUZZ_CHECK(totals.size() == named);

  std::vector<fenko::IrqInfo> sorted = second;
  for (std::size_t i = 0; i < sorted.size(); ++i) sorted[i].name = std::to_string(i);
  ir::sort_by_total(sorted);
  FUZZ_CHECK(sorted.size() == second.size());
  std::vector<bool> seen(sorted.size(), false);
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    const std::size_t from = std::stoul(sorted[i].name);
    FUZZ_CHECK(from < second.size() && !seen[from] && sorted[i].total == second[from].total);
    seen[from] = true;
    if (i > 0) {
      FUZZ_CHECK(sorted[i - 1].total >= sorted[i].total);
      if (sorted[i - 1].total == sorted[i].total) FUZZ_CHECK(std::stoul(sorted[i - 1].name) < from);
    }
  }
  return 0;
}
