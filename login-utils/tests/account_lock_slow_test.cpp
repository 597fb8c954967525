// The shadow-file lock held by another writer (the test itself): each of the
// three writers waits for it as long as the C library does (15 seconds),
// then gives up without touching anything.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "account_files_fixture.hpp"
#include "fenko/testing.hpp"

namespace {

using account_files::Accounts;

struct Case {
  std::string program;
  std::vector<std::string> args;
  std::string err;
};

void expect_busy(const Case& c) {
  Accounts accounts;
  account_files::HeldLock held(accounts);
  auto o = accounts.options(c.args);
  o.env->push_back("VISUAL=/nonexistent");
  o.timeout = std::chrono::seconds(60);
  const auto start = std::chrono::steady_clock::now();
  fenko::testing::expect_result(fenko::testing::run(c.program, o), "", c.err, 1);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(accounts.passwd(), account_files::kPasswd);
  EXPECT_EQ(accounts.leftovers(), std::vector<std::string>{});
}

TEST(AccountLock, Chfn) {
  skip_unless_root();
  expect_busy({"qzchfn", {"-f", "X", "ann"}, "chfn: cannot lock /etc/passwd; try again later\n"});
}

TEST(AccountLock, Chsh) {
  skip_unless_root();
  expect_busy({"qzchsh", {"-s", "/bin/bash", "ann"}, "chsh: cannot lock /etc/passwd; try again later\n"});
}

TEST(AccountLock, Vipw) {
  skip_unless_root();
  expect_busy({"qzvipw", {}, "vipw: /etc/passwd is already locked\n"});
}

}  // namespace
