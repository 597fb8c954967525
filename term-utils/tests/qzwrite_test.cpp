// write end to end, only on terminals of the run's own devpts instance: the
// target found by owner or named, the header, the copied lines, and named
// paths that are not terminals.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "fenko/testing.hpp"
#include "message_fixture.hpp"

namespace {

using namespace std::string_literals;
using fenko::term_test::env_with;
using fenko::testing::RunOptions;
using fenko::testing::RunResult;
using fenko::testing::Terminal;

// A run on the test's terminals, as root named root, standard input a pipe,
// on an /etc of the tests.
RunOptions on_terminals(std::vector<std::string> args, std::vector<Terminal> terminals,
                        std::string input = "") {
  // One copy serves the whole process: it is built on the first call, and being static it still
  // exists when a test runs the returned options after this function has ended.
  static const fenko::testing::EtcCopy etc(fenko::term_test::etc_files());
  RunOptions o;
  etc.bind(o);
  o.args = std::move(args);
  o.env = env_with("root");
  o.private_devpts = true;
  o.terminals = std::move(terminals);
  o.stdin_data = std::move(input);
  o.cwd = "/";
  return o;
}

// With a pipe as standard input there is no terminal to name, so nothing stands between "on" and
// the colon; SenderTerminal has the other form. The header ends in a bare newline, while the
// message lines after it end in CR and newline.
const std::string kHeader = "\r\nMessage from root on :\n";

TEST(Write, LinesUpToTheEnd) {
  skip_unless_root();
  struct Row {
    std::string name, input, lines;
  };
  // A line loses its newline, or CR and newline, before it is judged, so ".\r\n" ends the input as
  // ".\n" does, while " ." and ".." are copied. Only a CR inside a line is escaped: "a\rb" gives
  // "a^Mb". In the same row tab stays, 0x7f becomes ^? and U+009B becomes M-^[.
  const std::vector<Row> rows = {
      {"lines", "hello\nworld\n", "hello\r\nworld\r\n"},
      {"a full stop ends the input", "one\n.\nthree\n", "one\r\n"},
      {"a full stop before CRLF", "one\r\n.\r\nthree\n", "one\r\n"},
      {"other lines with full stops", " .\n..\n. \n", " .\r\n..\r\n. \r\n"},
      {"a last line without newline", "one\ntwo", "one\r\ntwo\r\n"},
      {"empty input", "", ""},
      {"empty lines", "\n\n", "\r\n\r\n"},
      {"controls escaped", "\x1b[2J\ta\rb\x7f\u009b\n", "^[[2J\ta^Mb^?M-^[\r\n"},
      {"a line not UTF-8 ends the input", "one\n\xff\nthree\n", "one\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const RunResult r = fenko::testing::run("qzwrite", on_terminals({"alice"}, {{.owner = 1000}}, row.input));
    fenko::testing::expect_result(r, "", "", 0);
    ASSERT_EQ(r.terminals.size(), 1u);
    // EOF closes the message whichever way the input ended, even with no lines at all or after a
    // line that is not UTF-8, and the status is still 0.
    EXPECT_EQ(r.terminals[0].output, kHeader + row.lines + "EOF\r\n");
  }
}

TEST(Write, TerminalOfTheUser) {
  skip_unless_root();
  // The index here is the index in r.terminals. IDs 1000 and 1001 belong to alice and bob; alice
  // owns entries 1 and 3, bob only entry 0.
  const std::vector<Terminal> terminals = {{.owner = 1001, .mode = 0620},
                                           {.owner = 1000, .mode = 0600},
                                           {.owner = 0},
                                           {.owner = 1000, .mode = 0620}};
  RunResult r = fenko::testing::run("qzwrite", on_terminals({"alice"}, terminals, "hi\n"));
  fenko::testing::expect_result(r, "", "", 0);
  ASSERT_EQ(r.terminals.size(), 4u);
  // One of alice's two terminals, the first that the directory lists, even
  // when it refuses messages.
  const std::string message = kHeader + "hi\r\nEOF\r\n";
  EXPECT_EQ(r.terminals[0].output, "");
  EXPECT_EQ(r.terminals[2].output, "");
  // The directory order is not fixed, so either terminal may get the message. Comparing the two
  // results with != demands exactly one: a message on both, or on neither, fails.
  EXPECT_TRUE((r.terminals[1].output == message) != (r.terminals[3].output == message))
      << r.terminals[1].output << "|" << r.terminals[3].output;

  // Bob has a single terminal, so here the index is certain.
  r = fenko::testing::run("qzwrite", on_terminals({"bob"}, terminals, "hi\n"));
  fenko::testing::expect_result(r, "", "", 0);
  ASSERT_EQ(r.terminals.size(), 4u);
  EXPECT_EQ(r.terminals[0].output, message);

  // An unknown name and a known user who owns no terminal give the same message and status 1, so
  // the output does not tell the two apart.
  const std::vector<fenko::testing::Case> refused = {
      {"no such user", {"nosuch"}, "", "write: nosuch is not logged in\n", 1},
      {"a user without a terminal", {"alice"}, "", "write: alice is not logged in\n", 1},
  };
  fenko::testing::expect_cases("qzwrite", refused, on_terminals({}, {{.owner = 1001}}, "hi\n"));
  fenko::testing::expect_cases("qzwrite",
                               {{"no terminal at all", {"root"}, "", "write: root is not logged in\n", 1}},
                               on_terminals({}, {}, "hi\n"));
}

TEST(Write, SenderName) {
  skip_unless_root();
  struct Row {
    std::string name;
    std::optional<std::string> user;
    std::string sender;
  };
  // The name in the environment counts only if it belongs to the caller's user ID: "alice" in a
  // run as root gives "root". An unset, empty or malformed name does not fail the run but leaves
  // the sender empty, with two spaces before "on". An accepted name is still escaped, so 0x1b
  // shows as ^[.
  const std::vector<Row> rows = {
      {"the caller's own name", "root", "root"},
      {"another user's name gives the caller's", "alice", "root"},
      {"unset", std::nullopt, ""},
      {"empty", "", ""},
      {"not UTF-8", "ro\xffot", ""},
      {"a name of the caller's ID with an escape", "ev\x1bil", "ev^[il"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RunOptions o = on_terminals({"alice"}, {{.owner = 1000}}, "hi\n");
    // Replaces the whole environment that on_terminals made for root.
    o.env = env_with(row.user);
    const RunResult r = fenko::testing::run("qzwrite", o);
    fenko::testing::expect_result(r, "", "", 0);
    ASSERT_EQ(r.terminals.size(), 1u);
    EXPECT_EQ(r.terminals[0].output, "\r\nMessage from " + row.sender + " on :\nhi\r\nEOF\r\n");
  }

  // A caller with dropped privileges who names root is shown by its own
  // name, or with no name when its user ID has none.
  for (const bool named : {true, false}) {
    SCOPED_TRACE(named ? "the caller has a name" : "the caller has no name");
    // The two rounds differ only in the password file, so each needs its own copy of /etc, kept in
    // scope until the run is over.
    const fenko::testing::EtcCopy etc(
        fenko::term_test::etc_files(fenko::term_test::kPasswd + (named ? fenko::term_test::kNobody : "")));
    // The caller does not own alice's terminal, so the write bit for others in 0622 is what lets
    // it in; with the 0620 of OpenRefused the run would end before the header.
    RunOptions o = on_terminals({"alice"}, {{.owner = 1000, .mode = 0622}}, "hi\n");
    // on_terminals has already bound the shared /etc; this second bind must come after it for the
    // accounts of this round to count.
    etc.bind(o);
    o.drop_privileges = true;
    const RunResult r = fenko::testing::run("qzwrite", o);
    fenko::testing::expect_result(r, "", "", 0);
    ASSERT_EQ(r.terminals.size(), 1u);
    EXPECT_EQ(r.terminals[0].output,
              "\r\nMessage from " + std::string(named ? "nobody" : "") + " on :\nhi\r\nEOF\r\n");
  }
}

TEST(Write, OpenRefused) {
  skip_unless_root();
  // alice's terminal refuses messages to a caller with dropped privileges.
  RunOptions o = on_terminals({"alice"}, {{.owner = 1000, .mode = 0620}}, "hi\n");
  // Needed for the refusal: root would open the terminal whatever its mode.
  o.drop_privileges = true;
  const RunResult r = fenko::testing::run("qzwrite", o);
  fenko::testing::expect_result(r, "", "write: /dev/pts/0: Permission denied (os error 13)\n", 1);
  ASSERT_EQ(r.terminals.size(), 1u);
  // The open fails before anything is sent, so not even the header shows.
  EXPECT_EQ(r.terminals[0].output, "");
}

TEST(Write, NamedTerminal) {
  skip_unless_root();
  fenko::testing::TempDir dir;
  // Several names below lead to this file. Its contents are compared after all of them, so a write
  // through any one would show.
  const std::string file = dir.write("file", "keep me\n", 0666);
  ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0666), 0);

  // pts/0 is owned by bob: the user named is not consulted.
  RunOptions o = on_terminals({"nosuch", "pts/0"}, {{.owner = 1001}}, "hi\n");
  RunResult r = fenko::testing::run("qzwrite", o);
  fenko::testing::expect_result(r, "", "", 0);
  ASSERT_EQ(r.terminals.size(), 1u);
  EXPECT_EQ(r.terminals[0].output, kHeader + "hi\r\nEOF\r\n");

  const std::string not_terminal = ": not a terminal\n";
  // The name is appended to "/dev/" as it stands, so a full path gives "/dev//dev/pts/0", and ".."
  // before the file's path leads out of /dev to that file. A path that does not exist reports the
  // system's error; one that exists but is no terminal gets the fixed text. The user "x" is never
  // looked up.
  const std::vector<fenko::testing::Case> cases = {
      {"a full path",
       {"x", "/dev/pts/0"},
       "",
       "write: /dev//dev/pts/0: No such file or directory (os error 2)\n",
       1},
      {"no such terminal",
       {"x", "pts/7"},
       "",
       "write: /dev/pts/7: No such file or directory (os error 2)\n",
       1},
      {"a device that is no terminal", {"x", "null"}, "", "write: /dev/null" + not_terminal, 1},
      {"a link to a file", {"x", "shm/link"}, "", "write: /dev/shm/link" + not_terminal, 1},
      {"a link to a FIFO", {"x", "shm/fifo"}, "", "write: /dev/shm/fifo" + not_terminal, 1},
      {"a dangling link",
       {"x", "shm/dangling"},
       "",
       "write: /dev/shm/dangling: No such file or directory (os error 2)\n",
       1},
      {"a file up the tree", {"x", ".." + file}, "", "write: /dev/.." + file + not_terminal, 1},
      {"a directory", {"x", "pts"}, "", "write: /dev/pts" + not_terminal, 1},
  };
  o.args.clear();
  // A target after "->" makes the entry a symbolic link in the run's own /dev/shm.
  o.trees["/dev/shm"] = {
      {"link", "->" + file}, {"fifo", "->" + dir.file("fifo")}, {"dangling", "->/nonexistent"}};
  // Opening a FIFO for writing blocks while it has no reader, so a run that opened it before
  // checking would hang; the limit keeps that from stalling the test.
  o.timeout = std::chrono::seconds(10);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    o.args = c.args;
    r = fenko::testing::run("qzwrite", o);
    fenko::testing::expect_result(r, c.out, c.err, c.status);
    ASSERT_EQ(r.terminals.size(), 1u);
    EXPECT_EQ(r.terminals[0].output, "");
  }
  EXPECT_EQ(fenko::testing::read_bytes(file), "keep me\n");

  // A terminal the kernel's driver table does not list, and a table that
  // cannot be read.
  o.args = {"x", "pts/0"};
  // The only range left is 5:0, which does not cover the pts device, so a real terminal is
  // refused: the table decides, not the path.
  o.files["/proc/tty/drivers"] = "/dev/tty /dev/tty 5 0 system:/dev/tty\n";
  fenko::testing::expect_result(fenko::testing::run("qzwrite", o), "", "write: /dev/pts/0" + not_terminal, 1);
  // Takes the replaced table away, so that the one bound below is the table the next runs see.
  o.files.clear();

  // The table unreadable for a caller with dropped privileges; readable, the
  // same caller reaches its own terminal.
  o.terminals = {{.owner = 65534, .mode = 0600}};
  o.drop_privileges = true;
  // A copy of the real table, owned by root with mode 0600. The chmod further down is the only
  // change between the refused run and the one that succeeds, so the difference comes from reading
  // the table alone.
  o.binds["/proc/tty/drivers"] = dir.write("drivers", fenko::testing::read_bytes("/proc/tty/drivers"), 0600);
  // A table that cannot be read counts like one that lists nothing, with the same message.
  fenko::testing::expect_result(fenko::testing::run("qzwrite", o), "", "write: /dev/pts/0" + not_terminal, 1);
  ASSERT_EQ(::chmod(dir.file("drivers").c_str(), 0644), 0);
  r = fenko::testing::run("qzwrite", o);
  fenko::testing::expect_result(r, "", "", 0);
  ASSERT_EQ(r.terminals.size(), 1u);
  // The shared /etc has no name for this caller's ID, hence the two spaces after "from".
  EXPECT_EQ(r.terminals[0].output, "\r\nMessage from  on :\nhi\r\nEOF\r\n");
}

// A name that keeps switching between a terminal of the run and a regular
// file while write runs: each run either refuses it or writes the message to
// the terminal, and the regular file is never written.
TEST(Write, NamedTerminalSwitching) {
  skip_unless_root();
  // The directories and path strings are declared before the thread and so destroyed after it: its
  // destructor requests the stop and joins, also when an ASSERT leaves the test early.
  fenko::testing::TempDir dir;
  const std::string file = dir.write("file", "keep me\n", 0666);
  fenko::testing::TempDir shm;  // /dev/shm of the runs
  const std::string link = shm.file("link");
  const std::string to_terminal = shm.file("to-terminal");
  const std::string to_file = shm.file("to-file");
  ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);

  // Only system calls on names made beforehand, nothing that allocates.
  std::jthread switcher([&](std::stop_token stop) {
    // Each rename replaces the link in one step, so the name exists at every moment and a run
    // never has cause to report a missing file. The rename also uses up the temporary name, which
    // lets the next round create it again.
    while (!stop.stop_requested()) {
      (void)::symlink("/dev/pts/0", to_terminal.c_str());
      (void)::rename(to_terminal.c_str(), link.c_str());
      (void)::symlink(file.c_str(), to_file.c_str());
      (void)::rename(to_file.c_str(), link.c_str());
    }
  });
  RunOptions o = on_terminals({"x", "shm/link"}, {{.owner = 1000}}, "hi\n");
  // The directory itself is bound, not a copy, so a run sees the links change while it works.
  o.binds["/dev/shm"] = shm.path();
  // Which target a run meets is left to chance, so both outcomes are accepted in each round and
  // neither is required.
  for (int i = 0; i < 40; ++i) {
    SCOPED_TRACE(i);
    const RunResult r = fenko::testing::run("qzwrite", o);
    ASSERT_EQ(r.terminals.size(), 1u);
    if (r.status == 0) {
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.terminals[0].output, kHeader + "hi\r\nEOF\r\n");
    } else {
      fenko::testing::expect_result(r, "", "write: /dev/shm/link: not a terminal\n", 1);
      EXPECT_EQ(r.terminals[0].output, "");
    }
    // Checked after every run, refused or not, and fatal, so the trace names the first round that
    // touched the file.
    ASSERT_EQ(fenko::testing::read_bytes(file), "keep me\n");
  }
}

// Standard input a terminal: the header names it.
TEST(Write, SenderTerminal) {
  skip_unless_root();
  RunOptions o = on_terminals({"alice"}, {{.owner = 1000}});
  fenko::testing::PtySession s(fenko::testing::bin_path("qzwrite"), o);
  // CR is what the Enter key sends; the terminal turns it into a newline, so the program reads
  // whole lines. The "." then ends the input, and wait needs no end-of-file key.
  s.write("hello\r");
  s.write(".\r");
  const RunResult r = s.wait();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(r.terminals.size(), 1u);
  EXPECT_EQ(r.terminals[0].output, "\r\nMessage from root on /dev/pts/0:\nhello\r\nEOF\r\n");
}

TEST(Write, HelpAndUsage) {
  // Runs without root, since help and usage errors need no terminals.
  fenko::testing::expect_help("qzwrite",
                              "Send a message to another user\n\n"
                              "Usage: qzwrite <USER> [TTY]\n\n"
                              "Arguments:\n"
                              "  <USER>  User to write to\n"
                              "  [TTY]   Terminal name\n\n"
                              "Options:\n"
                              "  -h, --help  Print help\n");
  // The user is required and at most one more argument is taken, so none and three both fail, as
  // do an unknown option and an argument that is not UTF-8.
  fenko::testing::expect_usage_errors("qzwrite", {{}, {"a", "b", "c"}, {"-x"}, {"\xff"}});
}

}  // namespace
