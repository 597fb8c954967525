// irqtop: the interrupt lines of /proc/interrupts with their rates, redrawn
// full-screen on a timer until a quit key, or printed once.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/runtime.hpp"
#include "fenko/term.hpp"
#include "fenko/text.hpp"
#include "fenko/time.hpp"
#include "irq-utils/irq_utils.hpp"
#include "sys-utils/irq_rate.hpp"

namespace {
constexpr std::string_view kCommand = "irqtop";
namespace irq_rate = fenko::sys_utils::irq_rate;

struct Args {
  std::uint64_t delay = 3;
  bool once = false;
  bool sort = false;
};

std::string header() {
  return fmt::format("{}  {}  {}  NAME", fenko::pad_left("IRQ", 6), fenko::pad_left("TOTAL", 14),
                     fenko::pad_left("RATE/s", 8));
}

const std::string kRule(60, '-');

std::string row(const fenko::IrqInfo& info, std::string_view rate) {
  return fmt::format("{}  {}  {}  {}", fenko::pad_left(info.irq, 6),
                     fenko::pad_left(fmt::format("{}", info.total), 14), fenko::pad_left(rate, 8), info.name);
}

std::vector<fenko::IrqInfo> read_list(bool sorting) {
  std::vector<fenko::IrqInfo> list = fenko::parse_proc_interrupts();
  if (sorting) irq_rate::sort_by_total(list);
  return list;
}

void print_once(const Args& args) {
  fenko::out("{}\n{}\n", header(), kRule);
  for (const auto& info : read_list(args.sort)) fenko::out("{}\n", row(info, "-"));
}

// Writes out what is buffered; the first failed write of the run, if any.
fenko::Result<void> flush() {
  fenko::flush_stdout();
  if (const fenko::Error e = fenko::stdout_error(); e.code != 0) return std::unexpected(e);
  return {};
}

// Frames until a quit key (a value) or the first failure.
fenko::Result<void> run_frames(const Args& args, fenko::term::EventSource& events) {
  irq_rate::Totals previous;
  bool sorting = args.sort;
  std::uint64_t last = fenko::monotonic_nanoseconds();
  for (;;) {
    const double seconds = irq_rate::frame_seconds(fenko::monotonic_nanoseconds() - last);
    const std::vector<fenko::IrqInfo> list = read_list(sorting);
    const std::vector<std::uint64_t> rates = irq_rate::frame_rates(list, previous, seconds);
    const std::uint16_t rows = fenko::term::terminal_rows();
    const std::size_t shown = rows < 5 ? 0 : std::min<std::size_t>(list.size(), rows - 4u);

    fenko::out_str(fenko::term::kEraseScreen);
    fenko::out_str(fenko::term::kTopLeft);
    FENKO_TRY(flush());
    // Raw mode does no output processing: each line returns to the first
    // column itself. The footer has no line end, so a frame that fills the
    // screen does not scroll its header away.
    fenko::out("{}\r\n{}\r\n", header(), kRule);
    for (std::size_t i = 0; i < shown; ++i) fenko::out("{}\r\n", row(list[i], fmt::format("{}", rates[i])));
    fenko::out("\r\n[q]uit  [s]ort toggle  delay={}s  sort={}", args.delay, sorting ? "count" : "irq-order");
    FENKO_TRY(flush());

    irq_rate::remember_totals(previous, list);
    last = fenko::monotonic_nanoseconds();

    const fenko::term::Event event = FENKO_TRY(events.wait(args.delay));
    if (event.kind != fenko::term::Event::Kind::input || event.bytes.empty()) continue;
    const char key = event.bytes.front();
    if (key == 'q' || key == 'Q' || key == '\x03') return {};
    if (key == 's' || key == 'S') sorting = !sorting;
  }
}

void leave(const termios& saved) {
  fenko::out_str(fenko::term::kAlternateScreenOff);
  if (fenko::flush_stdout()) {
    fenko::out_str(fenko::term::kShowCursor);
    fenko::flush_stdout();
  }
  (void)fenko::term::leave_raw_mode(saved);
}
}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args args;
  fenko::cli::Parser(kCommand, "Utility to display kernel interrupt information in top-like fashion")
      .value(args.delay,
             {.id = "delay", .short_name = 'd', .help = "Update interval in seconds", .default_text = "3"})
      .flag(args.once, {.id = "once", .short_name = 'o', .help = "Only run once then exit (non-interactive)"})
      .flag(args.sort, {.id = "sort", .short_name = 's', .help = "Sort by total count (descending)"})
      .parse(argc, argv);

  if (args.once) {
    print_once(args);
    return 0;
  }

  // Full screen: every failed write is the program's to report, EPIPE too.
  fenko::set_stdout_policy(fenko::StdoutPolicy::keep_going);
  // A set-up step that fails is reported at once; what was already switched
  // on stays on.
  const termios saved = fenko::or_fail(fenko::term::enter_raw_mode());
  fenko::term::EventSource events = fenko::or_fail(fenko::term::EventSource::open());
  fenko::out_str(fenko::term::kAlternateScreenOn);
  fenko::out_str(fenko::term::kHideCursor);
  fenko::or_fail(flush());

  const auto result = run_frames(args, events);
  leave(saved);
  fenko::or_fail(result);
  return 0;
}
