// setterm: terminal control sequences on standard output, the same bytes
// whatever standard output is (TERM is never looked at).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "fenko/cli.hpp"
#include "fenko/runtime.hpp"
#include "fenko/unicode.hpp"

namespace {

// An optional left empty means the option was not given, and nothing is written for it; this keeps
// a blank time of 0, a real request, apart from no request.
struct Args {
  std::optional<std::string> cursor;
  std::optional<std::uint32_t> blank;
  std::optional<std::string> foreground;
  std::optional<std::string> background;
  bool reset = false;
  std::optional<std::string> bold;
  std::optional<std::string> powersave;
};

// The colour names and their numbers; there is no colour 8.
constexpr std::array<std::pair<std::string_view, int>, 9> kColourNames = {{
    {"black", 0},
    {"red", 1},
    {"green", 2},
    {"yellow", 3},
    {"blue", 4},
    {"magenta", 5},
    {"cyan", 6},
    {"white", 7},
    {"default", 9},
}};

// The number of a colour name in any letter case, or -1. Nothing around the
// name is trimmed.
int color_code(std::string_view name) {
  // The table holds lower-case names only, so "Red" is folded to "red" and gives 1, while "red "
  // with its blank matches nothing and gives -1.
  const std::string lower = fenko::to_lower(name);
  for (const auto& [colour, number] : kColourNames)
    if (colour == lower) return number;
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  fenko::startup();
  Args a;
  const auto long_only = [](std::string_view id, std::string_view help) {
    return fenko::cli::Opt{.id = id, .help = help};
  };
  fenko::cli::Parser("setterm", "Set terminal attributes")
      .value(a.cursor, long_only("cursor", "Turn cursor on/off"))
      .value(a.blank, long_only("blank", "Set blank time in minutes (0 to disable)"))
      .value(a.foreground, long_only("foreground", "Set foreground color"))
      .value(a.background, long_only("background", "Set background color"))
      .flag(a.reset, long_only("reset", "Reset terminal"))
      .value(a.bold, long_only("bold", "Turn bold on/off"))
      .value(a.powersave, long_only("powersave", "Powersave mode"))
      .parse(argc, argv);

  // Reset comes first and ends the program, so any other option given with it has no effect.
  if (a.reset) {
    // The literal is split because a hex escape takes every hex digit that follows: in one piece,
    // "\x1bc" would be read as the single value 0x1bc instead of ESC and "c".
    fenko::out_str(
        "\x1b"
        "c");
    fenko::exit(0);
  }
  // A wrong value is only warned about: the options after it are still handled and the status
  // stays 0.
  if (a.cursor) {
    if (*a.cursor == "on")
      fenko::out_str("\x1b[?25h");
    else if (*a.cursor == "off")
      fenko::out_str("\x1b[?25l");
    else
      fenko::warn("invalid cursor value: {}", *a.cursor);
  }
  // Foreground codes start at 30: "red" gives 31 and "default" 39. An unknown name writes nothing
  // and is not reported.
  if (a.foreground) {
    if (const int code = color_code(*a.foreground); code >= 0) fenko::out("\x1b[{}m", 30 + code);
  }
  // Background codes start at 40, so "blue" gives 44 and "default" 49.
  if (a.background) {
    if (const int code = color_code(*a.background); code >= 0) fenko::out("\x1b[{}m", 40 + code);
  }
  // Unlike the colour names, "on" and "off" must match in lower case; other values are passed over
  // silently. Code 22 returns to normal intensity and leaves the colours set above alone.
  if (a.bold) {
    if (*a.bold == "on")
      fenko::out_str("\x1b[1m");
    else if (*a.bold == "off")
      fenko::out_str("\x1b[22m");
  }
  if (a.blank) fenko::out("\x1b[9;{}]", *a.blank);
  fenko::exit(0);
}
