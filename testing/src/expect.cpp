// The shared expectations about a program's run.
#include "fenko/testing/expect.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

namespace fenko::testing {

// Uses non-fatal checks, so one failing run reports output, errors, status and time-out together.
void expect_result(const RunResult& result, std::string_view out, std::string_view err, int status) {
  EXPECT_EQ(result.out, out);
  EXPECT_EQ(result.err, err);
  EXPECT_EQ(result.status, status);
  EXPECT_FALSE(result.timed_out);
}

// Each case gets a fresh copy of `options` whose args are replaced, so args in `options` have no
// effect and no case alters the next. The trace adds the case's name to a failure.
void expect_cases(std::string_view program, const std::vector<Case>& cases, const RunOptions& options) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions o = options;
    o.args = c.args;
    expect_result(run(program, o), c.out, c.err, c.status);
  }
}

// The leading newline in the search makes "Usage: " start a line after the error line; standard
// output must stay empty.
void expect_usage_error(const RunResult& result) {
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(result.err.starts_with("error: ")) << result.err;
  EXPECT_NE(result.err.find("\nUsage: "), std::string::npos) << result.err;
  EXPECT_EQ(result.status, 2);
}

void expect_usage_errors(std::string_view program,
                         const std::vector<std::vector<std::string>>& argument_lists,
                         const RunOptions& options) {
  for (const auto& args : argument_lists) {
    SCOPED_TRACE(::testing::PrintToString(args));
    RunOptions o = options;
    o.args = args;
    expect_usage_error(run(program, o));
  }
}

void expect_help(std::string_view program, std::string_view text, const RunOptions& options) {
  RunOptions o = options;
  o.args = {"--help"};
  expect_result(run(program, o), text, "", 0);
}

::testing::AssertionResult same_bytes(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  if (actual.size() != expected.size())
    return ::testing::AssertionFailure() << "size " << actual.size() << ", expected " << expected.size();
  // Sizes are equal and contents differ here, so the loop stops before the end. "abc" against
  // "abd" reports byte 2: 99, expected 100.
  std::size_t i = 0;
  while (actual[i] == expected[i]) ++i;
  // Going through unsigned char prints byte 0xFF as 255, not as -1 where char is signed.
  return ::testing::AssertionFailure()
         << "first difference at byte " << i << ": " << int(static_cast<unsigned char>(actual[i]))
         << ", expected " << int(static_cast<unsigned char>(expected[i]));
}

// Replaces every '@': "@/x" with "/tmp" gives "/tmp/x". The search resumes behind the inserted
// path, so an '@' within the path is not expanded again. An empty path leaves the text as it is.
std::string with_path(std::string text, const std::string& path) {
  if (path.empty()) return text;
  for (auto pos = text.find('@'); pos != std::string::npos; pos = text.find('@', pos + path.size()))
    text.replace(pos, 1, path);
  return text;
}

Case with_path(Case c, const std::string& path) {
  c.args = with_path(c.args, path);
  c.out = with_path(std::move(c.out), path);
  c.err = with_path(std::move(c.err), path);
  return c;
}

// One pass from left to right; inserted text is not searched again. At each position the first
// matching token in container order wins, so a token listed before a longer one that begins with
// it hides the longer one.
std::string with_paths(std::string_view text, const Tokens& tokens) {
  std::string replaced;
  replaced.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    const auto token = std::find_if(tokens.begin(), tokens.end(), [&](const auto& t) {
      // An empty token would match everywhere without moving `at`, and the loop would not end.
      return !t.first.empty() && text.substr(at).starts_with(t.first);
    });
    if (token == tokens.end()) {
      replaced += text[at++];
    } else {
      replaced += token->second;
      at += token->first.size();
    }
  }
  return replaced;
}

Case with_paths(Case c, const Tokens& tokens) {
  c.args = with_paths(c.args, tokens);
  c.out = with_paths(c.out, tokens);
  c.err = with_paths(c.err, tokens);
  return c;
}

}  // namespace fenko::testing
