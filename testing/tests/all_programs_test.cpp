// Every built program that uses the option handling: an unknown option is a
// usage error, "--help" prints the help, and colour follows the colour rule.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "fenko/testing.hpp"

namespace ft = fenko::testing;

namespace {

// The programs that read their arguments themselves are left out, and so,
// without root, are the programs that run only inside tmpfs trees.
bool uses_option_handling(std::string_view binary) {
  if (!ft::have_root() && ft::needs_hardware_trees(std::string(binary))) return false;
  return binary != "qzgetopt" && binary != "qznologin";
}

std::vector<std::string> lines_of(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool has_usage_line(std::string_view text, const std::string& name) {
  const std::string prefix = "Usage: " + name;
  for (const std::string& line : lines_of(text))
    if (line == prefix || line.starts_with(prefix + " ")) return true;
  return false;
}

// The text without its escape sequences (ESC [ ... m).
std::string without_escapes(std::string_view text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      std::size_t end = text.find('m', i);
      if (end == std::string_view::npos) break;
      i = end;
      continue;
    }
    plain += text[i];
  }
  return plain;
}

ft::RunOptions options(std::vector<std::string> args) {
  ft::RunOptions o;
  o.args = std::move(args);
  if (ft::have_root()) ft::with_hardware_trees(o);
  return o;
}

void check_usage_error(const ft::RunResult& r, const std::string& name) {
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.starts_with("error: ")) << r.err;
  EXPECT_TRUE(has_usage_line(r.err, name)) << r.err;
  const std::vector<std::string> lines = lines_of(r.err);
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(lines.back().starts_with("For more information, try '")) << r.err;
  EXPECT_TRUE(r.err.ends_with("\n")) << r.err;
}

TEST(AllPrograms, UnknownOptionIsUsageError) {
  for (const ft::ProgramName& p : ft::all_programs()) {
    if (!uses_option_handling(p.binary)) continue;
    SCOPED_TRACE(p.binary);
    check_usage_error(ft::run(p.binary, options({"--no-such-option"})), std::string(p.binary));

    ft::RunOptions renamed = options({"--no-such-option"});
    renamed.argv0 = "/some/dir/custom-name";
    check_usage_error(ft::run(p.binary, renamed), "custom-name");
  }
}

TEST(AllPrograms, HelpOption) {
  for (const ft::ProgramName& p : ft::all_programs()) {
    if (!uses_option_handling(p.binary)) continue;
    SCOPED_TRACE(p.binary);
    const ft::RunResult r = ft::run(p.binary, options({"--help"}));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(r.out.empty());
    EXPECT_TRUE(r.out.ends_with("\n")) << r.out;
    // The about text comes first, on a line of its own, then the Usage line.
    const std::string usage_start = "\n\nUsage: " + std::string(p.binary);
    const std::size_t about_end = r.out.find('\n');
    EXPECT_TRUE(about_end != std::string::npos && about_end > 0 &&
                r.out.substr(about_end, usage_start.size()) == usage_start)
        << r.out;
    EXPECT_TRUE(has_usage_line(r.out, std::string(p.binary))) << r.out;
    EXPECT_NE(r.out.find("--help"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
  }
}

// Forced colour styles the same texts; without the force and without a
// terminal nothing is styled, whatever TERM says.
TEST(AllPrograms, ColourFollowsTheRule) {
  const std::vector<std::string> forced = {"CLICOLOR_FORCE=1"};
  const std::vector<std::string> no_terminal = {"TERM=xterm", "CLICOLOR=1"};
  for (const ft::ProgramName& p : ft::all_programs()) {
    if (!uses_option_handling(p.binary)) continue;
    SCOPED_TRACE(p.binary);
    const ft::RunResult plain_help = ft::run(p.binary, options({"--help"}));
    const ft::RunResult plain_error = ft::run(p.binary, options({"--no-such-option"}));

    ft::RunOptions o = options({"--help"});
    o.env = forced;
    ft::RunResult r = ft::run(p.binary, o);
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\x1b[1m\x1b[4mUsage:\x1b[0m"), std::string::npos) << r.out;
    EXPECT_EQ(without_escapes(r.out), plain_help.out);

    o = options({"--no-such-option"});
    o.env = forced;
    r = ft::run(p.binary, o);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.starts_with("\x1b[1m\x1b[31merror:\x1b[0m ")) << r.err;
    EXPECT_EQ(without_escapes(r.err), plain_error.err);

    o = options({"--help"});
    o.env = no_terminal;
    EXPECT_EQ(ft::run(p.binary, o).out, plain_help.out);
  }
}

// On a terminal with a usable TERM the help is styled; NO_COLOR turns it off.
TEST(AllPrograms, ColourOnATerminal) {
  const ft::ProgramName* program = nullptr;
  for (const ft::ProgramName& p : ft::all_programs())
    if (uses_option_handling(p.binary)) {
      program = &p;
      break;
    }
  if (program == nullptr) GTEST_SKIP() << "no program built yet";
  ft::RunOptions o = options({"--help"});
  o.pty = true;
  o.env = std::vector<std::string>{"TERM=xterm"};
  ft::RunResult r = ft::run(program->binary, o);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\x1b[1m\x1b[4mUsage:\x1b[0m"), std::string::npos) << r.out;

  o.env = std::vector<std::string>{"TERM=xterm", "NO_COLOR=1"};
  r = ft::run(program->binary, o);
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("Usage: "), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
}

}  // namespace
