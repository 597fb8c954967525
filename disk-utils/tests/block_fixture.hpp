// Test helpers shared by the block-device control programs' tests: cases with
// exact results, "@" standing for a path the test made, usage errors, the
// exact help text, and runs on a tmpfs behind the syscall fence.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fenko/testing.hpp"

namespace block_fixture {

using fenko::testing::Case;

// The text with every "@" replaced by the path; unchanged when no path is given.
inline std::string at(std::string text, const std::string& path) {
  if (path.empty()) return text;
  for (auto pos = text.find('@'); pos != std::string::npos; pos = text.find('@', pos + path.size()))
    text.replace(pos, 1, path);
  return text;
}

inline std::vector<std::string> at(const std::vector<std::string>& args, const std::string& path) {
  std::vector<std::string> replaced;
  for (const auto& a : args) replaced.push_back(at(a, path));
  return replaced;
}

// Exact standard output, standard error and status, "@" standing for the path.
inline void expect_result(const fenko::testing::RunResult& r, const std::string& out, const std::string& err,
                          int status, const std::string& path = {}) {
  EXPECT_EQ(r.out, at(out, path));
  EXPECT_EQ(r.err, at(err, path));
  EXPECT_EQ(r.status, status);
}

// Runs every case with the given options, "@" standing for the path in the
// arguments and the expected texts.
inline void run_cases(std::string_view program, const std::vector<Case>& cases, const std::string& path = {},
                      const fenko::testing::RunOptions& options = {}) {
  std::vector<Case> replaced;
  for (const auto& c : cases)
    replaced.push_back({c.name, at(c.args, path), at(c.out, path), at(c.err, path), c.status});
  fenko::testing::expect_cases(program, replaced, options);
}

// Each argument list is refused by the option handling: nothing on standard
// output, its message and the usage line on standard error, status 2.
inline void expect_usage_errors(std::string_view program, const std::vector<std::vector<std::string>>& cases,
                                const std::string& path = {}) {
  for (const auto& args : cases) {
    SCOPED_TRACE(::testing::PrintToString(args));
    fenko::testing::RunOptions o;
    o.args = at(args, path);
    auto r = fenko::testing::run(program, o);
    fenko::testing::expect_usage_error(r);
  }
}

// "--help" prints exactly this text and ends with status 0.
inline void expect_help(std::string_view program, const std::string& text) {
  expect_result(fenko::testing::run(program, {"--help"}), text, "", 0);
}

// Options for a fenced run: the test's directory is covered by a fresh tmpfs
// holding `entries`, so a request that got past the fence would still reach
// nothing but files the kernel refuses it on.
inline fenko::testing::RunOptions fenced_tmpfs(const fenko::testing::TempDir& dir,
                                               std::map<std::string, std::string> entries,
                                               std::vector<fenko::testing::FenceRule> fence) {
  fenko::testing::RunOptions o;
  o.trees[dir.path()] = std::move(entries);
  o.fence = std::move(fence);
  return o;
}

}  // namespace block_fixture
