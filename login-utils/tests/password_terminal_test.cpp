// The password prompt on a terminal that is the program's controlling
// terminal: echo is off while the prompt stands, and every way out (a line,
// the interrupt key, the time limit) leaves the terminal as it was found.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "fenko/testing/pty.hpp"
#include "login_fixture.hpp"

namespace {

namespace ft = fenko::testing;
using login_fixture::Session;

constexpr tcflag_t kEchoFlags = ECHO | ECHONL;

class PasswordTerminal : public ::testing::Test {
 protected:
  void SetUp() override { skip_unless_root(); }
  login_fixture::Hashes hashes;
};

TEST_F(PasswordTerminal, EchoIsOffOnlyWhileThePromptStands) {
  struct Case {
    std::string name;
    std::string keys;  // typed once the prompt stands
    int status;
    int signal;
    std::string err;  // after the prompt
  };
  const std::vector<Case> cases = {
      {"a line: the shell starts", std::string(login_fixture::kAlicePassword) + "\r", 0, 0, "\n"},
      {"the interrupt key, then Enter: ended by SIGINT",
       std::string(ft::PtySession::kInterrupt) + std::string(ft::PtySession::kEnter), -1, SIGINT, "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(login_fixture::shadow_text(hashes));
    ft::PtySession session(ft::bin_path("qzsu"), s.options({"alice"}, "", login_fixture::user_caller()));
    const tcflag_t found = session.initial_settings().c_lflag;
    ASSERT_EQ(found & kEchoFlags, ECHO) << "a fresh terminal echoes, without ECHONL";
    ASSERT_TRUE(session.read_err_until("Password: "));
    EXPECT_EQ(session.settings().c_lflag & kEchoFlags, 0u);
    EXPECT_EQ(session.settings().c_lflag & ~kEchoFlags, found & ~kEchoFlags);
    for (char key : c.keys) session.write(std::string_view(&key, 1));
    const ft::RunResult r = session.wait();
    // Nothing typed is echoed: standard output stays empty.
    ft::expect_result(r, "", "Password: " + c.err, c.status);
    EXPECT_EQ(r.signal, c.signal);
    EXPECT_EQ(session.settings().c_lflag, found);
    if (c.signal == 0)
      EXPECT_NE(s.report.text(), "");
    else
      EXPECT_EQ(s.report.text(), "");
  }
}

TEST_F(PasswordTerminal, TimeLimitEndsBySigalrmWithEchoBack) {
  Session s("root::1::::::\n");
  auto o = s.options({"-t", "1"}, "", login_fixture::root_caller());
  o.binds["/bin/sh"] = ft::identity_probe_path();
  ft::PtySession session(ft::bin_path("qzsulogin"), o);
  const tcflag_t found = session.initial_settings().c_lflag;
  ASSERT_TRUE(session.read_err_until("(or press Control-D to continue): "));
  EXPECT_EQ(session.settings().c_lflag & kEchoFlags, 0u);
  const ft::RunResult r = session.wait();
  EXPECT_EQ(r.signal, SIGALRM);
  EXPECT_EQ(session.settings().c_lflag, found);
  EXPECT_EQ(s.report.text(), "");
}

}  // namespace
