// The option handling: a table with every kind of binding against an argument
// vector split from the input at zero bytes (the first piece is the program
// path). Parsing succeeds, shows help or gives a usage error; it never prints,
// exits or aborts, and the same vector always gives the same outcome.
#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "check.hpp"
#include "fenko/cli.hpp"
#include "fenko/text.hpp"

namespace {

namespace cli = fenko::cli;

enum class Mode { none, read, write };

struct Args {
  bool verbose = false;
  bool all = false;
  bool quiet = false;
  std::optional<std::uint32_t> count;
  std::uint64_t size = 0;
  std::int32_t offset = 0;
  std::optional<double> ratio;
  std::optional<char32_t> separator;
  std::optional<std::string> label;
  std::string owner;
  std::vector<std::uint32_t> ids;
  std::vector<std::string> names;
  Mode mode = Mode::none;
  std::optional<std::string> device;
  std::vector<std::string> command;
};

constexpr std::string_view kAbout = "Exercise the option handling";

// Two tables: one where "-h" is help and everything is optional, one where the
// program declares "-h" itself and an option and the mode are required.
void build(cli::Parser& p, Args& a, bool strict) {
  p.flag(a.verbose, {.id = "verbose", .short_name = 'v', .help = "Verbose output"})
      .flag(a.all, {.id = "all", .short_name = 'a', .long_name = cli::kNone, .help = "All"})
      .flag(a.quiet, {.id = "quiet", .short_name = 0, .help = ""})
      .value(a.count, {.id = "count", .short_name = 'c', .help = "Count"})
      .value(a.size, {.id = "size", .short_name = 's', .help = "Size", .default_text = "0"})
      .value(
          a.offset,
          {.id = "offset", .short_name = '1', .help = "Offset", .default_text = "-1", .negative_value = true})
      .value(a.ratio,
             {.id = "ratio", .short_name = 'r', .long_name = "as", .help = "Ratio", .value_name = "R"})
      .value(a.separator, {.id = "separator", .short_name = '+', .help = "Separator"})
      .values(a.ids, {.id = "id", .short_name = 'i', .help = "Ids"})
      .values(a.names, {.id = "name_list", .short_name = 'N', .help = "Names"});
  if (strict) {
    p.flag(a.quiet, {.id = "host", .short_name = 'h', .long_name = cli::kNone, .help = "Host"})
        .value(a.owner, {.id = "owner", .short_name = 'o', .help = "Owner", .required = true})
        .choice(a.mode, {.id = "mode", .help = "Mode", .required = true},
                {{"read", Mode::read}, {"write", Mode::write}});
  } else {
    p.value(a.label, {.id = "label", .short_name = 'L', .help = "Label"})
        .choice(a.mode, {.id = "mode", .help = "Mode"}, {{"read", Mode::read}, {"write", Mode::write}});
  }
  p.operand(a.device, {.id = "device", .help = "Device"})
      .operands(a.command, {.id = "command", .help = "Command", .trailing = true});
}

std::string outcome_text(const cli::Outcome& outcome) {
  if (const auto* h = std::get_if<cli::Help>(&outcome)) return "help:" + h->text;
  if (const auto* u = std::get_if<cli::UsageError>(&outcome)) return "error:" + u->text;
  return "ok";
}

void check_values(const Args& a) {
  FUZZ_CHECK(!a.label || fenko::is_utf8(*a.label));
  FUZZ_CHECK(fenko::is_utf8(a.owner));
  for (const std::string& name : a.names) FUZZ_CHECK(fenko::is_utf8(name));
  for (const std::string& word : a.command) FUZZ_CHECK(fenko::is_utf8(word));
  FUZZ_CHECK(!a.device || fenko::is_utf8(*a.device));
  if (a.separator) FUZZ_CHECK(*a.separator <= 0x10FFFF);
  // A number that was taken reads back as the same number.
  if (a.count) FUZZ_CHECK(fenko::parse_u32(fmt::format("{}", *a.count)) == *a.count);
  FUZZ_CHECK(fenko::parse_i32(fmt::format("{}", a.offset)) == a.offset);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size == 0) return 0;
  const bool strict = (bytes[0] & 1) != 0;
  const std::string_view data(reinterpret_cast<const char*>(bytes) + 1, size - 1);

  std::vector<std::string> words;
  std::size_t start = 0;
  while (start <= data.size() && words.size() < 64) {
    const auto end = data.find('\0', start);
    words.emplace_back(
        data.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(words.size());

  // Without colour, an escape byte shows up only where the words hold one.
  bool escape_given = false;
  for (const std::string& w : words) escape_given = escape_given || w.find('\x1b') != std::string::npos;

  Args a;
  cli::Parser p("fuzz", kAbout, !strict);
  build(p, a, strict);
  const cli::Outcome outcome = p.try_parse(argc, argv.data());

  if (const auto* h = std::get_if<cli::Help>(&outcome)) {
    FUZZ_CHECK(fenko::is_utf8(h->text));
    FUZZ_CHECK(h->text.starts_with(fmt::format("{}\n\nUsage: ", kAbout)));
    FUZZ_CHECK(h->text.ends_with(" Print help\n"));
    FUZZ_CHECK(escape_given || h->text.find('\x1b') == std::string::npos);
  } else if (const auto* u = std::get_if<cli::UsageError>(&outcome)) {
    FUZZ_CHECK(fenko::is_utf8(u->text));
    FUZZ_CHECK(u->text.starts_with("error: "));
    FUZZ_CHECK(u->text.ends_with("\n\nFor more information, try '--help'.\n"));
    FUZZ_CHECK(u->text.find("\nUsage: ") != std::string::npos);
    FUZZ_CHECK(escape_given || u->text.find('\x1b') == std::string::npos);
  } else {
    check_values(a);
    if (strict) FUZZ_CHECK(a.mode != Mode::none);
  }

  // The same words again, into a fresh record, give the same outcome.
  Args again;
  cli::Parser q("fuzz", kAbout, !strict);
  build(q, again, strict);
  FUZZ_CHECK(outcome_text(q.try_parse(argc, argv.data())) == outcome_text(outcome));

  // Help for any program name renders.
  const std::string bin = fenko::utf8_lossy(words.front());
  const std::string help = p.help_text(bin);
  FUZZ_CHECK(help.starts_with(fmt::format("{}\n\nUsage: {}", kAbout, bin)));
  return 0;
}
