/*
 * Checks the interrupt table parser in two ways. Fixed texts run through a table of cases, where
 * each parsed list is copied into comparable records and matched whole, so order and count matter
 * too. The running kernel's own table is then read, which needs a readable /proc/interrupts.
 */
#include "irq-utils/irq_utils.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::string_view kHeader = "           CPU0       CPU1\n";

// Mirrors the parsed fields and adds the equality that IrqInfo does not define, so whole vectors
// can go to EXPECT_EQ.
struct Record {
  std::string irq;
  std::string name;
  std::uint64_t total;
  bool operator==(const Record&) const = default;
};

std::vector<Record> records(const std::vector<fenko::IrqInfo>& list) {
  std::vector<Record> out;
  for (const auto& i : list) out.push_back({i.irq, i.name, i.total});
  return out;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Record;
// otherwise a mismatch is printed as raw bytes.
void PrintTo(const Record& r, std::ostream* os) {
  *os << "{" << r.irq << "|" << r.name << "|" << r.total << "}";
}

TEST(Interrupts, ParseText) {
  // A std::string because a string_view cannot be joined to a literal with +.
  const std::string h(kHeader);
  struct Case {
    std::string name;
    std::string text;
    std::vector<Record> records;
  };
  // The wrap case adds 2 to 2^64-1 and leaves 1; the too-large case uses 2^64 itself, the first
  // value that no longer fits.
  const std::vector<Case> cases = {
      {"empty file", "", {}},
      {"header only", h, {}},
      {"header without newline", "CPU0", {}},
      {"timer line",
       h + "  0:        44          7   IO-APIC   2-edge      timer\n",
       {{"0", "IO-APIC 2-edge timer", 51}}},
      {"named line",
       h + "NMI:          0          0   Non-maskable interrupts\n",
       {{"NMI", "Non-maskable interrupts", 0}}},
      {"counts only", h + "ERR:          0\n", {{"ERR", "", 0}}},
      {"digits after the first non-count stay in the name",
       h + " 40:  1  2  IR-PCI-MSI  0  eth0\n",
       {{"40", "IR-PCI-MSI 0 eth0", 3}}},
      {"a count too large starts the name",
       h + "7: 5 18446744073709551616 x 9\n",
       {{"7", "18446744073709551616 x 9", 5}}},
      {"sum wraps", h + "8: 18446744073709551615 2\n", {{"8", "", 1}}},
      {"plus sign counts", h + "9: +3 +4 y\n", {{"9", "y", 7}}},
      {"colons", h + "MIS:: 1\n:: 2\nnocolon 3 z\n", {{"MIS", "", 1}, {"", "", 2}, {"nocolon", "z", 3}}},
      {"blank lines skipped, CRLF, last line without newline",
       h + "   \n\n1: 1 a\r\n\t\n2: 2 b",
       {{"1", "a", 1}, {"2", "b", 2}}},
      {"any white space separates", h + "3:\u00A05\u3000edge\u2003x\n", {{"3", "edge x", 5}}},
      {"first line skipped even when it looks like an interrupt",
       "0: 1 timer\n1: 2 kbd\n",
       {{"1", "kbd", 2}}},
      {"file order kept",
       h + "LOC: 5 5 Local timer\n0: 1 1 timer\n",
       {{"LOC", "Local timer", 10}, {"0", "timer", 2}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(records(fenko::parse_interrupts_text(c.text)), c.records);
  }
}

TEST(Interrupts, RealProcInterrupts) {
  auto list = fenko::parse_proc_interrupts();
  // A failed read also gives an empty list, so it ends the test here.
  ASSERT_FALSE(list.empty());
  // x86-64 always lists the non-maskable interrupt line.
  EXPECT_TRUE(std::any_of(list.begin(), list.end(), [](const fenko::IrqInfo& i) {
    return i.irq == "NMI" && i.name == "Non-maskable interrupts";
  }));
}

}  // namespace
