/*
 * Checks how errors are built, turned into text and passed up by FENKO_TRY. Small functions
 * returning results of different types use the macro as an expression with a value, as a bare
 * statement and on a value that cannot be copied. The last test calls them and looks at the result
 * and at how far a failing call got.
 */
#include "fenko/error.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>

namespace {

TEST(Error, BuildersAndText) {
  EXPECT_EQ(fenko::os_error(ENOENT).error().text(), "No such file or directory (os error 2)");
  EXPECT_EQ(fenko::plain_error("bad device name").error().text(), "bad device name");
  EXPECT_FALSE(fenko::plain_error("x").error().is_os());
  errno = EACCES;
  // Without an argument os_error takes the code from errno, so errno is set right before it; a
  // library call in between could change it.
  const fenko::Error last = fenko::os_error().error();
  EXPECT_TRUE(last.is_os());
  EXPECT_EQ(last.code, EACCES);
}

TEST(Error, FormatsItsText) {
  EXPECT_EQ(fmt::format("{}: {}", "/dev/x", fenko::Error::os(EACCES)),
            "/dev/x: Permission denied (os error 13)");
  EXPECT_EQ(fmt::format("[{}]", fenko::Error::plain("path contains a zero byte")),
            "[path contains a zero byte]");
  // The field's width and alignment apply to the text.
  EXPECT_EQ(fmt::format("[{:>6}]", fenko::Error::plain("ab")), "[    ab]");
}

fenko::Result<int> number(int v) {
  if (v < 0) return fenko::plain_error("negative");
  return v;
}

fenko::Result<void> nothing(bool ok) {
  if (!ok) return fenko::os_error(EIO);
  return {};
}

// Adds two results; `steps` counts how far the function got.
fenko::Result<int> sum(int a, int b, int& steps) {
  // On an error FENKO_TRY returns from sum at once, so the count stays behind: sum(-1, 3) stops
  // here with 0 steps, sum(1, -3) at the second call with 1.
  const int x = FENKO_TRY(number(a));
  ++steps;
  const int y = FENKO_TRY(number(b));
  ++steps;
  return x + y;
}

fenko::Result<std::string> both(bool first, bool second) {
  FENKO_TRY(nothing(first));
  FENKO_TRY(nothing(second));
  return std::string("done");
}

fenko::Result<std::unique_ptr<int>> owned(int v) {
  auto p = FENKO_TRY(fenko::Result<std::unique_ptr<int>>(std::make_unique<int>(v)));
  return p;
}

TEST(Error, TryUnwrapsOrReturnsTheError) {
  int steps = 0;
  EXPECT_EQ(sum(2, 3, steps), 5);
  EXPECT_EQ(steps, 2);

  steps = 0;
  auto first = sum(-1, 3, steps);
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().text(), "negative");
  EXPECT_EQ(steps, 0);

  steps = 0;
  EXPECT_FALSE(sum(1, -3, steps));
  EXPECT_EQ(steps, 1);

  // Results without a value, into a function of another result type.
  EXPECT_EQ(both(true, true), "done");
  EXPECT_EQ(both(true, false).error().code, EIO);
  EXPECT_EQ(both(false, true).error().code, EIO);

  // A value that can only be moved.
  auto p = owned(7);
  ASSERT_TRUE(p);
  EXPECT_EQ(**p, 7);
}

}  // namespace
