// The option handling: the table and the parse loop.
#include <cstdlib>

#include "cli_internal.hpp"
#include "fenko/runtime.hpp"
#include "fenko/text.hpp"

namespace fenko::cli {
namespace {

// Reports a mistake in the program's own option table, not in the user's input, so it aborts
// instead of returning a UsageError. It never returns, which lets callers use it as a plain check.
[[noreturn]] void table_error(std::string_view command, std::string_view what) {
  std::string text = "option table of ";
  text += command;
  text += ": ";
  text += what;
  text += '\n';
  fenko::err_str(text);
  std::abort();
}

// Changes ASCII letters only, so an id such as "out_file" becomes the placeholder "OUT_FILE"
// whatever the locale.
std::string upper(std::string_view id) {
  std::string s(id);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// The byte length of the UTF-8 sequence at the start of `s`, or 1 when it is
// not a valid sequence.
std::size_t sequence_length(std::string_view s) {
  // The lead byte only suggests a length; the whole slice must then pass is_utf8. A lead of 0xE2
  // with two bytes after it gives 3 if they are valid, while a lone 0x80 or a cut sequence gives
  // 1. The caller must pass a non-empty view, since front() is read at once.
  const auto lead = static_cast<unsigned char>(s.front());
  std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (len > s.size() || !fenko::is_utf8(s.substr(0, len))) return 1;
  return len;
}

// Arguments are raw bytes, so whatever goes into a message passes through here first and the
// rendered text stays valid UTF-8.
std::string show(std::string_view bytes) {
  return fenko::is_utf8(bytes) ? std::string(bytes) : fenko::utf8_lossy(bytes);
}

}  // namespace

Parser::Parser(std::string_view command_name, std::string_view about, bool h_is_help)
    : command_(command_name), about_(about), h_is_help_(h_is_help) {
  fenko::set_command_name(command_name);
}

// The store ignores its text and sets `out` through a captured reference, so `out` must outlive
// the parser's runs. It is never set to false here; the caller's initial value stands when the
// flag is absent.
Parser& Parser::flag(bool& out, Opt o) {
  add_option(std::move(o), Binding::optional, [&out](std::string_view) -> std::optional<std::string> {
    out = true;
    return std::nullopt;
  });
  // add_option knows nothing of flags, so the entry it has just appended is marked and checked
  // afterwards.
  options_.back().is_flag = true;
  if (options_.back().default_text) table_error(command_, "a flag has no default");
  if (options_.back().required) table_error(command_, "a flag cannot be required");
  return *this;
}

// Turns the description into an Entry and checks it against the options added so far, so clashes
// show up when the table is built, whatever the command line holds. Each failed check aborts
// through table_error.
Parser& Parser::add_option(Opt o, Binding binding, Store store) {
  if (o.id.empty()) table_error(command_, "an option without an id");
  Entry e;
  e.repeatable = binding == Binding::list;
  e.required = o.required;
  e.negative_value = o.negative_value;
  e.short_name = o.short_name;
  // A derived name comes from the id with underscores turned into hyphens: "dry_run" is matched as
  // "--dry-run". An explicit name is used as written, and an empty one leaves the option with its
  // short name only.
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
  if (s != 0 && !((s >= 'a' && s <= 'z') || (s >= 'A' && s <= 'Z') || is_digit(s) || s == '+'))
    table_error(command_, "bad short name");
  if (s == 'h' && h_is_help_) table_error(command_, "-h is the help option");
  if (e.long_name == "help") table_error(command_, "--help is the help option");
  if (s == 0 && e.long_name.empty()) table_error(command_, "an option without a name");
  for (const Entry& other : options_) {
    if (s != 0 && other.short_name == s) table_error(command_, "a short name used twice");
    if (!e.long_name.empty() && other.long_name == e.long_name)
      table_error(command_, "a long name used twice");
  }
  // A plain binding has no way to record that the value was absent, so something must be certain
  // to fill it: a default or the required check.
  if (binding == Binding::plain && !e.default_text && !e.required)
    table_error(command_, "a plain value needs a default or must be required");
  if (e.repeatable && e.default_text) table_error(command_, "a repeatable option has no default");
  options_.push_back(std::move(e));
  return *this;
}

// Operands are matched by position, so the order of these calls is the order on the command line.
Parser& Parser::add_operand(Operand p, Binding binding, std::vector<std::string_view> words, Store store) {
  if (p.id.empty()) table_error(command_, "an operand without an id");
  if (binding == Binding::plain && !p.required) table_error(command_, "a plain operand must be required");
  // A list takes all the operands that remain, so nothing may follow it. A required operand after
  // an optional one would make it unclear which of the two a single argument fills.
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
  std::string s = e.long_name.empty() ? std::string("-") + e.short_name : "--" + e.long_name;
  if (!e.is_flag) s += " <" + e.value_name + ">";
  return s;
}

std::string bin_name(int argc, const char* const* argv) {
  if (argc < 1 || argv == nullptr || argv[0] == nullptr) return {};
  std::string_view path = argv[0];
  std::size_t slash = path.rfind('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  return show(path);
}

}  // namespace

// Unlike display, this marks optional operands with brackets and lists with dots: a required list
// reads "<FILE>...", an optional single one "[FILE]".
std::string operand_spec(const Parser::Entry& e) {
  std::string s = e.required ? "<" + e.value_name + ">" : "[" + e.value_name + "]";
  if (e.repeatable) s += "...";
  return s;
}

// The one path by which command-line text reaches a store, for options, flags and operands alike.
// The checks run in order: repeated use, UTF-8, then the store's own parsing. An empty result
// means the value was accepted.
std::optional<Parser::Failure> Parser::take(Entry& e, std::string_view value) {
  // Entry does not record which table it belongs to, so its address decides. This needs `e` to be
  // a reference into options_ or operands_, not a copy.
  const bool is_option = &e >= options_.data() && &e < options_.data() + options_.size();
  if (e.seen > 0 && !e.repeatable)
    return Failure{.kind = Failure::Kind::used_twice, .arg = display(e, is_option)};
  if (!fenko::is_utf8(value)) return Failure{.kind = Failure::Kind::invalid_utf8};
  if (auto reason = e.store(value)) {
    // With a word list the message names the possible words, and the store's own reason is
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
  // Counted only after the store accepted the value; the required check and the defaults in run
  // rely on this count.
  ++e.seen;
  return std::nullopt;
}

// Walks the arguments once from left to right and stops at the first error or help request. Values
// are stored as they are met, so earlier outputs may already be changed when it returns an error.
// Without a `colour` value, help is judged by descriptor 1 and errors by descriptor 2.
Outcome Parser::run(int argc, const char* const* argv, std::optional<bool> colour) {
  // The counts live in the entries, so they are cleared to let the same parser run again.
  for (Entry& e : options_) e.seen = 0;
  for (Entry& e : operands_) e.seen = 0;

  // The name for the Usage line; only help and usage errors need it.
  auto bin = [&] {
    std::string name = bin_name(argc, argv);
    return name.empty() ? std::string(command_) : name;
  };
  auto fail = [&](const Failure& f) -> Outcome {
    return UsageError{render_error(bin(), f, colour ? *colour : use_colour(2))};
  };
  auto help = [&]() -> Outcome { return Help{render_help(bin(), colour ? *colour : use_colour(1))}; };
  // `shown` is the part the message complains about, `word` the whole argument for the tip. The
  // tip is given only if the command has operands, since otherwise "--" would not help.
  auto unexpected = [&](std::string_view shown, std::string_view word) {
    Failure f{.kind = Failure::Kind::unexpected_argument, .value = show(shown)};
    if (!operands_.empty()) f.tip = show(word);
    return f;
  };

  bool only_operands = false;
  std::size_t next_operand = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i] != nullptr ? argv[i] : "";

    // The value of a valued option from the next argument; an argument that
    // looks like an option is not taken.
    auto take_next = [&](const Entry& e) -> std::optional<std::string_view> {
      if (i + 1 >= argc) return std::nullopt;
      const std::string_view next = argv[i + 1] != nullptr ? argv[i + 1] : "";
      // A lone "-" is taken as a value. With negative_value set, "-5" is taken too, but "-x" and
      // "-.5" are not, because only a digit right after the hyphen counts.
      if (next.size() > 1 && next.front() == '-' && !(e.negative_value && is_digit(next[1])))
        return std::nullopt;
      // Moves the outer loop's index, so the value is not read again as an argument of its own.
      ++i;
      return next;
    };

    if (!only_operands && arg == "--") {
      only_operands = true;
      continue;
    }
    if (!only_operands && arg.starts_with("--")) {
      const std::string_view body = arg.substr(2);
      const std::size_t eq = body.find('=');
      const std::string_view name = body.substr(0, eq);
      // Kept apart from an empty string: "--name=" joins an empty value, while "--name" has none
      // and looks at the next argument.
      std::optional<std::string_view> joined;
      if (eq != std::string_view::npos) joined = body.substr(eq + 1);
      if (name == "help") return help();
      Entry* e = nullptr;
      for (Entry& candidate : options_)
        if (!candidate.long_name.empty() && candidate.long_name == name) {
          e = &candidate;
          break;
        }
      // `eq` counts from after the "--", hence the 2 added back. For "--colr=red" it is 4, so the
      // message shows the first 6 characters, "--colr", while the tip keeps the whole argument.
      if (e == nullptr)
        return fail(unexpected(arg.substr(0, eq == std::string_view::npos ? arg.size() : eq + 2), arg));
      if (e->is_flag) {
        if (joined)
          return fail(Failure{
              .kind = Failure::Kind::unexpected_value, .value = show(*joined), .arg = display(*e, true)});
        if (auto f = take(*e, {})) return fail(*f);
        continue;
      }
      std::optional<std::string_view> value = joined ? joined : take_next(*e);
      if (!value) return fail(Failure{.kind = Failure::Kind::missing_value, .arg = display(*e, true)});
      if (auto f = take(*e, *value)) return fail(*f);
      continue;
    }
    if (!only_operands && arg.size() > 1 && arg.front() == '-') {
      std::size_t pos = 1;
      // One argument may hold several short flags, as in "-ab". The loop goes on through flags and
      // ends at the first option that takes a value, which uses up the rest.
      while (pos < arg.size()) {
        const char c = arg[pos];
        Entry* e = nullptr;
        // Short names are ASCII, so a byte from 0x80 up cannot match and goes to the error below,
        // where its whole character is shown.
        if (static_cast<unsigned char>(c) < 0x80) {
          if (c == 'h' && h_is_help_) return help();
          for (Entry& candidate : options_)
            if (candidate.short_name == c) {
              e = &candidate;
              break;
            }
        }
        if (e == nullptr) {
          const std::size_t len = sequence_length(arg.substr(pos));
          std::string shown = "-" + show(arg.substr(pos, len));
          Failure f = unexpected(shown, arg);
          // The tip is kept only when the first letter is unknown. Later in the group, earlier
          // letters were already accepted as flags, so the argument was hardly meant as an
          // operand.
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
        // "-n5" and "-n=5" both give "5", and "-n=" gives an empty value. Only one "=" is dropped,
        // so "-n==5" gives "=5". With nothing after the letter the next argument is tried.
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
    // A list operand keeps its place and so receives each later operand too.
    if (!o.repeatable) ++next_operand;
    // After a trailing operand, words with hyphens are no longer read as options: they go on to
    // the operands, as after "--".
    if (o.trailing) only_operands = true;
  }

  // All missing arguments are gathered into one error, options first and then operands, each in
  // table order.
  Failure missing{.kind = Failure::Kind::missing_required};
  for (const Entry& e : options_)
    if (e.required && e.seen == 0) missing.items.push_back(display(e, true));
  for (const Entry& e : operands_)
    if (e.required && e.seen == 0) missing.items.push_back(operand_spec(e));
  if (!missing.items.empty()) return fail(missing);

  // Defaults go through the same store as typed values, but only once the command line has been
  // accepted. A default that the store refuses is a table mistake, so it aborts.
  for (Entry& e : options_)
    if (e.seen == 0 && e.default_text) {
      if (auto reason = e.store(*e.default_text)) table_error(command_, "a default that does not parse");
    }
  return Ok{};
}

// Prints nothing and does not exit; the caller gets the outcome, with `colour` applied to help and
// errors alike.
Outcome Parser::try_parse(int argc, const char* const* argv, bool colour) {
  return run(argc, argv, colour);
}

// Help goes to standard output with status 0, a usage error to standard error with status 2. On
// success it simply returns, with the bound variables filled.
void Parser::parse(int argc, char** argv) {
  Outcome outcome = run(argc, argv, std::nullopt);
  if (auto* h = std::get_if<Help>(&outcome)) {
    fenko::out_str(h->text);
    fenko::exit(0);
  }
  if (auto* u = std::get_if<UsageError>(&outcome)) {
    fenko::err_str(u->text);
    fenko::exit(2);
  }
}

}  // namespace fenko::cli
