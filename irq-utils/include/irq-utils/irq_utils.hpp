// The kernel's interrupt table, /proc/interrupts, as records.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fenko {

// One interrupt line.
struct IrqInfo {
  std::string irq;          // first word, every trailing ':' removed ("0", "NMI")
  std::string name;         // the words from the first non-count on, one blank between
  std::uint64_t total = 0;  // the per-CPU counts summed, wrapping
};

// /proc/interrupts in file order; empty when it cannot be read or is not UTF-8.
std::vector<IrqInfo> parse_proc_interrupts();
// The same rules over text already read (the first line is the header).
std::vector<IrqInfo> parse_interrupts_text(std::string_view text);

}  // namespace fenko
