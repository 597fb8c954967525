/*
 * Turns the interrupt table into records: the file reader hands its text to the text parser, which
 * takes each non-blank line after the first as label, counts and name.
 */
#include "irq-utils/irq_utils.hpp"

#include "fenko/files.hpp"
#include "fenko/text.hpp"

namespace fenko {

std::vector<IrqInfo> parse_interrupts_text(std::string_view text) {
  std::vector<IrqInfo> list;
  bool header = true;
  for (std::string_view line : lines_of(text)) {
    if (header) {  // the CPU names, whatever the line holds
      header = false;
      continue;
    }
    auto words = split_white(line);
    if (words.empty()) continue;
    IrqInfo info;
    std::string_view irq = words[0];
    while (!irq.empty() && irq.back() == ':') irq.remove_suffix(1);
    info.irq = irq;
    std::size_t i = 1;
    // Stops with i on the first word that is no unsigned 64-bit number; the name starts there, so
    // in "40: 1 2 IR-PCI-MSI 0 eth0" the later 0 is not summed.
    for (; i < words.size(); ++i) {
      auto count = parse_u64(words[i]);
      if (!count) break;
      info.total += *count;  // unsigned: wraps modulo 2^64
    }
    for (std::size_t j = i; j < words.size(); ++j) {
      if (j > i) info.name += ' ';
      info.name += words[j];
    }
    list.push_back(std::move(info));
  }
  return list;
}

std::vector<IrqInfo> parse_proc_interrupts() {
  auto text = read_text_file("/proc/interrupts");
  if (!text) return {};
  return parse_interrupts_text(*text);
}

}  // namespace fenko
