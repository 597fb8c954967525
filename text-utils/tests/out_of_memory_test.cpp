// The filters that hold a whole input (or a whole line) in memory, given an
// endless one under a limit on their address space: each ends with its own
// message and status 1, never by a signal.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

TEST(OutOfMemory, EndlessInputEndsWithTheMessage) {
  // AddressSanitizer reserves far more address space than the limit allows,
  // and reports a failed allocation itself: sanitizer builds skip this.
  if (fenko::testing::sanitized_build()) GTEST_SKIP() << "the sanitizers reserve more address space";
  struct Case {
    std::string program;
    std::vector<std::string> args;
    bool zero_stdin = false;
  };
  const std::vector<Case> cases = {
      {"qzhexdump", {"-C", "/dev/zero"}}, {"qzcolumn", {"/dev/zero"}},
      {"qzrev", {"/dev/zero"}},  // one endless line
      {"qzlook", {"x", "/dev/zero"}},     {"qzmore", {"/dev/zero"}},
      {"qzcolcrt", {"/dev/zero"}},        {"qzcol", {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    fenko::testing::RunOptions o;
    o.args = c.args;
    if (c.zero_stdin) o.stdin_file = "/dev/zero";
    o.address_space_limit = std::uint64_t{256} << 20;
    const std::string command = c.program.substr(2);
    fenko::testing::expect_result(fenko::testing::run(c.program, o), "",
                                  command + ": Cannot allocate memory (os error 12)\n", 1);
  }
}

}  // namespace
