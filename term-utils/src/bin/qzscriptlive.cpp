// scriptlive: starts a shell and types a recorded input log into it, piece by
// piece, pausing before each piece as the timing file says.
//
// The program writes nothing on standard output itself (the shell does), and
// runs under StdoutPolicy::drop_after_epipe.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fenko/cli.hpp"
#include "fenko/files.hpp"
#include "fenko/process.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"
#include "term-utils/timing.hpp"

namespace {

struct Args {
  std::string timing;
  std::string log_in;
  double divisor = 1.0;
};

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
  Args a;
  fenko::cli::Parser("scriptlive", "Re-run session typescripts, using timing information")
      .value(a.timing, {.id = "timing",
                        .short_name = 'T',
                        .long_name = "log-timing",
                        .help = "Timing file",
                        .required = true})
      .value(a.log_in, {.id = "log_in", .short_name = 'I', .help = "Input log file", .required = true})
      .value(a.divisor, {.id = "divisor", .short_name = 'd', .help = "Speed divisor", .default_text = "1.0"})
      .parse(argc, argv);

  const std::string timing = fenko::or_fail(fenko::read_text_file(a.timing), "{}", a.timing);
  const std::string log = fenko::or_fail(fenko::read_file(a.log_in), "{}", a.log_in);
  const std::vector<std::string> shell = {"sh"};
  fenko::PipedChild child = fenko::or_fail(fenko::start_with_input_pipe(shell));

  std::size_t offset = 0;
  std::uint64_t number = 0;
  for (std::string_view line : fenko::lines_of(timing)) {
    ++number;
    const auto entry = fenko::term_utils::timing::parse_timing_line(line);
    if (!entry) continue;
    const fenko::term_utils::timing::Pause pause =
        fenko::term_utils::timing::pause_for(entry->delay, a.divisor);
    if (pause.kind == fenko::term_utils::timing::Pause::Kind::too_long) {
      fenko::warn("{}: pause too long on line {}", a.timing, number);
      child.pipe = fenko::UniqueFd();
      (void)fenko::wait_child(child.pid);
      fenko::exit(1);
    }
    fenko::term_utils::timing::sleep_for(pause);
    const std::size_t length =
        static_cast<std::size_t>(std::min<std::uint64_t>(entry->length, log.size() - offset));
    // A shell that has gone makes the write fail; the replay goes on.
    (void)fenko::write_all(child.pipe.get(), log.data() + offset, length);
    offset += length;
  }
  child.pipe = fenko::UniqueFd();
  (void)fenko::wait_child(child.pid);
  fenko::exit(0);
}
