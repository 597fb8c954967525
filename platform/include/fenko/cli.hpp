// The option handling: a table built from a program's Args record, parsing,
// help text and usage errors.
//
//   fenko::cli::Parser p("blkzone", "Run zone command on a device");
//   p.choice(a.command, {.id = "command", .help = "...", .required = true}, {{"report", Zone::report}, ...})
//    .operand(a.device, {.id = "device", .help = "Block device", .required = true})
//    .value(a.offset, {.id = "offset", .short_name = 'o', .help = "Start zone LBA", .default_text = "0"})
//    .value(a.count, {.id = "count", .short_name = 'c', .help = "Maximum number of zones"})
//    .flag(a.verbose, {.id = "verbose", .short_name = 'v', .help = "Verbose output"});
//   p.parse(argc, argv);   // help: stdout, status 0; usage error: stderr, status 2
//
// Value types: std::string (valid UTF-8, empty allowed), std::uint32_t,
// std::uint64_t, std::int32_t, double, char32_t (exactly one character).
// Every option may be given once, except those bound with values().
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace fenko::cli {

// Long name derived from the id ('_' becomes '-').
inline constexpr std::string_view kDerive{"\x01", 1};
// No long name.
inline constexpr std::string_view kNone{};

struct Opt {
  std::string_view id;                                // the Args field name: "no_act"
  char short_name = 0;                                // 'n'; 0 for none; '+', '1'..'3' allowed
  std::string_view long_name = kDerive;               // kDerive, kNone, or explicit ("as", "type")
  std::string_view help;                              // shown verbatim
  std::string_view value_name = {};                   // empty: the id in upper case
  std::optional<std::string_view> default_text = {};  // shown "[default: X]"; parsed when absent
  bool required = false;
  bool negative_value = false;  // a separate "-5" is this option's value
};

struct Operand {
  std::string_view id;
  std::string_view help;
  std::string_view value_name = {};  // empty: the id in upper case
  bool required = false;             // for a list: at least one
  bool trailing = false;             // from this operand on, every word is an operand
};

// Result of try_parse: parsed, or the help text, or a usage error's whole text.
struct Ok {};
struct Help {
  std::string text;
};
struct UsageError {
  std::string text;
};
using Outcome = std::variant<Ok, Help, UsageError>;

// Grammar checks shared with the programs (the same rules the parser uses).
// Each returns an empty optional on success, else the failure reason.
std::optional<std::string> parse_value(std::string_view text, std::string& out);
std::optional<std::string> parse_value(std::string_view text, std::uint32_t& out);
std::optional<std::string> parse_value(std::string_view text, std::uint64_t& out);
std::optional<std::string> parse_value(std::string_view text, std::int32_t& out);
std::optional<std::string> parse_value(std::string_view text, double& out);
std::optional<std::string> parse_value(std::string_view text, char32_t& out);

// The colour decision for help (fd 1) and usage errors (fd 2).
bool use_colour(int fd);
// The same decision with the terminal test given (for tests).
bool use_colour(bool is_terminal);

class Parser {
 public:
  using Store = std::function<std::optional<std::string>(std::string_view)>;

  // h_is_help = false when the program declares "-h" itself (login, chfn).
  Parser(std::string_view command_name, std::string_view about, bool h_is_help = true);

  Parser& flag(bool& out, Opt o);

  template <class T>
  Parser& value(std::optional<T>& out, Opt o) {
    return add_option(std::move(o), Binding::optional, assign_to(out));
  }
  // Needs o.default_text or o.required.
  template <class T>
  Parser& value(T& out, Opt o) {
    return add_option(std::move(o), Binding::plain, assign_to(out));
  }
  // A repeatable option; each occurrence appends one value.
  template <class T>
  Parser& values(std::vector<T>& out, Opt o) {
    return add_option(std::move(o), Binding::list, append_to(out));
  }

  template <class T>
  Parser& operand(std::optional<T>& out, Operand p) {
    return add_operand(std::move(p), Binding::optional, {}, assign_to(out));
  }
  // p.required must be true.
  template <class T>
  Parser& operand(T& out, Operand p) {
    return add_operand(std::move(p), Binding::plain, {}, assign_to(out));
  }
  template <class T>
  Parser& operands(std::vector<T>& out, Operand p) {
    return add_operand(std::move(p), Binding::list, {}, append_to(out));
  }
  // An operand with a fixed set of words, matched byte for byte.
  template <class E>
  Parser& choice(E& out, Operand p, std::vector<std::pair<std::string_view, E>> words) {
    std::vector<std::string_view> names;
    for (auto& w : words) names.push_back(w.first);
    const Binding binding = p.required ? Binding::plain : Binding::optional;
    return add_operand(std::move(p), binding, std::move(names),
                       [&out, words = std::move(words)](std::string_view v) -> std::optional<std::string> {
                         for (auto& w : words)
                           if (w.first == v) {
                             out = w.second;
                             return std::nullopt;
                           }
                         return std::string("invalid value");
                       });
  }

  // Pure: parses without printing or exiting. With `colour`, help and usage
  // errors are styled as they are for a terminal.
  [[nodiscard]] Outcome try_parse(int argc, const char* const* argv, bool colour = false);
  // Ok: returns. Help: stdout, status 0. UsageError: stderr, status 2.
  void parse(int argc, char** argv);

  std::string_view command_name() const { return command_; }
  // The help text as --help prints it (no colour).
  std::string help_text(std::string_view bin) const;

  struct Entry;
  struct Failure;

 private:
  // How a value is bound: to a plain field (a value is always there), to an
  // optional field, or appended to a vector.
  enum class Binding { plain, optional, list };

  // Stores that parse a value into a field, an optional field, or onto the
  // end of a vector; the field keeps its value when parsing fails.
  template <class T>
  static Store assign_to(T& out) {
    return [&out](std::string_view v) { return parse_value(v, out); };
  }
  template <class T>
  static Store assign_to(std::optional<T>& out) {
    return [&out](std::string_view v) -> std::optional<std::string> {
      T parsed{};
      if (auto e = parse_value(v, parsed)) return e;
      out = std::move(parsed);
      return std::nullopt;
    };
  }
  template <class T>
  static Store append_to(std::vector<T>& out) {
    return [&out](std::string_view v) -> std::optional<std::string> {
      T parsed{};
      if (auto e = parse_value(v, parsed)) return e;
      out.push_back(std::move(parsed));
      return std::nullopt;
    };
  }

  Parser& add_option(Opt o, Binding binding, Store store);
  Parser& add_operand(Operand p, Binding binding, std::vector<std::string_view> words, Store store);
  // `colour`: whether help and usage errors are styled; no value: decided by
  // use_colour for the descriptor each goes to.
  Outcome run(int argc, const char* const* argv, std::optional<bool> colour);
  std::optional<Failure> take(Entry& e, std::string_view value);

  std::string_view command_;
  std::string_view about_;
  bool h_is_help_;
  std::vector<Entry> options_;
  std::vector<Entry> operands_;
  std::string usage_line(std::string_view bin, bool colour) const;
  std::string render_help(std::string_view bin, bool colour) const;
  std::string render_error(std::string_view bin, const Failure& failure, bool colour) const;
};

struct Parser::Entry {
  bool is_flag = false;
  bool repeatable = false;  // option: may repeat; operand: a list
  bool required = false;
  bool negative_value = false;
  bool trailing = false;
  char short_name = 0;
  std::string long_name;  // empty: none
  std::string value_name;
  std::string_view help;
  std::optional<std::string_view> default_text;
  std::vector<std::string_view> words;  // choice operands
  Store store;
  int seen = 0;
};

}  // namespace fenko::cli
