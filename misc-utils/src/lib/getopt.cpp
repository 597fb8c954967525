/*
 * Rewrites a command line so that a shell script can read it back in a regular order.
 * read_command_line separates the tool's own settings (option string, long names, program name)
 * from the parameters to be parsed. normalise then walks those parameters and collects options
 * with their values in one string and the other words in a second, and joins them around "--".
 * Values and other words are put in single quotes, so spaces and special characters survive a
 * second reading by the shell.
 */
#include "misc-utils/getopt.hpp"

#include <cstddef>

#include "fenko/text.hpp"

namespace fenko::misc_utils::getopt {

namespace {

// An option word goes out as it is only when it holds nothing a shell treats
// specially.
bool is_plain_word(std::string_view word) {
  for (char c : word) {
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!plain) return false;
  }
  return true;
}

// A word such as -a stays bare, while -? goes out as '-?' so that the shell does not treat it as a
// pattern.
std::string option_word(std::string_view word) {
  return is_plain_word(word) ? std::string(word) : quoted(word);
}

// Whether the short option `c` (one character) takes a value: its first
// occurrence in the option string is followed by ":".
bool short_takes_value(std::string_view optstring, std::string_view c) {
  // The scan moves by whole UTF-8 characters, so an option letter of several bytes is compared as
  // one unit. With "ab:", b takes a value and a does not.
  for (std::size_t i = 0; i < optstring.size();) {
    const std::size_t len = utf8_char_length(optstring.substr(i));
    if (optstring.substr(i, len) == c) return i + len < optstring.size() && optstring[i + len] == ':';
    i += len;
  }
  return false;
}

// Whether some entry names this long option and takes a value.
bool long_takes_value(const std::vector<std::string>& longopts, std::string_view name) {
  for (std::string_view entry : longopts) {
    if (!entry.ends_with(':')) continue;
    // All trailing colons are dropped, so "size:" and "size::" both name size and both count as
    // taking a value.
    const std::size_t end = entry.find_last_not_of(':');
    const std::string_view entry_name =
        end == std::string_view::npos ? std::string_view{} : entry.substr(0, end + 1);
    if (entry_name == name) return true;
  }
  return false;
}

void append_word(std::string& line, std::string_view word) {
  line.push_back(' ');
  line.append(word);
}

}  // namespace

ParsedGetopt read_command_line(const std::vector<std::string_view>& args) {
  ParsedGetopt parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--") {
      // Words after the first "--" are copied untouched, even ones like -o. A second "--" is
      // copied too, and normalise gives it its meaning.
      for (++i; i < args.size(); ++i) parsed.params.emplace_back(args[i]);
      break;
    }
    const bool own = arg == "-o" || arg == "--options" || arg == "-l" || arg == "--longoptions" ||
                     arg == "-n" || arg == "--name";
    if (own) {
      // The value is always the next argument; without one the option is ignored.
      if (i + 1 >= args.size()) break;
      // The next argument is taken whatever it looks like, so "-o --" makes "--" the option
      // string.
      const std::string_view value = args[++i];
      if (arg == "-o" || arg == "--options") {
        parsed.optstring = value;
      } else if (arg == "-l" || arg == "--longoptions") {
        std::size_t start = 0;
        while (true) {
          const std::size_t comma = value.find(',', start);
          // At the last name comma is npos; the count is then far too large and substr stops at
          // the end. "a,b:" gives "a" and "b:". Repeated -l options add to the list, while a
          // repeated -o replaces the earlier string.
          parsed.longopts.emplace_back(value.substr(start, comma - start));
          if (comma == std::string_view::npos) break;
          start = comma + 1;
        }
      } else {
        parsed.name = value;
      }
      continue;
    }
    // With no option string so far, the first word without a leading dash becomes it. An empty
    // word leaves it empty, so a later word can still take that place.
    if (parsed.optstring.empty() && (arg.empty() || arg.front() != '-'))
      parsed.optstring = arg;
    else
      parsed.params.emplace_back(arg);
  }
  return parsed;
}

// Nothing is special between single quotes except the quote itself, which is written by closing,
// adding an escaped quote and reopening: it's becomes 'it'\''s'. Empty text gives '', which still
// counts as a word.
std::string quoted(std::string_view text) {
  std::string out = "'";
  for (char c : text) {
    if (c == '\'')
      out += "'\\''";
    else
      out.push_back(c);
  }
  out.push_back('\'');
  return out;
}

// With option string "ab:" and parameters x -ab1 y, the result is " -a -b '1' -- 'x' 'y'" and a
// newline. Options are recognised after ordinary words too, until a "--".
std::string normalise(const ParsedGetopt& parsed) {
  std::string options;
  std::string others;
  const auto& params = parsed.params;
  for (std::size_t i = 0; i < params.size(); ++i) {
    const std::string_view p = params[i];
    if (p == "--") {
      for (++i; i < params.size(); ++i) append_word(others, quoted(params[i]));
      break;
    }
    // A lone "-" and an empty word count as ordinary words, not options.
    if (p.size() < 2 || p.front() != '-') {
      append_word(others, quoted(p));
      continue;
    }
    if (p.starts_with("--")) {
      const std::string_view rest = p.substr(2);
      const std::size_t eq = rest.find('=');
      const std::string_view name = rest.substr(0, eq);
      // The name goes out without its "=value" part; the value follows as a separate quoted word,
      // so --size=5 becomes --size '5' when size takes a value.
      append_word(options, option_word(p.substr(0, 2 + name.size())));
      if (!long_takes_value(parsed.longopts, name)) continue;
      if (eq != std::string_view::npos)
        append_word(options, quoted(rest.substr(eq + 1)));
      else if (i + 1 < params.size())
        append_word(options, quoted(params[++i]));
      continue;
    }
    // A cluster of short options.
    for (std::size_t at = 1; at < p.size();) {
      const std::size_t len = utf8_char_length(p.substr(at));
      const std::string_view c = p.substr(at, len);
      append_word(options, option_word("-" + std::string(c)));
      at += len;
      // An option without a value lets the cluster go on. One that takes a value uses up the rest
      // of the cluster, or the next parameter if nothing is left, and ends the cluster.
      if (!short_takes_value(parsed.optstring, c)) continue;
      if (at < p.size())
        append_word(options, quoted(p.substr(at)));
      else if (i + 1 < params.size())
        append_word(options, quoted(params[++i]));
      break;
    }
  }
  std::string line = options;
  // The separator is written even when there are no options, so no parameters at all give " --"
  // and a newline.
  append_word(line, "--");
  line += others;
  line.push_back('\n');
  return line;
}

}  // namespace fenko::misc_utils::getopt
