// The option handling: a table with every kind of binding against an argument
// vector split from the input at zero bytes (the first piece is the program
// path). Parsing succeeds, shows help or gives a usage error; it never prints,
// exits or aborts, and the same vector always gives the same outcome. Help in
// colour is compared with a model of the table's help written from the layout
// rule; a usage error in colour is the plain one with the styles where the
// rule puts them.
#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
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

constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kBold = "\x1b[1m";
constexpr std::string_view kHeading = "\x1b[1m\x1b[4m";
constexpr std::string_view kError = "\x1b[1m\x1b[31m";
constexpr std::string_view kValue = "\x1b[33m";
constexpr std::string_view kTip = "\x1b[32m";

std::string styled(bool colour, std::string_view style, std::string_view text) {
  if (!colour || text.empty()) return std::string(text);
  return std::string(style) + std::string(text) + std::string(kReset);
}

// The program name the usage line shows: the path's last part, or the
// command name when that is empty.
std::string model_bin(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  const std::string name = fenko::utf8_lossy(slash == std::string_view::npos ? path : path.substr(slash + 1));
  return name.empty() ? "fuzz" : name;
}

std::string model_usage(std::string_view bin, bool strict, bool colour) {
  std::string s = styled(colour, kHeading, "Usage:") + " " + styled(colour, kBold, bin) + " " +
                  styled(colour, kBold, "[OPTIONS]");
  if (strict) s += " " + styled(colour, kBold, "--owner") + " <OWNER>";
  s += strict ? " <MODE>" : " [MODE]";
  return s + " [DEVICE] [COMMAND]...";
}

// Rows of a help section: the option column's literal part (bold), its value
// part, the help text; the help texts start two blanks after the widest
// column, and a row without one ends after its column.
struct ModelRow {
  std::string literal, value, text;
};

std::string model_rows(const std::vector<ModelRow>& rows, bool colour) {
  std::size_t width = 0;
  for (const ModelRow& r : rows) width = std::max(width, r.literal.size() + r.value.size());
  std::string out;
  for (const ModelRow& r : rows) {
    out += "  " + styled(colour, kBold, r.literal) + r.value;
    if (!r.text.empty()) out += std::string(width + 2 - r.literal.size() - r.value.size(), ' ') + r.text;
    out += "\n";
  }
  return out;
}

std::string model_help(std::string_view bin, bool strict, bool colour) {
  std::string out = std::string(kAbout) + "\n\n" + model_usage(bin, strict, colour) + "\n\n";
  out += styled(colour, kHeading, "Arguments:") + "\n";
  out += model_rows({{"", strict ? "<MODE>" : "[MODE]", "Mode [possible values: read, write]"},
                     {"", "[DEVICE]", "Device"},
                     {"", "[COMMAND]...", "Command"}},
                    colour);
  out += "\n" + styled(colour, kHeading, "Options:") + "\n";
  std::vector<ModelRow> rows = {
      {"-v, --verbose", "", "Verbose output"},
      {"-a", "", "All"},
      {"    --quiet", "", ""},
      {"-c, --count", " <COUNT>", "Count"},
      {"-s, --size", " <SIZE>", "Size [default: 0]"},
      {"-1, --offset", " <OFFSET>", "Offset [default: -1]"},
      {"-r, --as", " <R>", "Ratio"},
      {"-+, --separator", " <SEPARATOR>", "Separator"},
      {"-i, --id", " <ID>", "Ids"},
      {"-N, --name-list", " <NAME_LIST>", "Names"},
  };
  if (strict) {
    rows.push_back({"-h", "", "Host"});
    rows.push_back({"-o, --owner", " <OWNER>", "Owner"});
    rows.push_back({"    --help", "", "Print help"});
  } else {
    rows.push_back({"-L, --label", " <LABEL>", "Label"});
    rows.push_back({"-h, --help", "", "Print help"});
  }
  return out + model_rows(rows, colour);
}

// A text in colour taken apart: the text without its styles, and each styled
// part with its style and place in that text. False when an escape stands
// anywhere but in a style of the rule, or a style is empty or not closed.
struct Span {
  std::string_view style;
  std::size_t start, end;
};

bool unstyle(std::string_view coloured, std::string& plain, std::vector<Span>& spans) {
  const std::string_view styles[] = {kHeading, kError, kBold, kValue, kTip};
  while (!coloured.empty()) {
    const std::size_t escape = coloured.find('\x1b');
    plain += coloured.substr(0, escape);
    if (escape == std::string_view::npos) return true;
    coloured.remove_prefix(escape);
    std::string_view style;
    for (std::string_view s : styles)
      if (coloured.starts_with(s)) {
        style = s;
        break;
      }
    if (style.empty()) return false;
    coloured.remove_prefix(style.size());
    const std::size_t reset = coloured.find(kReset);
    if (reset == 0 || reset == std::string_view::npos ||
        coloured.substr(0, reset).find('\x1b') != std::string_view::npos)
      return false;
    spans.push_back({style, plain.size(), plain.size() + reset});
    plain += coloured.substr(0, reset);
    coloured.remove_prefix(reset + kReset.size());
  }
  return true;
}

// A usage error in colour: the plain text once the styles are taken out;
// "error:" in its style first; then the body's quoted parts, values in the
// value style and options bold, in the order the message names them (an
// empty value has no style); the tip's word as a value and its "-- " form in
// the tip style; the usage line as the rule writes it; "--help" bold last.
void check_coloured_error(std::string_view coloured, std::string_view plain, std::string_view bin,
                          bool strict) {
  std::string text;
  std::vector<Span> spans;
  FUZZ_CHECK(unstyle(coloured, text, spans));
  FUZZ_CHECK(text == plain);
  auto part = [&text](const Span& s) { return std::string_view(text).substr(s.start, s.end - s.start); };
  FUZZ_CHECK(!spans.empty() && spans.front().style == kError && spans.front().start == 0 &&
             part(spans.front()) == "error:");

  // The end: the usage line and the "--help" of the last line.
  std::string plain_usage;
  std::vector<Span> usage_spans;
  FUZZ_CHECK(unstyle(model_usage(bin, strict, true), plain_usage, usage_spans));
  const std::string tail = "\n\n" + plain_usage + "\n\nFor more information, try '--help'.\n";
  FUZZ_CHECK(text.ends_with(tail));
  FUZZ_CHECK(spans.size() >= 1 + usage_spans.size() + 1);
  const std::size_t tail_at = text.size() - tail.size() + 2;
  for (std::size_t i = 0; i < usage_spans.size(); ++i) {
    const Span& s = spans[spans.size() - 1 - usage_spans.size() + i];
    FUZZ_CHECK(s.style == usage_spans[i].style && s.start == tail_at + usage_spans[i].start &&
               s.end == tail_at + usage_spans[i].end);
  }
  const Span& help = spans.back();
  FUZZ_CHECK(help.style == kBold && part(help) == "--help" && help.start == text.size() - 9);

  // The body and the tip.
  std::vector<Span> body(spans.begin() + 1,
                         spans.end() - 1 - static_cast<std::ptrdiff_t>(usage_spans.size()));
  for (std::size_t i = 0; i < body.size(); ++i)
    if (body[i].style == kTip && part(body[i]) == "tip:") {
      FUZZ_CHECK(i + 3 == body.size());
      FUZZ_CHECK(body[i + 1].style == kValue && body[i + 2].style == kTip);
      FUZZ_CHECK(part(body[i + 2]) == "-- " + std::string(part(body[i + 1])));
      FUZZ_CHECK(text.substr(body[i].start - 3, 3) == "\n  ");
      body.resize(i);
      break;
    }
  const std::string_view message = std::string_view(text).substr(7);
  std::vector<std::string_view> order;  // the styles the message puts, in order
  bool optional_value = false;          // its first value may be empty
  if (message.starts_with("unexpected argument '")) {
    order = {kValue};
    optional_value = true;
  } else if (message.starts_with("a value is required for '") || message.starts_with("the argument '")) {
    order = {kBold};
  } else if (message.starts_with("invalid value '") || message.starts_with("unexpected value '")) {
    order = {kValue, kBold};
    optional_value = true;
  } else if (message.starts_with("the following required arguments were not provided:")) {
    order.assign(body.size(), kValue);
  } else {
    FUZZ_CHECK(message.starts_with("invalid UTF-8 was detected in one or more arguments\n"));
  }
  if (optional_value && body.size() + 1 == order.size()) order.erase(order.begin());
  FUZZ_CHECK(body.size() == order.size());
  for (std::size_t i = 0; i < body.size(); ++i) {
    FUZZ_CHECK(body[i].style == order[i]);
    const bool quoted = text[body[i].start - 1] == '\'' && text[body[i].end] == '\'';
    const bool listed = text.substr(body[i].start - 3, 3) == "\n  ";
    FUZZ_CHECK(quoted || listed);
  }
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

  // Help for any program name renders, as the model has it.
  const std::string bin = fenko::utf8_lossy(words.front());
  const std::string help = p.help_text(bin);
  FUZZ_CHECK(help.starts_with(fmt::format("{}\n\nUsage: {}", kAbout, bin)));
  FUZZ_CHECK(help == model_help(bin, strict, false));

  // The same words once more, in colour: help as the model has it, a usage
  // error styled where the rule puts the styles. Words that hold an escape
  // themselves are left out, since their text cannot be told from a style.
  if (escape_given) return 0;
  Args coloured_args;
  cli::Parser c("fuzz", kAbout, !strict);
  build(c, coloured_args, strict);
  const cli::Outcome coloured = c.try_parse(argc, argv.data(), true);
  FUZZ_CHECK(coloured.index() == outcome.index());
  if (const auto* h = std::get_if<cli::Help>(&coloured)) {
    FUZZ_CHECK(std::get<cli::Help>(outcome).text == model_help(model_bin(words.front()), strict, false));
    FUZZ_CHECK(h->text == model_help(model_bin(words.front()), strict, true));
  } else if (const auto* u = std::get_if<cli::UsageError>(&coloured)) {
    check_coloured_error(u->text, std::get<cli::UsageError>(outcome).text, model_bin(words.front()), strict);
  }
  return 0;
}
