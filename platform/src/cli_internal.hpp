// What the parts of the option handling share: a usage error before it is
// rendered, and how the usage line writes an operand.
#pragma once

#include <string>
#include <vector>

#include "fenko/cli.hpp"

namespace fenko::cli {

// One usage error before it is rendered: the message body and, for an unknown
// option, the word that a "--" tip should show.
struct Parser::Failure {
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

// The operand as the usage line writes it: "<NAME>", "[NAME]...".
std::string operand_spec(const Parser::Entry& e);

}  // namespace fenko::cli
