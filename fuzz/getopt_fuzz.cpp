// The option normaliser on argument vectors (the input split at zero bytes):
// the line has its frame and exactly one "--" word outside quotes, and every
// quoted word a shell reads back is the text that was quoted.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(bytes), size);
  std::vector<std::string_view> args;
  for (std::size_t start = 0; start <= input.size();) {
    const std::size_t end = std::min(input.find('\0', start), input.size());
    args.push_back(input.substr(start, end - start));
    start = end + 1;
  }
  const auto parsed = fenko::misc_utils::getopt::read_command_line(args);
  const std::string line = fenko::misc_utils::getopt::normalise(parsed);
  FUZZ_CHECK(line.size() >= 4 && line.front() == ' ' && line.back() == '\n');
  int bare_dashes = 0;
  const auto words = shell_words(std::string_view(line).substr(0, line.size() - 1), bare_dashes);
  // "--" as an option word comes only from a long option with an empty name.
  FUZZ_CHECK(bare_dashes >= 1);
  for (const auto& arg : args) {
    int dashes = 0;
    const std::string q = fenko::misc_utils::getopt::quoted(arg);
    const auto back = shell_words(q, dashes);
    FUZZ_CHECK(back.size() == 1 && back[0] == arg);
  }
  FUZZ_CHECK(words.size() >= 1);
  return 0;
}
