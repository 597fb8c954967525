// mesg end to end on a terminal of the run's own devpts instance: the report,
// the changed bit, refused actions and callers without the right.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::RunOptions;
using fenko::testing::Terminal;

RunOptions on_terminal(std::vector<std::string> args, Terminal terminal) {
  RunOptions o;
  o.args = std::move(args);
  o.private_devpts = true;
  o.terminals = {terminal};
  o.stdin_terminal = 0;
  return o;
}

TEST(Mesg, ModeTable) {
  skip_unless_root();
  struct Row {
    std::string name;
    mode_t mode;
    std::vector<std::string> args;
    std::string out, err;
    int status;
    mode_t after;
  };
  const std::string invalid = "mesg: invalid argument: ";
  const std::vector<Row> rows = {
      {"allowed", 0620, {}, "is y\n", "", 0, 0620},
      {"refused", 0600, {}, "is n\n", "", 1, 0600},
      {"other-write bit not shown", 0622, {}, "is y\n", "", 0, 0622},
      {"other-write alone is refused", 0602, {}, "is n\n", "", 1, 0602},
      {"n clears the bit", 0620, {"n"}, "", "", 0, 0600},
      {"y sets the bit", 0600, {"y"}, "", "", 0, 0620},
      {"y when already set", 0620, {"y"}, "", "", 0, 0620},
      {"n keeps the other-write bit", 0622, {"n"}, "", "", 0, 0602},
      {"y keeps the other-write bit", 0602, {"y"}, "", "", 0, 0622},
      {"n when already clear", 0600, {"n"}, "", "", 0, 0600},
      {"a word", 0620, {"yes"}, "", invalid + "yes\n", 1, 0620},
      {"upper case", 0600, {"Y"}, "", invalid + "Y\n", 1, 0600},
      {"empty", 0620, {""}, "", invalid + "\n", 1, 0620},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const auto r = fenko::testing::run("qzmesg", on_terminal(row.args, {.mode = row.mode}));
    fenko::testing::expect_result(r, row.out, row.err, row.status);
    ASSERT_EQ(r.terminals.size(), 1u);
    EXPECT_EQ(r.terminals[0].mode & 07777, row.after);
    EXPECT_EQ(r.terminals[0].output, "");
  }
}

TEST(Mesg, AnotherUsersTerminal) {
  skip_unless_root();
  // A caller whose standard input is root's terminal may look but not change.
  RunOptions o = on_terminal({}, {.owner = 0, .mode = 0620});
  o.drop_privileges = true;
  auto r = fenko::testing::run("qzmesg", o);
  fenko::testing::expect_result(r, "is y\n", "", 0);
  o.args = {"n"};
  r = fenko::testing::run("qzmesg", o);
  fenko::testing::expect_result(r, "", "mesg: Operation not permitted (os error 1)\n", 1);
  ASSERT_EQ(r.terminals.size(), 1u);
  EXPECT_EQ(r.terminals[0].mode & 07777, 0620u);

  // The caller's own terminal.
  o = on_terminal({"n"}, {.owner = 65534, .mode = 0620});
  o.drop_privileges = true;
  r = fenko::testing::run("qzmesg", o);
  fenko::testing::expect_result(r, "", "", 0);
  ASSERT_EQ(r.terminals.size(), 1u);
  EXPECT_EQ(r.terminals[0].mode & 07777, 0600u);
}

TEST(Mesg, ReportToAClosedPipe) {
  skip_unless_root();
  RunOptions o = on_terminal({}, {.mode = 0600});
  o.stdout_reader_gone = true;
  fenko::testing::expect_result(fenko::testing::run("qzmesg", o), "", "", 1);
}

TEST(Mesg, NotATerminal) {
  fenko::testing::TempDir dir;
  const std::string file = dir.write("input", "y\n");
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"y"}, {"n"}, {"bad"}}) {
    SCOPED_TRACE(args.empty() ? "no action" : args[0]);
    RunOptions o;
    o.args = args;
    o.stdin_file = file;
    fenko::testing::expect_result(fenko::testing::run("qzmesg", o), "", "mesg: not a terminal\n", 1);
    o.stdin_file.reset();
    o.stdin_data = "y\n";
    fenko::testing::expect_result(fenko::testing::run("qzmesg", o), "", "mesg: not a terminal\n", 1);
  }
}

// Standard input opened from a node that every user shares: the multiplexer
// of the run's own devpts instance (5:2), and /dev/tty (5:0) standing for
// the run's terminal, its controlling terminal. The /dev/tty of the run is a
// node of the test's own, so that nothing could change the system's.
TEST(Mesg, SharedNodes) {
  skip_unless_root();
  fenko::testing::TempDir dir;
  const std::string tty = dir.file("tty");
  ASSERT_EQ(::mknod(tty.c_str(), S_IFCHR | 0666, makedev(5, 0)), 0);
  ASSERT_EQ(::chmod(tty.c_str(), 0666), 0);
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"y"}, {"n"}, {"x"}}) {
    SCOPED_TRACE(args.empty() ? "no action" : args[0]);
    RunOptions ptmx;
    ptmx.args = args;
    ptmx.private_devpts = true;
    ptmx.stdin_file = "/dev/ptmx";
    fenko::testing::expect_result(fenko::testing::run("qzmesg", ptmx), "", "mesg: not a terminal\n", 1);

    // Standard error is the terminal too, which turns "\n" into "\r\n".
    RunOptions controlling;
    controlling.args = args;
    controlling.private_devpts = true;
    controlling.pty = true;
    controlling.binds["/dev/tty"] = tty;
    controlling.stdin_file = "/dev/tty";
    fenko::testing::expect_result(fenko::testing::run("qzmesg", controlling), "mesg: not a terminal\r\n", "",
                                  1);
    struct stat st{};
    ASSERT_EQ(::stat(tty.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
  }
}

TEST(Mesg, HelpAndUsage) {
  fenko::testing::expect_help("qzmesg",
                              "Display or set write permission to your terminal\n\n"
                              "Usage: qzmesg [ACTION]\n\n"
                              "Arguments:\n"
                              "  [ACTION]  y or n\n\n"
                              "Options:\n"
                              "  -h, --help  Print help\n");
  fenko::testing::expect_usage_errors("qzmesg", {{"y", "n"}, {"-y"}, {"\xff"}});
}

}  // namespace
