// The shared expectations about a program's run.
#include "fenko/testing/expect.hpp"

#include <gtest/gtest.h>

#include <string>

namespace fenko::testing {

void expect_cases(std::string_view program, const std::vector<Case>& cases, const RunOptions& options) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions o = options;
    o.args = c.args;
    const RunResult r = run(program, o);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.status, c.status);
  }
}

void expect_usage_error(const RunResult& result) {
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(result.err.starts_with("error: ")) << result.err;
  EXPECT_NE(result.err.find("\nUsage: "), std::string::npos) << result.err;
  EXPECT_EQ(result.status, 2);
}

}  // namespace fenko::testing
