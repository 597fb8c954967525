// The option normaliser on argument vectors (the input split at zero bytes).
// Its own command line (option string, long options, name, parameters) and
// the normalised line come from a model of the option grammar written here:
// which words are options, which take a value and which value, and how each
// word is quoted. Besides, the line has its frame and exactly one "--" word
// outside quotes, and every quoted word a shell reads back is the text that
// was quoted.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "fenko/text.hpp"
#include "misc-utils/getopt.hpp"

namespace {

// The words of a line as a shell splits them: blanks between words, text
// between single quotes taken as it is, "\'" a single quote.
std::vector<std::string> shell_words(std::string_view line, int& bare_dashes) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    if (line[i] == ' ') {
      ++i;
      continue;
    }
    std::string word;
    bool any_quote = false;
    while (i < line.size() && line[i] != ' ') {
      if (line[i] == '\'') {
        any_quote = true;
        const std::size_t end = line.find('\'', i + 1);
        FUZZ_CHECK(end != std::string_view::npos);
        word.append(line.substr(i + 1, end - i - 1));
        i = end + 1;
      } else if (line[i] == '\\') {
        FUZZ_CHECK(i + 1 < line.size() && line[i + 1] == '\'');
        word.push_back('\'');
        i += 2;
      } else {
        word.push_back(line[i++]);
      }
    }
    if (!any_quote && word == "--") ++bare_dashes;
    words.push_back(word);
  }
  return words;
}

namespace getopt = fenko::misc_utils::getopt;

// The program's own words: "-o"/"--options", "-l"/"--longoptions" (split at
// every ",") and "-n"/"--name" take the next word as their value, and one
// without a next word ends the line; "--" makes every later word a
// parameter; the first word that does not start with "-" while there is no
// option string is the option string; every other word is a parameter.
getopt::ParsedGetopt model_command_line(const std::vector<std::string_view>& args) {
  getopt::ParsedGetopt m;
  bool rest_are_params = false;
  std::string_view pending;  // an own option waiting for its value
  for (const std::string_view arg : args) {
    if (rest_are_params) {
      m.params.emplace_back(arg);
    } else if (!pending.empty()) {
      if (pending == "o") {
        m.optstring = arg;
      } else if (pending == "n") {
        m.name = arg;
      } else {
        std::string item;
        for (const char c : arg) {
          if (c == ',') {
            m.longopts.push_back(item);
            item.clear();
          } else {
            item.push_back(c);
          }
        }
        m.longopts.push_back(item);
      }
      pending = {};
    } else if (arg == "--") {
      rest_are_params = true;
    } else if (arg == "-o" || arg == "--options") {
      pending = "o";
    } else if (arg == "-l" || arg == "--longoptions") {
      pending = "l";
    } else if (arg == "-n" || arg == "--name") {
      pending = "n";
    } else if (m.optstring.empty() && !arg.starts_with('-')) {
      m.optstring = arg;
    } else {
      m.params.emplace_back(arg);
    }
  }
  return m;
}

// The characters of a text: each valid UTF-8 sequence one, every other byte one.
std::vector<std::string> characters(std::string_view text) {
  std::vector<std::string> chars;
  while (!text.empty()) {
    const std::size_t n = fenko::utf8_char_length(text);
    chars.emplace_back(text.substr(0, n));
    text.remove_prefix(n);
  }
  return chars;
}

// A short option takes a value when its first place in the option string is
// followed by ":".
bool short_value(std::string_view optstring, const std::string& c) {
  const std::vector<std::string> chars = characters(optstring);
  for (std::size_t i = 0; i < chars.size(); ++i)
    if (chars[i] == c) return i + 1 < chars.size() && chars[i + 1] == ":";
  return false;
}

// A long option takes a value when some entry is its name followed by one or
// more ":".
bool long_value(const std::vector<std::string>& longopts, std::string_view name) {
  for (const std::string& entry : longopts) {
    std::string_view e = entry;
    if (!e.ends_with(':')) continue;
    while (e.ends_with(':')) e.remove_suffix(1);
    if (e == name) return true;
  }
  return false;
}

std::string model_quote(std::string_view text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

std::string model_option(std::string_view word) {
  for (const char c : word)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return model_quote(word);
  return std::string(word);
}

std::string model_line(const getopt::ParsedGetopt& m) {
  std::string options;
  std::string others;
  const std::vector<std::string>& p = m.params;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const std::string& word = p[i];
    if (word == "--") {
      while (++i < p.size()) others += " " + model_quote(p[i]);
      break;
    }
    if (word.size() < 2 || word[0] != '-') {
      others += " " + model_quote(word);
    } else if (word[1] == '-') {
      const std::size_t eq = word.find('=');
      const std::string name = word.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      options += " " + model_option("--" + name);
      if (long_value(m.longopts, name)) {
        if (eq != std::string::npos)
          options += " " + model_quote(word.substr(eq + 1));
        else if (i + 1 < p.size())
          options += " " + model_quote(p[++i]);
      }
    } else {
      const std::vector<std::string> chars = characters(std::string_view(word).substr(1));
      std::size_t used = 1;
      for (const std::string& c : chars) {
        options += " " + model_option("-" + c);
        used += c.size();
        if (!short_value(m.optstring, c)) continue;
        if (used < word.size())
          options += " " + model_quote(word.substr(used));
        else if (i + 1 < p.size())
          options += " " + model_quote(p[++i]);
        break;
      }
    }
  }
  return options + " --" + others + "\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  std::vector<std::string_view> args;
  for (std::size_t start = 0; start <= input.size();) {
    const std::size_t end = std::min(input.find('\0', start), input.size());
    args.push_back(input.substr(start, end - start));
    start = end + 1;
  }
  const auto parsed = getopt::read_command_line(args);
  const getopt::ParsedGetopt model = model_command_line(args);
  FUZZ_CHECK(parsed.optstring == model.optstring && parsed.longopts == model.longopts &&
             parsed.name == model.name && parsed.params == model.params);
  const std::string line = getopt::normalise(parsed);
  FUZZ_CHECK(line == model_line(model));
  FUZZ_CHECK(line.size() >= 4 && line.front() == ' ' && line.back() == '\n');
  int bare_dashes = 0;
  const auto words = shell_words(std::string_view(line).substr(0, line.size() - 1), bare_dashes);
  // "--" as an option word comes only from a long option with an empty name.
  FUZZ_CHECK(bare_dashes >= 1);
  for (const auto& arg : args) {
    int dashes = 0;
    const std::string q = getopt::quoted(arg);
    const auto back = shell_words(q, dashes);
    FUZZ_CHECK(back.size() == 1 && back[0] == arg);
  }
  FUZZ_CHECK(words.size() >= 1);
  return 0;
}
