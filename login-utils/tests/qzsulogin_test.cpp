/*
 * Checks which input makes qzsulogin start a root shell, which ends it without one, and with what
 * status. Each Session holds just the shadow text its cases need, the password line comes from
 * standard input, and the report of the probe bound over /bin/sh tells whether a shell was
 * started. The later tests cover the alarm that limits the wait for the password, from its option
 * value to the signal that ends the run.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "login_fixture.hpp"

namespace {

using login_fixture::Session;

const std::string kPrompt = "Give root password for maintenance\n(or press Control-D to continue): ";

class Sulogin : public ::testing::Test {
 protected:
  void SetUp() override { skip_unless_root(); }
  // A run with the probe bound over /bin/sh.
  fenko::testing::RunOptions options(
      const Session& s, std::vector<std::string> args, std::string input,
      fenko::testing::RunOptions::Ids ids = login_fixture::root_caller()) const {
    auto o = s.options(std::move(args), std::move(input), std::move(ids));
    o.binds["/bin/sh"] = probe;
    return o;
  }
  login_fixture::Hashes hashes;
  const std::string probe = fenko::testing::identity_probe_path();
};

TEST_F(Sulogin, Outcomes) {
  struct Case {
    std::string name;
    std::string shadow;
    std::vector<std::string> args;
    std::string input;
    int status;
    std::string err;
    bool shell;
  };
  // No password hashes to "!", so the locked line can never be matched. That is the state in which
  // -e lets any line through, while with a usable hash -e changes nothing.
  const std::string usable = "root:" + hashes.root + ":1::::::\n";
  const std::string locked = "root:!:1::::::\n";
  // End of input and a read error both end with 0 and no shell, while a wrong password ends with
  // 1. The end counts as such only if nothing was typed: "root-pw" without a newline is still
  // checked as a password.
  const std::vector<Case> cases = {
      {"the password", usable, {}, "root-pw\nREST\n", 0, kPrompt, true},
      {"a TTY operand changes nothing", usable, {"/dev/tty9"}, "root-pw\n", 0, kPrompt, true},
      {"end of input at once", usable, {}, "", 0, kPrompt, false},
      {"a line that is not UTF-8 is a read error", usable, {}, "\xff\n", 0, kPrompt, false},
      {"a line cut short by the end is taken whole", usable, {}, "root-pw", 0, kPrompt, true},
      {"-e with a locked root starts the shell", locked, {"-e"}, "anything\n", 0, kPrompt, true},
      {"-e without a root line", "daemon:*:1\n", {"-e"}, "\n", 0, kPrompt, true},
      {"-e with a usable hash still checks",
       usable,
       {"-e"},
       "wrong\n",
       1,
       kPrompt + "sulogin: Authentication failure\n",
       false},
      {"-e: end of input still ends with 0", locked, {"-e"}, "", 0, kPrompt, false},
      {"-t 0 sets no limit", usable, {"-t", "0"}, "root-pw\n", 0, kPrompt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(c.shadow);
    const auto r = fenko::testing::run("qzsulogin", options(s, c.args, c.input));
    fenko::testing::expect_result(r, "", c.err, c.status);
    if (c.shell) {
      const auto report = s.report.report();
      EXPECT_EQ(report.argv, std::vector<std::string>{"/bin/sh"});
      EXPECT_EQ(report.uid, (std::vector<unsigned>{0, 0, 0}));
      EXPECT_EQ(report.env.at("HOME"), "/caller");
    } else {
      EXPECT_EQ(s.report.text(), "");
    }
  }
}

TEST_F(Sulogin, OnlyForRoot) {
  // With an empty password field an empty line is accepted, so "\n" is enough to get past the
  // prompt.
  Session s("root::1::::::\n");
  const auto r = fenko::testing::run("qzsulogin", options(s, {}, "\n", login_fixture::nobody()));
  fenko::testing::expect_result(r, "", "sulogin: must be run as root\n", 1);
  // The effective user decides: this caller has another real user but effective user 0, and is let
  // in.
  const auto user = fenko::testing::run("qzsulogin", options(s, {}, "\n", login_fixture::user_caller()));
  EXPECT_EQ(user.status, 0) << user.err;
}

TEST_F(Sulogin, TheShellCannotBeStarted) {
  Session s("root::1::::::\n");
  fenko::testing::TempDir dir;
  auto o = options(s, {}, "\n");
  // Without an execute bit even root may not start a file, so the error is 13 and not the 2 of a
  // missing file.
  o.binds["/bin/sh"] = dir.write("not-a-program", "", 0644);
  const auto r = fenko::testing::run("qzsulogin", o);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, kPrompt + "sulogin: Permission denied (os error 13)\n");
}

TEST_F(Sulogin, AlarmArmedForTheReadAndCancelled) {
  struct Case {
    std::string timeout;
    std::uint64_t armed;
  };
  // alarm() takes 32 bits of seconds, so larger values are cut to 4294967295. Plain truncation
  // would turn 4294967296 into 0, which sets no alarm at all.
  const std::vector<Case> cases = {
      {"5", 5},
      {"4294967295", 4294967295},
      {"4294967296", 4294967295},
      {"18446744073709551615", 4294967295},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeout);
    Session s("root::1::::::\n");
    auto o = options(s, {"-t", c.timeout}, "\n");
    o.fence = {{.syscall = "alarm", .error = 0}};
    const auto r = fenko::testing::run("qzsulogin", o);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, kPrompt);
    // One call arms the alarm and a second with 0 cancels it after the read. A pending alarm
    // survives exec, so without the second call it would later kill the shell.
    ASSERT_EQ(r.fenced.size(), 2u);
    EXPECT_EQ(r.fenced[0].args[0], c.armed);
    EXPECT_EQ(r.fenced[1].args[0], 0u);
  }
}

TEST_F(Sulogin, TimeOutOnATerminalEndsBySigalrm) {
  Session s("root::1::::::\n");
  // Nothing is typed on the terminal, so the read blocks until the alarm goes off after one
  // second.
  auto o = options(s, {"-t", "1"}, "");
  o.pty = true;
  const auto r = fenko::testing::run("qzsulogin", o);
  EXPECT_EQ(r.signal, SIGALRM);
  // The terminal turns "\n" into "\r\n", and the prompt arrives here in out, not err.
  EXPECT_EQ(r.out, "Give root password for maintenance\r\n(or press Control-D to continue): ");
  EXPECT_EQ(s.report.text(), "");
}

TEST_F(Sulogin, UsageErrors) {
  Session s("root::1::::::\n");
  // 18446744073709551616 is one more than 64 bits can hold and is refused, whereas the value just
  // below it is accepted and cut down.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"-t", "abc"}, {"-t", "-1"}, {"-t", "18446744073709551616"}, {"-x"}}) {
    SCOPED_TRACE(args[0] + " " + (args.size() > 1 ? args[1] : ""));
    fenko::testing::expect_usage_error(fenko::testing::run("qzsulogin", options(s, args, "")));
  }
}

}  // namespace
