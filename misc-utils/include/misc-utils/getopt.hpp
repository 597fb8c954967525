// The shell option normaliser: its own command line, and the parameters
// parsed against the short-option string and the long-option list into one line a shell
// evaluates. Every argument is a byte string; where it is not valid UTF-8,
// each byte of an invalid sequence counts as one character.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fenko::misc_utils::getopt {

struct ParsedGetopt {
  std::string optstring;
  std::vector<std::string> longopts;
  std::string name = "getopt";
  std::vector<std::string> params;
};

// The program's own command line, argument 0 already left out.
ParsedGetopt read_command_line(const std::vector<std::string_view>& args);

// The text between single quotes, each single quote inside written as '\''.
std::string quoted(std::string_view text);

// The output line: " ", the option words, "--" and the non-option words
// joined by blanks, "\n".
std::string normalise(const ParsedGetopt& parsed);

}  // namespace fenko::misc_utils::getopt
