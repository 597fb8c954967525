// lsirq: the interrupt lines of /proc/interrupts, once, as a plain table.
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"
#include "irq-utils/irq_utils.hpp"
#include "sys-utils/irq_rate.hpp"

namespace {
// Parses the interrupt table into a vector, reorders that vector in place if asked, then prints
// it.
constexpr std::string_view kCommand = "lsirq";

struct Args {
  bool sort = false;
};
}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Utility to display kernel interrupt information")
      .flag(args.sort, {.id = "sort", .short_name = 's', .help = "Sort by count"})
      .parse(argc, argv);

  std::vector<fenko::IrqInfo> list = fenko::parse_proc_interrupts();
  // Without the flag the rows keep the order in which the parser returned them.
  if (args.sort) fenko::sys_utils::irq_rate::sort_by_total(list);
  fenko::out("{}  {}  NAME\n", fenko::pad_left("IRQ", 6), fenko::pad_left("TOTAL", 12));
  for (const auto& info : list) {
    // The total is formatted first because pad_left takes text; widths 6 and 12 match the
    // header's.
    fenko::out("{}  {}  {}\n", fenko::pad_left(info.irq, 6),
               fenko::pad_left(fmt::format("{}", info.total), 12), info.name);
  }
  return 0;
}
