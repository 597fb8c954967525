// The shared expectations about a program's run.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fenko/testing/run.hpp"

namespace fenko::testing {

// Exactly this standard output, standard error and status, from a run that
// ended by itself (not killed at the time limit).
void expect_result(const RunResult& result, std::string_view out, std::string_view err, int status);

// One run of a program: its arguments, and exactly what it writes and ends with.
struct Case {
  std::string name;
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int status;
};
// Runs every case with `options` (their args replaced by the case's) and
// checks each result with expect_result.
void expect_cases(std::string_view program, const std::vector<Case>& cases, const RunOptions& options = {});

// A command line refused by the option handling, as the user sees it: nothing
// on standard output, "error: " and the usage line on standard error, status 2.
void expect_usage_error(const RunResult& result);
// Each argument list, run with `options`, is such a refusal.
void expect_usage_errors(std::string_view program,
                         const std::vector<std::vector<std::string>>& argument_lists,
                         const RunOptions& options = {});

// "--help", run with `options`, prints exactly this text on standard output,
// nothing on standard error, and ends with status 0.
void expect_help(std::string_view program, std::string_view text, const RunOptions& options = {});

// Two images (or any long byte strings) compared, naming the size or the first
// byte that differs instead of printing megabytes: EXPECT_TRUE(same_bytes(a, b)).
::testing::AssertionResult same_bytes(const std::string& actual, const std::string& expected);

// "@" in a text stands for a path the test made (a temporary directory, a
// device): every "@" replaced by the path; the text as it is when the path is
// empty. Lists and cases are replaced element by element, a case in its
// arguments and both expected texts.
std::string with_path(std::string text, const std::string& path);
Case with_path(Case c, const std::string& path);
template <typename T>
std::vector<T> with_path(const std::vector<T>& items, const std::string& path) {
  std::vector<T> replaced;
  replaced.reserve(items.size());
  for (const T& item : items) replaced.push_back(with_path(item, path));
  return replaced;
}

// The same for several tokens, each standing for its own text ({"@img", path},
// {"@dir", dir}): the text is read once from the left, and at each place the
// first token of the list that starts there is replaced (list a token before
// any token that is its prefix). Replaced text is never looked at again.
using Tokens = std::vector<std::pair<std::string, std::string>>;
std::string with_paths(std::string_view text, const Tokens& tokens);
Case with_paths(Case c, const Tokens& tokens);
template <typename T>
std::vector<T> with_paths(const std::vector<T>& items, const Tokens& tokens) {
  std::vector<T> replaced;
  replaced.reserve(items.size());
  for (const T& item : items) replaced.push_back(with_paths(item, tokens));
  return replaced;
}

}  // namespace fenko::testing

// Ends the test as skipped unless it runs as root with mount namespaces (see
// have_root), with an optional word on what the test needs them for; a macro,
// because GTEST_SKIP leaves only the function it is written in.
#define skip_unless_root(...)                                                               \
  do {                                                                                      \
    if (!::fenko::testing::have_root())                                                     \
      GTEST_SKIP() << "needs root and mount namespaces" __VA_OPT__(<< ": " << __VA_ARGS__); \
  } while (false)

// The same for tests that attach loop devices (see have_loop_devices).
#define skip_unless_loop_devices()                                                             \
  do {                                                                                         \
    if (!::fenko::testing::have_loop_devices()) GTEST_SKIP() << "needs root and loop devices"; \
  } while (false)
