// setterm end to end, always through a pipe: the exact bytes for each option,
// their fixed order, and the one reported value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::Case;

// The escape byte is kept apart from the text after it because a hex escape takes in every hex
// digit that follows: written as one literal, "\x1bc" would be a single out-of-range escape
// instead of ESC and the letter c.
const std::string kEsc = "\x1b";

// Bad values fall into two groups. An unknown colour or bold value is dropped without a word,
// while a bad cursor value is reported on standard error. The status is 0 either way, and the
// options after it still take effect.
TEST(Setterm, Sequences) {
  // Each row gives the arguments, then the expected output, error text and status. The output
  // order is cursor, foreground, background, bold, blank: the fixed order row passes --blank 5
  // first, yet its [9;5] comes last. The two Unicode rows depend on full lower-casing: U+212A
  // becomes a plain k, so the name matches black and gives 40, but U+0130 becomes i plus a
  // combining dot, so it does not match white.
  const std::vector<Case> cases = {
      {"nothing asked", {}, "", "", 0},
      {"reset alone", {"--reset"}, kEsc + "c", "", 0},
      {"reset ignores all else",
       {"--cursor", "off", "--reset", "--bold", "on", "--blank", "3", "--foreground", "red"},
       kEsc + "c",
       "",
       0},
      {"reset ignores a bad cursor value", {"--reset", "--cursor", "yes"}, kEsc + "c", "", 0},
      {"cursor on", {"--cursor", "on"}, kEsc + "[?25h", "", 0},
      {"cursor off", {"--cursor=off"}, kEsc + "[?25l", "", 0},
      {"fixed order whatever the command line",
       {"--blank", "5", "--bold", "on", "--background", "blue", "--foreground", "red", "--cursor", "off"},
       kEsc + "[?25l" + kEsc + "[31m" + kEsc + "[44m" + kEsc + "[1m" + kEsc + "[9;5]",
       "",
       0},
      {"capital letters",
       {"--foreground", "Black", "--background", "WHITE"},
       kEsc + "[30m" + kEsc + "[47m",
       "",
       0},
      {"default colours",
       {"--foreground", "default", "--background", "DeFault"},
       kEsc + "[39m" + kEsc + "[49m",
       "",
       0},
      {"Unicode lower case: KELVIN SIGN", {"--background", "blac\u212a"}, kEsc + "[40m", "", 0},
      {"Unicode lower case: capital I with dot is not i", {"--foreground", "wh\u0130te"}, "", "", 0},
      {"unknown colour, a digit, blanks around a name",
       {"--foreground", "purple", "--background", "3"},
       "",
       "",
       0},
      {"blanks are not trimmed", {"--foreground", " red", "--background", "red "}, "", "", 0},
      {"bold off", {"--bold", "off"}, kEsc + "[22m", "", 0},
      {"bold values other than on and off", {"--bold", "yes", "--foreground", "cyan"}, kEsc + "[36m", "", 0},
      {"bold ON in capitals", {"--bold", "ON"}, "", "", 0},
      {"blank 0", {"--blank", "0"}, kEsc + "[9;0]", "", 0},
      {"blank 15", {"--blank", "15"}, kEsc + "[9;15]", "", 0},
      {"blank with a plus and leading zeros", {"--blank", "+007"}, kEsc + "[9;7]", "", 0},
      {"blank at the top of the range", {"--blank", "4294967295"}, kEsc + "[9;4294967295]", "", 0},
      {"powersave does nothing", {"--powersave", "on"}, "", "", 0},
      {"bad cursor value reported, the rest goes on",
       {"--cursor", "yes", "--foreground", "green", "--bold", "on"},
       kEsc + "[32m" + kEsc + "[1m",
       "setterm: invalid cursor value: yes\n",
       0},
      {"cursor ON in capitals", {"--cursor", "ON"}, "", "setterm: invalid cursor value: ON\n", 0},
      {"cursor value as typed",
       {"--cursor", " on\u00e9"},
       "",
       "setterm: invalid cursor value:  on\u00e9\n",
       0},
  };
  fenko::testing::expect_cases("qzsetterm", cases);
}

TEST(Setterm, EveryColourNumber) {
  // The position in this list is the colour number, so the order matters: yellow at index 3 must
  // give 33 as foreground and 43 as background.
  const std::vector<std::string> names = {"black", "red",     "green", "yellow",
                                          "blue",  "magenta", "cyan",  "white"};
  for (std::size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    // Naming the same colour for both options in one run checks both number ranges, 30 to 37 and
    // 40 to 47, against the same index.
    fenko::testing::expect_result(
        fenko::testing::run("qzsetterm", {"--foreground", names[i], "--background", names[i]}),
        kEsc + "[" + std::to_string(30 + i) + "m" + kEsc + "[" + std::to_string(40 + i) + "m", "", 0);
  }
}

TEST(Setterm, ClosedPipeEndsQuietly) {
  fenko::testing::RunOptions o;
  // An option that produces output is needed here, since a run with nothing to write would never
  // touch the closed pipe.
  o.args = {"--cursor", "off"};
  o.stdout_reader_gone = true;
  // The failed write must show neither as an error message nor in the status.
  fenko::testing::expect_result(fenko::testing::run("qzsetterm", o), "", "", 0);
}

TEST(Setterm, HelpAndUsage) {
  fenko::testing::expect_help("qzsetterm",
                              "Set terminal attributes\n\n"
                              "Usage: qzsetterm [OPTIONS]\n\n"
                              "Options:\n"
                              "      --cursor <CURSOR>          Turn cursor on/off\n"
                              "      --blank <BLANK>            Set blank time in minutes (0 to disable)\n"
                              "      --foreground <FOREGROUND>  Set foreground color\n"
                              "      --background <BACKGROUND>  Set background color\n"
                              "      --reset                    Reset terminal\n"
                              "      --bold <BOLD>              Turn bold on/off\n"
                              "      --powersave <POWERSAVE>    Powersave mode\n"
                              "  -h, --help                     Print help\n");
  // Each inner list is one command line that must be refused. 4294967296 is one above the highest
  // blank time accepted in Sequences, and " 5" shows that blanks are not trimmed from numbers. The
  // cursor value "\xff" is refused here because it is not valid UTF-8, unlike "yes", which is only
  // reported during the run. Even a plain flag such as --reset may not be repeated.
  fenko::testing::expect_usage_errors("qzsetterm", {{"--blank", "x"},
                                                    {"--blank", "-1"},
                                                    {"--blank", "4294967296"},
                                                    {"--blank", " 5"},
                                                    {"--blank"},
                                                    {"-c", "on"},
                                                    {"--cursor", "\xff"},
                                                    {"--reset", "--reset"},
                                                    {"red"},
                                                    {"-V"}});
}

}  // namespace
