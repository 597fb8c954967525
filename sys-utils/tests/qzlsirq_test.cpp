// End-to-end tests of lsirq over a fixture /proc/interrupts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::Case;
using fenko::testing::RunOptions;

constexpr std::string_view kProgram = "qzlsirq";
// IRQ is right-aligned in 6 columns and TOTAL in 12, with two spaces between columns. The expected
// rows below are spaced by hand to match.
const std::string kHeader = "   IRQ         TOTAL  NAME\n";
// The rows differ in shape: NMI adds up to 4 + 5 = 9, row 9 has one count and no name, one line is
// blank, LOC ends in CRLF and has a 2 inside its name that must not be added, and ERR lacks a
// final newline.
const std::string kTable =
    "           CPU0       CPU1\n"
    "  0:         36          0   IO-APIC   2-edge      timer\n"
    "  1:          9          0   IO-APIC   1-edge      i8042\n"
    "NMI:          4          5   Non-maskable interrupts\n"
    "  9:          9\n"
    "\n"
    "LOC: 123456789012 123456789012 Local timer 2 interrupts\r\n"
    "ERR:          0";

TEST(Lsirq, Table) {
  skip_unless_root();
  RunOptions o;
  o.files["/proc/interrupts"] = kTable;
  const std::string timer = "     0            36  IO-APIC 2-edge timer\n";
  const std::string i8042 = "     1             9  IO-APIC 1-edge i8042\n";
  const std::string nmi = "   NMI             9  Non-maskable interrupts\n";
  // Without a name the row still ends in the two separator spaces.
  const std::string nine = "     9             9  \n";
  const std::string loc = "   LOC  246913578024  Local timer 2 interrupts\n";
  const std::string err = "   ERR             0  \n";
  fenko::testing::expect_cases(
      kProgram,
      {
          {"file order", {}, kHeader + timer + i8042 + nmi + nine + loc + err, "", 0},
          {"sorted, ties in file order", {"-s"}, kHeader + loc + timer + i8042 + nmi + nine + err, "", 0},
          {"--sort", {"--sort"}, kHeader + loc + timer + i8042 + nmi + nine + err, "", 0},
      },
      o);
}

TEST(Lsirq, WideTotalsPushTheName) {
  skip_unless_root();
  RunOptions o;
  // Seven digits overflow the 6-column IRQ field and the largest 64-bit value overflows the
  // 12-column total, so both must be printed whole.
  o.files["/proc/interrupts"] = "CPU0\n1234567: 18446744073709551615 x\n";
  fenko::testing::expect_cases(kProgram,
                               {{"wide", {}, kHeader + "1234567  18446744073709551615  x\n", "", 0}}, o);
}

TEST(Lsirq, UnreadableTableGivesTheHeader) {
  skip_unless_root();
  RunOptions o;
  // One bad byte in a name discards the whole table, even the count before it, yet the status
  // stays 0.
  o.files["/proc/interrupts"] = "CPU0\n0: 1 \xff\n";
  fenko::testing::expect_cases(kProgram, {{"not UTF-8", {}, kHeader, "", 0}}, o);
}

TEST(Lsirq, UsageErrors) {
  for (std::vector<std::string> args : {std::vector<std::string>{"-x"}, {"extra"}, {"-s", "-s"}}) {
    SCOPED_TRACE(testing::PrintToString(args));
    fenko::testing::expect_usage_error(fenko::testing::run(kProgram, args));
  }
}

}  // namespace
