// The option handling: table building, parsing, help text, usage errors and
// the colour decision.
#include "fenko/cli.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "fenko/runtime.hpp"
#include "fenko/text.hpp"

namespace fenko::cli {

// One usage error before it is rendered: the message body and, for an unknown
// option, the word that a "--" tip should show.
struct Parser::Failure {
  // The kind selects the wording in render_error, and the note beside each one names the fields
  // that take fills in for it. invalid_utf8 carries nothing, so the offending bytes are not
  // echoed.
  enum class Kind {
    unexpected_argument,  // value: the argument
    missing_value,        // arg: the option
    invalid_value,        // value, arg, reason
    invalid_choice,       // value, arg, items: the possible words
    missing_required,     // items: the missing arguments
    used_twice,           // arg
    unexpected_value,     // value, arg: a flag given a value
    invalid_utf8,
  };
  Kind kind;
  std::string value;
  std::string arg;
  std::string reason;
  std::vector<std::string> items;
  std::string tip;  // non-empty: show how to pass this word as an operand
};

namespace {

// Terminal escape sequences (SGR). kReset ends every attribute at once, so styles cannot be
// nested: a styled piece inside another would switch off the outer style too.
constexpr std::string_view kReset = "\x1b[0m";
constexpr std::string_view kBold = "\x1b[1m";
constexpr std::string_view kHeading = "\x1b[1m\x1b[4m";
constexpr std::string_view kError = "\x1b[1m\x1b[31m";
constexpr std::string_view kValue = "\x1b[33m";
constexpr std::string_view kTip = "\x1b[32m";

// Appends text in a style, or plain when colour is off.
void styled(std::string& out, bool colour, std::string_view style, std::string_view text) {
  // Empty text gets no sequences at all, so a style and its reset never appear around nothing.
  if (colour && !text.empty()) {
    out += style;
    out += text;
    out += kReset;
  } else {
    out += text;
  }
}

// For mistakes in the program's own option table, not in the user's arguments. It ends in abort
// and is marked noreturn, so the checks below need no return after calling it.
[[noreturn]] void table_error(std::string_view command, std::string_view what) {
  std::string text = "option table of ";
  text += command;
  text += ": ";
  text += what;
  text += '\n';
  fenko::err_str(text);
  std::abort();
}

// Changes ASCII letters only. It makes the default value name from an id, so "max_size" is shown
// as MAX_SIZE.
std::string upper(std::string_view id) {
  std::string s(id);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// True for empty text as well, so a caller that needs at least one digit must test for that
// itself, as parse_magnitude does.
bool all_digits(std::string_view s) {
  for (char c : s)
    if (!is_digit(c)) return false;
  return true;
}

constexpr std::string_view kEmptyInteger = "cannot parse integer from empty string";
constexpr std::string_view kInvalidDigit = "invalid digit found in string";
constexpr std::string_view kTooLarge = "number too large to fit in target type";
constexpr std::string_view kTooSmall = "number too small to fit in target type";

// Decimal digits (after an optional sign already removed) up to `limit`.
std::optional<std::string> parse_magnitude(std::string_view digits, std::uint64_t limit,
                                           std::string_view too_big, std::uint64_t& out) {
  // A lone sign arrives here as empty text, because the callers have removed the sign. It is
  // therefore reported as an invalid digit, while truly empty input is caught earlier with its own
  // message.
  if (digits.empty() || !all_digits(digits)) return std::string(kInvalidDigit);
  std::uint64_t v = 0;
  for (char c : digits) {
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Tests for overflow before multiplying, so v never exceeds the limit or wraps. With the limit
    // 4294967295 and v = 429496729, the digit 5 passes (4294967290 / 10 = 429496729), but 6 fails
    // (4294967289 / 10 = 429496728). limit - d cannot wrap, since the limits passed in are far
    // above 9.
    if (v > (limit - d) / 10) return std::string(too_big);
    v = v * 10 + d;
  }
  // Written only on success; on an error the caller's variable keeps its old value.
  out = v;
  return std::nullopt;
}

std::optional<std::string> parse_unsigned(std::string_view text, std::uint64_t limit, std::uint64_t& out) {
  if (text.empty()) return std::string(kEmptyInteger);
  // Only one plus sign is removed. A minus stays in the text, so "-5" fails as an invalid digit,
  // not as a number too small.
  if (text.front() == '+') text.remove_prefix(1);
  return parse_magnitude(text, limit, kTooLarge, out);
}

// Folds only the first argument; the second must already be in lower case or it can never match.
bool equals_folded(std::string_view text, std::string_view lower_word) {
  if (text.size() != lower_word.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_word[i]) return false;
  }
  return true;
}

// [+-]?( digits [. digits?] | . digits )( [eE] [+-]? digits )?
bool is_decimal_literal(std::string_view t) {
  // No sign is accepted here: parse_value for double strips it first. "1.", ".5" and "1e-3" pass;
  // ".", "1e" and "0x10" do not.
  std::size_t i = 0;
  const std::size_t n = t.size();
  std::size_t int_digits = 0, frac_digits = 0;
  while (i < n && is_digit(t[i])) ++i, ++int_digits;
  if (i < n && t[i] == '.') {
    ++i;
    while (i < n && is_digit(t[i])) ++i, ++frac_digits;
  }
  if (int_digits == 0 && frac_digits == 0) return false;
  if (i < n && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < n && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t exp_digits = 0;
    while (i < n && is_digit(t[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  // Anything left over makes the text invalid: "1.5x" stops with i = 3 while n = 4.
  return i == n;
}

// The byte length of the UTF-8 sequence at the start of `s`, or 1 when it is
// not a valid sequence.
std::size_t sequence_length(std::string_view s) {
  // Reads the first byte without a check, so s must not be empty.
  const auto lead = static_cast<unsigned char>(s.front());
  // The lead byte gives the expected length, for example 0xC3 gives 2. A stray continuation byte
  // (0x80 to 0xBF) counts as 1.
  std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (len > s.size() || !fenko::is_utf8(s.substr(0, len))) return 1;
  return len;
}

// Makes argument bytes fit for a message: valid UTF-8 is kept as it is, anything else goes through
// utf8_lossy.
std::string show(std::string_view bytes) {
  return fenko::is_utf8(bytes) ? std::string(bytes) : fenko::utf8_lossy(bytes);
}

const char* env(const char* name) {
  return std::getenv(name);
}

}  // namespace

// ---------------------------------------------------------------------------
// Value grammars

std::optional<std::string> parse_value(std::string_view text, std::string& out) {
  // take makes the same test before it calls a store, but run hands default texts to the store
  // without going through take.
  if (!fenko::is_utf8(text)) return std::string("invalid UTF-8 was detected");
  out.assign(text);
  return std::nullopt;
}

std::optional<std::string> parse_value(std::string_view text, std::uint32_t& out) {
  std::uint64_t v = 0;
  // The limit is the largest 32-bit value, so the narrowing cast below loses nothing.
  if (auto e = parse_unsigned(text, std::numeric_limits<std::uint32_t>::max(), v)) return e;
  out = static_cast<std::uint32_t>(v);
  return std::nullopt;
}

std::optional<std::string> parse_value(std::string_view text, std::uint64_t& out) {
  return parse_unsigned(text, std::numeric_limits<std::uint64_t>::max(), out);
}

std::optional<std::string> parse_value(std::string_view text, std::int32_t& out) {
  if (text.empty()) return std::string(kEmptyInteger);
  bool negative = false;
  if (text.front() == '+' || text.front() == '-') {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  std::uint64_t v = 0;
  if (negative) {
    // The negative range reaches one further than the positive, so "-2147483648" is accepted while
    // "2147483648" is too large. The negation is done in 64 bits because 2147483648 itself does
    // not fit in an int32_t.
    if (auto e = parse_magnitude(text, std::uint64_t{1} << 31, kTooSmall, v)) return e;
    out = static_cast<std::int32_t>(-static_cast<std::int64_t>(v));
  } else {
    if (auto e = parse_magnitude(text, std::numeric_limits<std::int32_t>::max(), kTooLarge, v)) return e;
    out = static_cast<std::int32_t>(v);
  }
  return std::nullopt;
}

std::optional<std::string> parse_value(std::string_view text, double& out) {
  constexpr std::string_view kInvalidFloat = "invalid float literal";
  std::string_view body = text;
  bool negative = false;
  // The sign is taken off once, for the words and the numbers alike, and applied at the end. "-0"
  // therefore gives negative zero, and a second sign is left for the checks below to reject.
  if (!body.empty() && (body.front() == '+' || body.front() == '-')) {
    negative = body.front() == '-';
    body.remove_prefix(1);
  }
  const double sign = negative ? -1.0 : 1.0;
  if (equals_folded(body, "inf") || equals_folded(body, "infinity")) {
    out = sign * std::numeric_limits<double>::infinity();
    return std::nullopt;
  }
  if (equals_folded(body, "nan")) {
    // Negated directly rather than multiplied by sign, since multiplying a NaN by -1 need not
    // change its sign.
    out = negative ? -std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::quiet_NaN();
    return std::nullopt;
  }
  // Must come before strtod, which by itself would also accept leading white space and hexadecimal
  // numbers such as "0x10".
  if (!is_decimal_literal(body)) return std::string(kInvalidFloat);
  // strtod rather than std::from_chars: the latter drags the math library
  // into every program, which costs start-up time. The grammar was checked
  // above, and no locale is ever set, so the decimal point is ".".
  const std::string copy(body);
  char* end = nullptr;
  // Out of range, strtod gives infinity or (nearly) zero, which is the value
  // wanted; its ERANGE is no failure here.
  const double v = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size()) return std::string(kInvalidFloat);
  out = sign * v;
  return std::nullopt;
}

std::optional<std::string> parse_value(std::string_view text, char32_t& out) {
  if (!fenko::is_utf8(text)) return std::string("invalid UTF-8 was detected");
  if (text.empty()) return std::string("cannot parse char from empty string");
  // Counts code points, not visible characters: a letter followed by a combining accent decodes to
  // two and is refused.
  std::u32string chars = fenko::utf8_decode(text);
  if (chars.size() != 1) return std::string("too many characters in string");
  out = chars.front();
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Colour

namespace {

// The terminal test runs only when the environment leaves the choice open.
template <class IsTerminal>
bool decide_colour(IsTerminal is_terminal) {
  // The order of the tests is the order of precedence: a non-empty NO_COLOR beats CLICOLOR_FORCE,
  // which beats CLICOLOR=0 and the terminal test. Either of the first two counts as unset when it
  // is empty.
  const char* no_color = env("NO_COLOR");
  if (no_color != nullptr && *no_color != '\0') return false;
  const char* force = env("CLICOLOR_FORCE");
  if (force != nullptr && *force != '\0') return true;
  const char* clicolor = env("CLICOLOR");
  if (clicolor != nullptr && std::string_view(clicolor) == "0") return false;
  if (!is_terminal()) return false;
  const char* term = env("TERM");
  // On a terminal, one sign of colour support is enough: a TERM other than "dumb", a CLICOLOR that
  // got past the "0" test, or a CI variable, even an empty one. TERM=dumb with CLICOLOR=1 thus
  // gives colour.
  return (term != nullptr && std::string_view(term) != "dumb") || clicolor != nullptr || env("CI") != nullptr;
}

}  // namespace

// The argument type picks the overload: a bool is the answer to the terminal test, an int is a
// descriptor to be asked. use_colour(1) therefore tests standard output and does not mean "true".
bool use_colour(bool is_terminal) {
  return decide_colour([is_terminal] { return is_terminal; });
}

bool use_colour(int fd) {
  return decide_colour([fd] { return ::isatty(fd) == 1; });
}

// ---------------------------------------------------------------------------
// The table

Parser::Parser(std::string_view command_name, std::string_view about, bool h_is_help)
    : command_(command_name), about_(about), h_is_help_(h_is_help) {
  fenko::set_command_name(command_name);
}

Parser& Parser::flag(bool& out, Opt o) {
  // The store keeps a reference to out, so the variable must live until parsing is over. It only
  // ever sets true; when the flag is not given, the variable keeps the value the caller gave it.
  add_option(std::move(o), Binding::optional, [&out](std::string_view) -> std::optional<std::string> {
    out = true;
    return std::nullopt;
  });
  options_.back().is_flag = true;
  // A default would go to the store whenever the flag was absent, and the store sets true whatever
  // text it gets.
  if (options_.back().default_text) table_error(command_, "a flag has no default");
  if (options_.back().required) table_error(command_, "a flag cannot be required");
  return *this;
}

Parser& Parser::add_option(Opt o, Binding binding, Store store) {
  if (o.id.empty()) table_error(command_, "an option without an id");
  Entry e;
  e.repeatable = binding == Binding::list;
  e.required = o.required;
  e.negative_value = o.negative_value;
  e.short_name = o.short_name;
  // kDerive stands for a name made from the id, so "max_size" becomes "--max-size". An empty long
  // name is different: the option then has only its short form.
  if (o.long_name == kDerive) {
    e.long_name.assign(o.id);
    for (char& c : e.long_name)
      if (c == '_') c = '-';
  } else {
    e.long_name.assign(o.long_name);
  }
  e.value_name = o.value_name.empty() ? upper(o.id) : std::string(o.value_name);
  e.help = o.help;
  e.default_text = o.default_text;
  e.store = std::move(store);

  const char s = e.short_name;
  // 0 means no short name. Otherwise only ASCII letters, digits and "+" are allowed, which keeps
  // "=" and "-" free for the syntax that run reads and fits its search, which looks only at bytes
  // below 0x80.
  if (s != 0 && !((s >= 'a' && s <= 'z') || (s >= 'A' && s <= 'Z') || is_digit(s) || s == '+'))
    table_error(command_, "bad short name");
  // run answers the help options before it searches the table, so an entry under either name could
  // never be reached.
  if (s == 'h' && h_is_help_) table_error(command_, "-h is the help option");
  if (e.long_name == "help") table_error(command_, "--help is the help option");
  if (s == 0 && e.long_name.empty()) table_error(command_, "an option without a name");
  // run stops at the first entry that matches, so a second one with the same name would be dead.
  for (const Entry& other : options_) {
    if (s != 0 && other.short_name == s) table_error(command_, "a short name used twice");
    if (!e.long_name.empty() && other.long_name == e.long_name)
      table_error(command_, "a long name used twice");
  }
  // A plain binding cannot express "not given", so its value has to come from the command line or
  // from a default.
  if (binding == Binding::plain && !e.default_text && !e.required)
    table_error(command_, "a plain value needs a default or must be required");
  if (e.repeatable && e.default_text) table_error(command_, "a repeatable option has no default");
  options_.push_back(std::move(e));
  return *this;
}

Parser& Parser::add_operand(Operand p, Binding binding, std::vector<std::string_view> words, Store store) {
  if (p.id.empty()) table_error(command_, "an operand without an id");
  // Operands have no default texts, so a plain one can get its value only from the command line.
  if (binding == Binding::plain && !p.required) table_error(command_, "a plain operand must be required");
  // Keeps the order that run depends on: required operands, then optional ones, with a list only
  // in the last place. run fills operands from left to right and never moves past a list, so an
  // operand after one would get nothing.
  if (!operands_.empty()) {
    const Entry& last = operands_.back();
    if (last.repeatable) table_error(command_, "an operand after a list");
    if (p.required && !last.required) table_error(command_, "a required operand after an optional one");
  }
  Entry e;
  e.repeatable = binding == Binding::list;
  e.required = p.required;
  e.trailing = p.trailing;
  e.value_name = p.value_name.empty() ? upper(p.id) : std::string(p.value_name);
  e.help = p.help;
  e.words = std::move(words);
  e.store = std::move(store);
  operands_.push_back(std::move(e));
  return *this;
}

// ---------------------------------------------------------------------------
// Parsing

namespace {

// How an entry is named in messages: "--long <VALUE>", "-s", "<NAME>".
std::string display(const Parser::Entry& e, bool is_option) {
  if (!is_option) return "<" + e.value_name + ">";
  // The long name is preferred; the short one appears only when there is no long name.
  std::string s = e.long_name.empty() ? std::string("-") + e.short_name : "--" + e.long_name;
  if (!e.is_flag) s += " <" + e.value_name + ">";
  return s;
}

// The operand as the usage line writes it: "<NAME>", "[NAME]...".
std::string operand_spec(const Parser::Entry& e) {
  std::string s = e.required ? "<" + e.value_name + ">" : "[" + e.value_name + "]";
  if (e.repeatable) s += "...";
  return s;
}

std::string bin_name(int argc, const char* const* argv) {
  // The empty result makes run fall back to the command name from the table. The same happens for
  // a path that ends in a slash, as nothing is left after it.
  if (argc < 1 || argv == nullptr || argv[0] == nullptr) return {};
  std::string_view path = argv[0];
  std::size_t slash = path.rfind('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  return show(path);
}

}  // namespace

// Every value from the command line, whether of a flag, an option or an operand, passes through
// here. No value means success; otherwise the failure is ready for rendering.
std::optional<Parser::Failure> Parser::take(Entry& e, std::string_view value) {
  // Tells options from operands by whether the entry lies inside options_, which decides how it is
  // named in messages. The entry must therefore be the stored one, not a copy.
  const bool is_option = &e >= options_.data() && &e < options_.data() + options_.size();
  // Tested before the value is looked at, so a second use is reported as such even when its value
  // is also bad.
  if (e.seen > 0 && !e.repeatable)
    return Failure{.kind = Failure::Kind::used_twice, .arg = display(e, is_option)};
  if (!fenko::is_utf8(value)) return Failure{.kind = Failure::Kind::invalid_utf8};
  if (auto reason = e.store(value)) {
    // With a word list, the message shows the possible words and the store's own reason is
    // dropped.
    if (!e.words.empty()) {
      Failure f{
          .kind = Failure::Kind::invalid_choice, .value = std::string(value), .arg = display(e, is_option)};
      for (std::string_view w : e.words) f.items.emplace_back(w);
      return f;
    }
    return Failure{.kind = Failure::Kind::invalid_value,
                   .value = std::string(value),
                   .arg = display(e, is_option),
                   .reason = std::move(*reason)};
  }
  // Counted only after the store has accepted the value. run later reads the count to find missing
  // required entries and to apply defaults.
  ++e.seen;
  return std::nullopt;
}

Outcome Parser::run(int argc, const char* const* argv, bool decide_colour) {
  // Only the counts start afresh, so that a parser can run again; variables stored by an earlier
  // run are not reset.
  for (Entry& e : options_) e.seen = 0;
  for (Entry& e : operands_) e.seen = 0;

  // The name for the Usage line; only help and usage errors need it.
  auto bin = [&] {
    std::string name = bin_name(argc, argv);
    return name.empty() ? std::string(command_) : name;
  };
  auto fail = [&](const Failure& f) -> Outcome {
    // Errors are coloured according to descriptor 2 and help according to descriptor 1, so
    // redirecting one does not affect the other. try_parse passes false, which gives plain text
    // whatever the environment says.
    return UsageError{render_error(bin(), f, decide_colour && use_colour(2))};
  };
  auto help = [&]() -> Outcome { return Help{render_help(bin(), decide_colour && use_colour(1))}; };
  auto unexpected = [&](std::string_view shown, std::string_view word) {
    Failure f{.kind = Failure::Kind::unexpected_argument, .value = show(shown)};
    // The tip suggests "--" followed by the word, which makes sense only when the command takes
    // operands.
    if (!operands_.empty()) f.tip = show(word);
    return f;
  };

  // Once set, by "--" or by a trailing operand, it stays set for the rest of the arguments.
  bool only_operands = false;
  std::size_t next_operand = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i] != nullptr ? argv[i] : "";

    // The value of a valued option from the next argument; an argument that
    // looks like an option is not taken.
    auto take_next = [&](const Entry& e) -> std::optional<std::string_view> {
      if (i + 1 >= argc) return std::nullopt;
      const std::string_view next = argv[i + 1] != nullptr ? argv[i + 1] : "";
      // A lone "-" is taken as a value. With negative_value, "-5" is taken too, but "-.5" is not,
      // as only the character after the minus is tested. A joined value such as "--name=-x" does
      // not pass through this test.
      if (next.size() > 1 && next.front() == '-' && !(e.negative_value && is_digit(next[1])))
        return std::nullopt;
      ++i;
      return next;
    };

    // Only the first "--" is dropped; a later one is an ordinary operand.
    if (!only_operands && arg == "--") {
      only_operands = true;
      continue;
    }
    if (!only_operands && arg.starts_with("--")) {
      const std::string_view body = arg.substr(2);
      // Splits at the first "=", so "--define=a=b" gives the name "define" and the value "a=b".
      // "--name=" gives an empty value, which is not the same as a missing one.
      const std::size_t eq = body.find('=');
      const std::string_view name = body.substr(0, eq);
      std::optional<std::string_view> joined;
      if (eq != std::string_view::npos) joined = body.substr(eq + 1);
      // Help ends parsing at once, before any check for required arguments, but values from
      // earlier arguments have already been stored.
      if (name == "help") return help();
      Entry* e = nullptr;
      for (Entry& candidate : options_)
        if (!candidate.long_name.empty() && candidate.long_name == name) {
          e = &candidate;
          break;
        }
      // The message shows the option without its joined value, while the tip keeps the whole word.
      // In "--colour=red", eq is 6 within body, and the 2 adds the leading hyphens back, giving
      // "--colour".
      if (e == nullptr)
        return fail(unexpected(arg.substr(0, eq == std::string_view::npos ? arg.size() : eq + 2), arg));
      if (e->is_flag) {
        if (joined)
          return fail(Failure{
              .kind = Failure::Kind::unexpected_value, .value = show(*joined), .arg = display(*e, true)});
        if (auto f = take(*e, {})) return fail(*f);
        continue;
      }
      // take_next runs only when there is no joined value, because it moves i past the next
      // argument.
      std::optional<std::string_view> value = joined ? joined : take_next(*e);
      if (!value) return fail(Failure{.kind = Failure::Kind::missing_value, .arg = display(*e, true)});
      if (auto f = take(*e, *value)) return fail(*f);
      continue;
    }
    // A lone "-" falls through to the operands. Otherwise the argument is a cluster: flags are
    // taken one character at a time until an option with a value uses up the rest.
    if (!only_operands && arg.size() > 1 && arg.front() == '-') {
      std::size_t pos = 1;
      while (pos < arg.size()) {
        const char c = arg[pos];
        Entry* e = nullptr;
        if (static_cast<unsigned char>(c) < 0x80) {
          if (c == 'h' && h_is_help_) return help();
          for (Entry& candidate : options_)
            if (candidate.short_name == c) {
              e = &candidate;
              break;
            }
        }
        if (e == nullptr) {
          // Takes the whole UTF-8 character, so the message does not show a part of one.
          const std::size_t len = sequence_length(arg.substr(pos));
          std::string shown = "-" + show(arg.substr(pos, len));
          Failure f = unexpected(shown, arg);
          // The tip stays only when the first character is the unknown one. In "-vx" with a known
          // flag v, the error names "-x" and gives no tip.
          if (pos != 1) f.tip.clear();
          return fail(f);
        }
        if (e->is_flag) {
          if (pos + 1 < arg.size() && arg[pos + 1] == '=')
            return fail(Failure{.kind = Failure::Kind::unexpected_value,
                                .value = show(arg.substr(pos + 2)),
                                .arg = display(*e, true)});
          if (auto f = take(*e, {})) return fail(*f);
          ++pos;
          continue;
        }
        // "-n5" and "-n=5" both give "5", and "-n=" gives an empty value. Only when nothing
        // follows the letter is the next argument tried.
        std::string_view rest = arg.substr(pos + 1);
        std::optional<std::string_view> value;
        if (!rest.empty()) {
          if (rest.front() == '=') rest.remove_prefix(1);
          value = rest;
        } else {
          value = take_next(*e);
        }
        if (!value) return fail(Failure{.kind = Failure::Kind::missing_value, .arg = display(*e, true)});
        if (auto f = take(*e, *value)) return fail(*f);
        break;
      }
      continue;
    }
    // An operand.
    if (next_operand >= operands_.size())
      return fail(Failure{.kind = Failure::Kind::unexpected_argument, .value = show(arg)});
    Entry& o = operands_[next_operand];
    if (auto f = take(o, arg)) return fail(*f);
    // A list stays current and takes all further operands.
    if (!o.repeatable) ++next_operand;
    // From the first value of a trailing operand on, everything is an operand, even "--help" or
    // "--".
    if (o.trailing) only_operands = true;
  }

  // Collects all that is missing, so that a single message can name every entry, options first.
  Failure missing{.kind = Failure::Kind::missing_required};
  for (const Entry& e : options_)
    if (e.required && e.seen == 0) missing.items.push_back(display(e, true));
  for (const Entry& e : operands_)
    if (e.required && e.seen == 0) missing.items.push_back(operand_spec(e));
  if (!missing.items.empty()) return fail(missing);

  // Defaults are stored last, after every usage error has been ruled out, and do not raise seen. A
  // default that its own store rejects is a table mistake, noticed only in a run that leaves the
  // option out.
  for (Entry& e : options_)
    if (e.seen == 0 && e.default_text) {
      if (auto reason = e.store(*e.default_text)) table_error(command_, "a default that does not parse");
    }
  return Ok{};
}

Outcome Parser::try_parse(int argc, const char* const* argv) {
  return run(argc, argv, false);
}

// Help exits with status 0 and a usage error with 2; otherwise the bound variables hold the
// results.
void Parser::parse(int argc, char** argv) {
  Outcome outcome = run(argc, argv, true);
  if (auto* h = std::get_if<Help>(&outcome)) {
    fenko::out_str(h->text);
    fenko::exit(0);
  }
  if (auto* u = std::get_if<UsageError>(&outcome)) {
    fenko::err_str(u->text);
    fenko::exit(2);
  }
}

// ---------------------------------------------------------------------------
// Help and usage texts

std::string Parser::usage_line(std::string_view bin, bool colour) const {
  std::string s;
  styled(s, colour, kHeading, "Usage:");
  s += ' ';
  styled(s, colour, kBold, bin);
  bool optional_options = false;
  // "[OPTIONS]" stands for the optional ones together; each required option is written out after
  // it.
  for (const Entry& e : options_) optional_options = optional_options || !e.required;
  if (optional_options) {
    s += ' ';
    styled(s, colour, kBold, "[OPTIONS]");
  }
  for (const Entry& e : options_) {
    if (!e.required) continue;
    s += ' ';
    styled(s, colour, kBold, e.long_name.empty() ? std::string("-") + e.short_name : "--" + e.long_name);
    if (!e.is_flag) s += " <" + e.value_name + ">";
  }
  for (const Entry& e : operands_) s += " " + operand_spec(e);
  return s;
}

namespace {

// One row of a help section: the literal part of the option or operand column (styled bold), the
// value part (plain) and the help text with its annotations.
struct Row {
  std::string literal;
  std::string value;
  std::string text;
};

void render_rows(std::string& out, bool colour, const std::vector<Row>& rows) {
  std::size_t width = 0;
  // Widths are counted in bytes and before styling, so escape sequences do not disturb the
  // columns.
  for (const Row& r : rows) width = std::max(width, r.literal.size() + r.value.size());
  for (const Row& r : rows) {
    out += "  ";
    styled(out, colour, kBold, r.literal);
    out += r.value;
    if (!r.text.empty()) {
      out.append(width + 2 - r.literal.size() - r.value.size(), ' ');
      out += r.text;
    }
    out += '\n';
  }
}

std::string annotated(std::string_view help, const Parser::Entry& e) {
  std::string text(help);
  if (e.default_text) text += " [default: " + std::string(*e.default_text) + "]";
  if (!e.words.empty()) {
    text += " [possible values: ";
    for (std::size_t i = 0; i < e.words.size(); ++i) {
      if (i > 0) text += ", ";
      text += e.words[i];
    }
    text += "]";
  }
  // Each annotation begins with a space to part it from the help text; without a help text, that
  // space has to go.
  if (help.empty() && !text.empty()) text.erase(0, 1);
  return text;
}

}  // namespace

std::string Parser::render_help(std::string_view bin, bool colour) const {
  std::string out(about_);
  out += "\n\n";
  out += usage_line(bin, colour);
  out += "\n\n";
  if (!operands_.empty()) {
    styled(out, colour, kHeading, "Arguments:");
    out += '\n';
    std::vector<Row> rows;
    for (const Entry& e : operands_) rows.push_back(Row{"", operand_spec(e), annotated(e.help, e)});
    render_rows(out, colour, rows);
    out += '\n';
  }
  styled(out, colour, kHeading, "Options:");
  out += '\n';
  std::vector<Row> rows;
  for (const Entry& e : options_) {
    Row r;
    if (e.short_name != 0) {
      r.literal = std::string("-") + e.short_name;
      if (!e.long_name.empty()) r.literal += ", --" + e.long_name;
    } else {
      // The four spaces take the place of "-x, ", so long names line up whether or not there is a
      // short one.
      r.literal = "    --" + e.long_name;
    }
    if (!e.is_flag) r.value = " <" + e.value_name + ">";
    r.text = annotated(e.help, e);
    rows.push_back(std::move(r));
  }
  rows.push_back(Row{h_is_help_ ? "-h, --help" : "    --help", "", "Print help"});
  render_rows(out, colour, rows);
  return out;
}

std::string Parser::help_text(std::string_view bin) const {
  return render_help(bin, false);
}

std::string Parser::render_error(std::string_view bin, const Failure& f, bool colour) const {
  using Kind = Failure::Kind;
  std::string out;
  styled(out, colour, kError, "error:");
  out += ' ';
  // The quotation marks stay outside the style, so the word is still marked off when colour is
  // off.
  auto quoted = [&](std::string_view style, std::string_view text) {
    out += '\'';
    styled(out, colour, style, text);
    out += '\'';
  };
  switch (f.kind) {
    case Kind::unexpected_argument:
      out += "unexpected argument ";
      quoted(kValue, f.value);
      out += " found";
      break;
    case Kind::missing_value:
      out += "a value is required for ";
      quoted(kBold, f.arg);
      out += " but none was supplied";
      break;
    case Kind::invalid_value:
      out += "invalid value ";
      quoted(kValue, f.value);
      out += " for ";
      quoted(kBold, f.arg);
      out += ": " + f.reason;
      break;
    case Kind::invalid_choice:
      out += "invalid value ";
      quoted(kValue, f.value);
      out += " for ";
      quoted(kBold, f.arg);
      out += "\n  [possible values: ";
      for (std::size_t i = 0; i < f.items.size(); ++i) {
        if (i > 0) out += ", ";
        out += f.items[i];
      }
      out += "]";
      break;
    case Kind::missing_required:
      out += "the following required arguments were not provided:";
      for (const std::string& item : f.items) {
        out += "\n  ";
        styled(out, colour, kValue, item);
      }
      break;
    case Kind::used_twice:
      out += "the argument ";
      quoted(kBold, f.arg);
      out += " cannot be used multiple times";
      break;
    case Kind::unexpected_value:
      out += "unexpected value ";
      quoted(kValue, f.value);
      out += " for ";
      quoted(kBold, f.arg);
      out += " found; no more values expected";
      break;
    case Kind::invalid_utf8:
      out += "invalid UTF-8 was detected in one or more arguments";
      break;
  }
  out += '\n';
  // For the word "--x" this reads: tip: to pass '--x' as a value, use '-- --x'.
  if (!f.tip.empty()) {
    out += "\n  ";
    styled(out, colour, kTip, "tip:");
    out += " to pass ";
    quoted(kValue, f.tip);
    out += " as a value, use ";
    quoted(kTip, "-- " + f.tip);
    out += '\n';
  }
  out += '\n';
  out += usage_line(bin, colour);
  out += "\n\nFor more information, try ";
  quoted(kBold, "--help");
  out += ".\n";
  return out;
}

}  // namespace fenko::cli
