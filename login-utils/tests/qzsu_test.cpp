/*
 * Runs qzsu for root and for other callers and checks the password prompt, the new identity, the
 * environment and the shell started. Each case builds a Session from shadow text, passes the
 * password as the first line of standard input and reads what the probe reported. The target is
 * looked up first, then the password is asked of a caller who is not root, then the identity is
 * switched and the shell started. The cases under Failures stop at one of these steps with status
 * 1 and no report.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "login_fixture.hpp"

namespace {

using login_fixture::Session;

class Su : public ::testing::Test {
 protected:
  void SetUp() override { skip_unless_root(); }
  login_fixture::Hashes hashes;
  const std::string probe = fenko::testing::identity_probe_path();
};

TEST_F(Su, StartsTheShellAsTheTarget) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    fenko::testing::RunOptions::Ids ids;
    std::string input;
    std::string err;
    std::vector<std::string> argv;  // after the shell
    std::vector<unsigned> uid;
    bool login_env;
  };
  // Login mode reaches the shell as "-l" only when there is no command. With both options the
  // shell gets just "-c id", and the login shows in the environment alone.
  const std::vector<Case> cases = {
      {"root: no operand is root, nothing asked",
       {},
       login_fixture::root_caller(),
       "REST\n",
       "",
       {},
       {0, 0, 0},
       false},
      {"a user gives the target's password",
       {"alice"},
       login_fixture::user_caller(),
       "alice pw\nREST\n",
       "Password: ",
       {},
       {1000, 1000, 1000},
       false},
      {"login shell",
       {"-l", "alice"},
       login_fixture::root_caller(),
       "REST\n",
       "",
       {"-l"},
       {1000, 1000, 1000},
       true},
      {"command",
       {"-c", "echo 'a b'", "alice"},
       login_fixture::root_caller(),
       "REST\n",
       "",
       {"-c", "echo 'a b'"},
       {1000, 1000, 1000},
       false},
      {"login and command: no -l for the shell",
       {"--login", "--command=id", "alice"},
       login_fixture::root_caller(),
       "REST\n",
       "",
       {"-c", "id"},
       {1000, 1000, 1000},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(login_fixture::shadow_text(hashes));
    const auto r = fenko::testing::run("qzsu", s.options(c.args, c.input, c.ids));
    fenko::testing::expect_result(r, "", c.err, 0);
    const auto report = s.report.report();
    // argv[0] is the plain path of the shell, without the leading dash that often marks a login
    // shell.
    std::vector<std::string> argv{probe};
    argv.insert(argv.end(), c.argv.begin(), c.argv.end());
    EXPECT_EQ(report.argv, argv);
    EXPECT_EQ(report.uid, c.uid);
    EXPECT_EQ(report.gid, c.uid);
    // The groups are those of the target account and replace the caller's: alice has her own group
    // 1000 as well as 10 and 50.
    const std::vector<unsigned> groups =
        c.uid[0] == 0 ? std::vector<unsigned>{0} : std::vector<unsigned>{10, 50, 1000};
    EXPECT_EQ(report.groups, groups);
    // From "alice pw\nREST\n" only the first line may be used up. Input read ahead into a buffer
    // would be lost to the shell, so the password must be read without going past its newline.
    EXPECT_EQ(report.stdin_rest, "REST\n");
    // The whole map is compared, so an extra variable fails the test as surely as a missing one. A
    // login replaces HOME and USER and adds LOGNAME and SHELL, but PATH stays the caller's.
    std::map<std::string, std::string> env = {{"HOME", "/caller"},
                                              {"USER", "caller"},
                                              {"PATH", "/nonexistent"},
                                              {"PROBE_KEEP", "kept"},
                                              {"PROBE_REPORT", s.report.path()}};
    if (c.login_env) {
      env["HOME"] = "/home/alice";
      env["USER"] = "alice";
      env["LOGNAME"] = "alice";
      env["SHELL"] = probe;
    }
    EXPECT_EQ(report.env, env);
  }
}

TEST_F(Su, ShellOptionWithinTheListedShellRule) {
  struct Case {
    std::string name;
    fenko::testing::RunOptions::Ids ids;
    bool probe_listed;
    bool shells_unreadable;
    std::string started;  // argv[0] of the shell
  };
  // For an ordinary caller -s counts only if the target's present shell is in the shells file.
  // Otherwise the option is dropped without a message and the target's own shell, the probe,
  // starts. A shells file that cannot be read counts as not listing it, and root is not bound by
  // the rule.
  const std::vector<Case> cases = {
      {"user, target's shell listed (blanks around it)", login_fixture::user_caller(), true, false,
       "/bin/sh"},
      {"user, target's shell not listed", login_fixture::user_caller(), false, false, probe},
      {"user, shells unreadable", login_fixture::user_caller(), true, true, probe},
      {"root, not listed", login_fixture::root_caller(), false, false, "/bin/sh"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(login_fixture::shadow_text(hashes), c.probe_listed);
    // Taking away the read permission would not stop a process with effective user 0, so a
    // directory is put in place of the file to make reading fail.
    if (c.shells_unreadable) {
      ::unlink(s.etc.file("shells").c_str());
      ::mkdir(s.etc.file("shells").c_str(), 0755);
    }
    auto o = s.options({"-l", "-s", "/bin/sh", "alice"}, "alice pw\n", c.ids);
    // Both candidate shells are the probe, so a report is written either way and argv[0] tells
    // which one was chosen.
    o.binds["/bin/sh"] = probe;
    const auto r = fenko::testing::run("qzsu", o);
    EXPECT_EQ(r.status, 0) << r.err;
    const auto report = s.report.report();
    EXPECT_EQ(report.argv, (std::vector<std::string>{c.started, "-l"}));
    EXPECT_EQ(report.env.at("SHELL"), c.started);
  }
}

TEST_F(Su, Failures) {
  struct Case {
    std::string name;
    std::vector<std::string> args;
    fenko::testing::RunOptions::Ids ids;
    std::string input;
    std::string err;
  };
  // The prompt ends without a newline, so the error follows it on the same line. A wrong password,
  // the end of input and a missing shadow line share one message. In "one try only" the right
  // password on the second line is not looked at. In "identity switch refused" the password is
  // right but the caller lacks the privilege.
  const std::vector<Case> cases = {
      {"unknown target, before any prompt",
       {"nosuch"},
       login_fixture::user_caller(),
       "x\n",
       "su: user 'nosuch' does not exist\n"},
      {"unknown target for root",
       {"-c", "id", "nosuch"},
       login_fixture::root_caller(),
       "",
       "su: user 'nosuch' does not exist\n"},
      {"one try only",
       {"alice"},
       login_fixture::user_caller(),
       "wrong\nalice pw\n",
       "Password: su: Authentication failure\n"},
      {"end of input is an empty password",
       {"alice"},
       login_fixture::user_caller(),
       "",
       "Password: su: Authentication failure\n"},
      {"no shadow line",
       {"dave"},
       login_fixture::user_caller(),
       "x\n",
       "Password: su: Authentication failure\n"},
      {"identity switch refused",
       {"alice"},
       login_fixture::nobody(),
       "alice pw\n",
       "Password: su: Operation not permitted (os error 1)\n"},
      {"shell that does not exist",
       {"bob"},
       login_fixture::root_caller(),
       "",
       "su: No such file or directory (os error 2)\n"},
      {"empty shell field",
       {"carol"},
       login_fixture::root_caller(),
       "",
       "su: No such file or directory (os error 2)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Session s(login_fixture::shadow_text(hashes));
    const auto r = fenko::testing::run("qzsu", s.options(c.args, c.input, c.ids));
    fenko::testing::expect_result(r, "", c.err, 1);
    EXPECT_EQ(s.report.text(), "");
  }
}

TEST_F(Su, ClosedOutputPipeStillStartsTheCommand) {
  Session s(login_fixture::shadow_text(hashes));
  auto o = s.options({"-c", "id"}, "", login_fixture::root_caller());
  // Writing to a pipe without a reader raises SIGPIPE or fails with EPIPE, so status 0 and no
  // error text show that starting the command does not depend on standard output.
  o.stdout_reader_gone = true;
  const auto r = fenko::testing::run("qzsu", o);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(s.report.report().argv, (std::vector<std::string>{probe, "-c", "id"}));
}

}  // namespace
