/*
 * Checks the runtime by what a process leaves behind: the text on its two output streams and its
 * exit status. Code that ends the process or changes its descriptors runs in a forked child, and
 * the parent compares the results, so no case can disturb the next. Most tests are tables of cases
 * handed to in_child, which prepares descriptors 1 and 2, runs the case's body and collects an
 * Outcome. Two tests fork by hand, one for a step-by-step handshake and one to close a standard
 * descriptor first. Where a body calls startup, it does so before choosing a policy or writing.
 */
#include "fenko/runtime.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "fenko/process.hpp"
#include "fenko/testing.hpp"

namespace {

// Serves both as the expected result in the tables and as the measured one; the tests compare it
// field by field so that a failure shows which part differs.
struct Outcome {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or -1 when killed by a signal
};

// Reads until end of file, which arrives when the last copy of the writing end is closed. The
// caller must therefore close its own copy first, or the read blocks forever. A read error other
// than EINTR also ends the loop, and what arrived so far is returned.
std::string drain(int fd) {
  std::string data;
  char buf[4096];
  ssize_t n;
  // An interrupted read gives n = -1 with EINTR: the loop goes round again and the inner test
  // keeps -1 from being used as a length.
  while ((n = ::read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) data.append(buf, static_cast<std::size_t>(n));
  return data;
}

// Decides how writes to descriptor 1 behave: they reach the parent, fail with EPIPE, or fail with
// ENOSPC.
enum class Stdout { pipe, gone_reader, full_device };

// The "tester" prefix is the command name that in_child sets, so these texts hold just for bodies
// run through it.
const std::string kFull = "tester: write error: No space left on device (os error 28)\n";
const std::string kNoMemory = "tester: Cannot allocate memory (os error 12)\n";

// Runs `body` in a forked child whose standard output and error are
// captured; the child ends as `body` makes it end, or returns status 0.
Outcome in_child(Stdout where, const std::function<void()>& body) {
  // Close-on-exec keeps the pipe descriptors out of commands a body starts. The copies made by
  // dup2 lose that flag, so such a command still writes to the captured streams.
  int out[2], err[2];
  EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
  // Done before the fork, so that neither process holds a reading end. A copy left in the child
  // would let its writes succeed instead of failing with EPIPE.
  if (where == Stdout::gone_reader) ::close(out[0]);
  pid_t child = ::fork();
  if (child == 0) {
    if (where == Stdout::full_device) {
      // Each write to this device fails with ENOSPC. The pipe stays empty in this case, and the
      // parent reads "" as the output.
      int full = ::open("/dev/full", O_WRONLY);
      ::dup2(full, 1);
    } else {
      ::dup2(out[1], 1);
    }
    ::dup2(err[1], 2);
    fenko::set_command_name("tester");
    body();
    // Ends a body that returns, with a flush through the runtime. Without it the child would run
    // on into the parent's half of this function and then the remaining tests.
    fenko::exit(0);
  }
  ::close(out[1]);
  ::close(err[1]);
  Outcome o;
  if (where != Stdout::gone_reader) {
    // Standard output is read to its end before standard error, so a body must keep its error text
    // small enough for a pipe to hold; otherwise child and parent would wait for each other.
    o.out = drain(out[0]);
    ::close(out[0]);
  }
  o.err = drain(err[0]);
  ::close(err[0]);
  // The wait comes after the reading because a child blocked on a full pipe cannot end until
  // somebody empties it.
  int status = 0;
  ::waitpid(child, &status, 0);
  // An abort, for example, makes WIFEXITED false and is reported as -1, which no exit status can
  // equal.
  o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return o;
}

// Covers the default policy first, then keep_going. Under the default a failed write to standard
// output ends the program; under keep_going the error is stored for the body to ask about.
TEST(Runtime, OutputErrorsAndExit) {
  struct Case {
    std::string name;
    Stdout where;
    std::function<void()> body;
    // Listed in the order output, error text, status: {"kept", "", 3} means "kept" on standard
    // output, nothing on standard error and exit status 3.
    Outcome expected;
  };
  const std::vector<Case> cases = {
      {"lines and a partial line flushed at exit",
       Stdout::pipe,
       [] {
         fenko::startup();
         fenko::out("{} {}\n", "one", 1);
         // Has no newline, so it is still in the buffer when exit is called and arrives only if
         // the exit hook flushes.
         fenko::out_str("partial");
         std::exit(0);  // through the exit hook, as a return from main
       },
       {"one 1\npartial", "", 0}},
      {"explicit exit with a status flushes",
       Stdout::pipe,
       [] {
         fenko::startup();
         fenko::out_str("kept");
         fenko::exit(3);
       },
       {"kept", "", 3}},
      {"fail writes one line with the command name after the output",
       Stdout::pipe,
       [] {
         fenko::startup();
         fenko::out_str("before\n");
         fenko::fail("length must be greater than zero");
       },
       {"before\n", "tester: length must be greater than zero\n", 1}},
      {"fail formats the message",
       Stdout::pipe,
       [] { fenko::fail("invalid partition number {}: must be 1-128", 129u); },
       {"", "tester: invalid partition number 129: must be 1-128\n", 1}},
      {"fail flushes a partial line first",
       Stdout::pipe,
       [] {
         fenko::startup();
         fenko::out_str("partial");
         // An Error can be a format argument and gives its text; ENOENT is 2, hence "(os error 2)"
         // at the end of the line.
         fenko::fail("{}: {}", "/dev/x", fenko::Error::os(ENOENT));
       },
       {"partial", "tester: /dev/x: No such file or directory (os error 2)\n", 1}},
      {"fail_status with its own status",
       Stdout::pipe,
       [] { fenko::fail_status(4, "{}", "y"); },
       {"", "tester: y\n", 4}},
      {"a message holding braces is not a format",
       Stdout::pipe,
       [] { fenko::fail("{}", "{} {:x}"); },
       {"", "tester: {} {:x}\n", 1}},
      {"warn goes on",
       Stdout::pipe,
       [] {
         fenko::startup();
         // Unlike fail, this returns: the line after it is still written and the status stays 0.
         fenko::warn("{}: already active", "/swapfile");
         fenko::out_str("after\n");
         fenko::warn("no entries");
       },
       {"after\n", "tester: /swapfile: already active\ntester: no entries\n", 0}},
      {"or_fail gives the value",
       Stdout::pipe,
       [] {
         // With a value present the context is not used, so "never shown" must appear in neither
         // stream.
         const int v = fenko::or_fail(fenko::Result<int>(7), "never shown");
         fenko::or_fail(fenko::Result<void>(), "never shown either");
         fenko::out("{}\n", v);
       },
       {"7\n", "", 0}},
      {"or_fail ends with the context and the error",
       Stdout::pipe,
       [] {
         fenko::out_str("before\n");
         (void)fenko::or_fail(fenko::Result<int>(fenko::os_error(EACCES)), "cannot open {} for writing",
                              "/img");
         // Would show up in the captured output if or_fail returned in spite of the error.
         fenko::out_str("not reached\n");
       },
       {"before\n", "tester: cannot open /img for writing: Permission denied (os error 13)\n", 1}},
      {"or_fail on a plain error without a value",
       Stdout::pipe,
       [] {
         // A plain error carries no system error number, so the line ends after its text without
         // an "(os error N)" part.
         fenko::or_fail(fenko::Result<void>(fenko::plain_error("bad device name")), "{}: reset",
                        "/dev/zram0");
       },
       {"", "tester: /dev/zram0: reset: bad device name\n", 1}},
      {"or_fail without a context",
       Stdout::pipe,
       [] {
         // The first call hands back 3 for printing. The second holds an error and no context, so
         // the error text directly follows the command name.
         fenko::out("{}\n", fenko::or_fail(fenko::Result<int>(3)));
         fenko::or_fail(fenko::Result<void>(fenko::os_error(ENOSPC)));
       },
       {"3\n", "tester: No space left on device (os error 28)\n", 1}},
      {"in_context puts the context before the error, once per step",
       Stdout::pipe,
       [] {
         // The first FENKO_TRY yields 1, as a success passes through in_context unchanged. The
         // second returns the EIO error from the lambda with "/img: read" in front, so the
         // addition is not reached. The caller then puts "probe" before that, which gives "probe:
         // /img: read: ...".
         const auto step = [](int v) -> fenko::Result<int> {
           const int got = FENKO_TRY(fenko::in_context(fenko::Result<int>(v), "never shown"));
           return FENKO_TRY(fenko::in_context(fenko::Result<int>(fenko::os_error(EIO)), "{}: read", "/img")) +
                  got;
         };
         fenko::or_fail(fenko::in_context(step(1), "probe"));
       },
       {"", "tester: probe: /img: read: Input/output error (os error 5)\n", 1}},
      {"err is unbuffered",
       Stdout::pipe,
       [] {
         fenko::startup();
         fenko::err("{}: {}\n", "w", "warning");
         fenko::out_str("no newline");
         fenko::exit(0);
       },
       {"no newline", "w: warning\n", 0}},
      {"output larger than the buffer",
       Stdout::pipe,
       [] {
         fenko::startup();
         fenko::out_str("<");
         // The "<" is already buffered when this arrives and ">" follows it, so the expected 20003
         // bytes also prove that a large write does not overtake or lose its neighbours.
         fenko::out_str(std::string(20000, 'a'));
         fenko::out_str(">\n");
       },
       {"<" + std::string(20000, 'a') + ">\n", "", 0}},
      {"reader gone: quiet, status 0",
       Stdout::gone_reader,
       [] {
         fenko::startup();
         // The newline triggers the write, which fails with EPIPE. The program ends right there
         // with status 0, so neither the error text nor status 5 is seen.
         fenko::out_str("line\n");
         fenko::err_str("not reached\n");
         fenko::exit(5);
       },
       {"", "", 0}},
      {"reader gone at the final flush: quiet, status 0",
       Stdout::gone_reader,
       [] {
         fenko::startup();
         // Nothing is written before exit, so the EPIPE comes from the final flush; it ends with
         // status 0 in place of the requested 3.
         fenko::out_str("partial");
         std::exit(3);
       },
       {"", "", 0}},
      {"other write error: message, status 1",
       Stdout::full_device,
       [] {
         fenko::startup();
         // ENOSPC is treated as a real failure, unlike EPIPE: one message, status 1, and the next
         // statement does not run.
         fenko::out_str("line\n");
         fenko::err_str("not reached\n");
       },
       {"", "tester: write error: No space left on device (os error 28)\n", 1}},
      {"other write error at the final flush",
       Stdout::full_device,
       [] {
         fenko::startup();
         // The body returns and in_child's exit(0) does the flush; the failed write turns that 0
         // into 1.
         fenko::out_str("partial");
       },
       {"", "tester: write error: No space left on device (os error 28)\n", 1}},
      {"keep going: output dropped, first error kept",
       Stdout::full_device,
       [] {
         fenko::startup();
         fenko::set_stdout_policy(fenko::StdoutPolicy::keep_going);
         // Nothing has been written yet, so the stored code must be 0. If it is not, the extra
         // line makes the comparison of standard error fail.
         if (fenko::stdout_error().code != 0) fenko::err_str("error too early\n");
         fenko::out_str("line\n");
         fenko::out_str("partial");
         // The write of "line\n" has already failed, so the flush reports false, and the error
         // kept is still the ENOSPC of that write.
         bool flushed = fenko::flush_stdout();
         fenko::err("{} {}\n", flushed, fenko::stdout_error().text());
         fenko::exit(0);
       },
       {"", "false No space left on device (os error 28)\n", 0}},
      {"keep going with a reader gone",
       Stdout::gone_reader,
       [] {
         fenko::startup();
         fenko::set_stdout_policy(fenko::StdoutPolicy::keep_going);
         fenko::out_str("line\n");
         // Under this policy a vanished reader is stored like other errors instead of ending the
         // program quietly.
         fenko::err("{}\n", fenko::stdout_error().code == EPIPE);
       },
       {"", "true\n", 0}},
      {"keep going: an error taken is cleared, the next one kept",
       Stdout::full_device,
       [] {
         fenko::startup();
         fenko::set_stdout_policy(fenko::StdoutPolicy::keep_going);
         fenko::out_str("line\n");
         // Taking the error resets it: the first call gives ENOSPC, the second 0. The failed write
         // of "again\n" then stores a new one, so the line reads "true 0 true".
         const int first = fenko::take_stdout_error().code;
         const int cleared = fenko::take_stdout_error().code;
         fenko::out_str("again\n");
         fenko::err("{} {} {}\n", first == ENOSPC, cleared, fenko::take_stdout_error().code == ENOSPC);
       },
       {"", "true 0 true\n", 0}},
  };
  for (const auto& c : cases) {
    // Names the case in a failure message; the checks below do not stop the loop, so the remaining
    // cases still run.
    SCOPED_TRACE(c.name);
    Outcome o = in_child(c.where, c.body);
    EXPECT_EQ(o.out, c.expected.out);
    EXPECT_EQ(o.err, c.expected.err);
    EXPECT_EQ(o.status, c.expected.status);
  }
}

// Two extra pipes carry one byte each way as a handshake. The parent looks at the output while the
// child is blocked in read, so the result does not depend on timing or sleeps.
TEST(Runtime, StdoutIsLineBuffered) {
  // The child writes a partial line and waits while the parent looks at what
  // has arrived, then completes the line and waits again.
  int out[2], to_parent[2], to_child[2];
  ASSERT_EQ(::pipe2(out, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(to_parent, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(to_child, O_CLOEXEC), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    fenko::startup();
    char c = 'x';
    fenko::out_str("abc");
    // A broken handshake ends the child with 9, which the parent's check of the wait status turns
    // into a failure.
    if (::write(to_parent[1], &c, 1) != 1 || ::read(to_child[0], &c, 1) != 1) _exit(9);
    // The buffer holds "abc" at this point. The newline in the middle sends everything, including
    // the "ghi" after it, so the parent sees "abcdef\nghi" in one piece.
    fenko::out_str("def\nghi");
    if (::write(to_parent[1], &c, 1) != 1 || ::read(to_child[0], &c, 1) != 1) _exit(9);
    _exit(0);  // no exit hook: whatever is still buffered is lost
  }
  ::close(out[1]);
  ::fcntl(out[0], F_SETFL, O_NONBLOCK);
  // The reading end is non-blocking, so an empty pipe makes read return -1 and this gives "". A
  // blocking read would hang at the first check, where nothing has been sent.
  auto arrived = [&] {
    char buf[64];
    ssize_t n = ::read(out[0], buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
  };
  char c;
  ASSERT_EQ(::read(to_parent[0], &c, 1), 1);
  EXPECT_EQ(arrived(), "");
  ASSERT_EQ(::write(to_child[1], &c, 1), 1);
  ASSERT_EQ(::read(to_parent[0], &c, 1), 1);
  EXPECT_EQ(arrived(), "abcdef\nghi");  // the line and everything buffered with it
  ASSERT_EQ(::write(to_child[1], &c, 1), 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A raw wait status of 0 means a normal exit with status 0, so this rules out both a signal and
  // the 9 above.
  EXPECT_EQ(status, 0);
  for (int fd : {out[0], to_parent[0], to_parent[1], to_child[0], to_child[1]}) ::close(fd);
}

TEST(Runtime, StartupReopensClosedStandardDescriptors) {
  for (int closed : {0, 1, 2}) {
    SCOPED_TRACE(closed);
    // Created before the child closes a descriptor; a pipe made afterwards could take the freed
    // number and hide what startup does with it.
    int report[2];
    ASSERT_EQ(::pipe2(report, O_CLOEXEC), 0);
    pid_t child = ::fork();
    if (child == 0) {
      ::close(closed);
      fenko::startup();
      // Each of 0-2: open, inheritable, and for the closed one /dev/null for reading and writing.
      std::string result;
      for (int fd = 0; fd <= 2; ++fd) {
        int flags = ::fcntl(fd, F_GETFD);
        // If the descriptor is not open, fcntl gives -1 and the mask leaves 3, which is not
        // O_RDWR, so it is reported as "not-rw".
        int mode = ::fcntl(fd, F_GETFL) & O_ACCMODE;
        // readlink adds no terminating zero. The cleared array and the size reduced by one
        // guarantee that one remains.
        char link[64] = {};
        ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
        // Builds one text for the whole state. With 1 closed, the expected report is "0 open;1
        // open /dev/null rw;2 open;sigpipe ignored".
        result += std::to_string(fd) + (flags == -1            ? " closed"
                                        : (flags & FD_CLOEXEC) ? " cloexec"
                                                               : " open");
        if (fd == closed) result += std::string(" ") + link + (mode == O_RDWR ? " rw" : " not-rw");
        result += ";";
      }
      // Passing no new action makes sigaction a pure query of the current handler.
      struct sigaction sa = {};
      ::sigaction(SIGPIPE, nullptr, &sa);
      result += sa.sa_handler == SIG_IGN ? "sigpipe ignored" : "sigpipe not ignored";
      (void)!::write(report[1], result.data(), result.size());
      // Leaves without running exit handlers or flushing buffers the child inherited from the test
      // process.
      _exit(0);
    }
    ::close(report[1]);
    std::string result = drain(report[0]);
    ::close(report[0]);
    ::waitpid(child, nullptr, 0);
    std::string expected;
    for (int fd = 0; fd <= 2; ++fd)
      expected += std::to_string(fd) + " open" + (fd == closed ? " /dev/null rw" : "") + ";";
    EXPECT_EQ(result, expected + "sigpipe ignored");
  }
}

// Includes 0 and numbers the system does not know. For those the number appears twice, once in the
// system's own text and once in the suffix: "Unknown error 9999 (os error 9999)".
TEST(Runtime, OsErrorText) {
  struct Case {
    int code;
    std::string text;
  };
  const std::vector<Case> cases = {
      {ENOENT, "No such file or directory (os error 2)"},
      {EACCES, "Permission denied (os error 13)"},
      {EPIPE, "Broken pipe (os error 32)"},
      {ENOSPC, "No space left on device (os error 28)"},
      {EINVAL, "Invalid argument (os error 22)"},
      {0, "Success (os error 0)"},
      {9999, "Unknown error 9999 (os error 9999)"},
      {-1, "Unknown error -1 (os error -1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(fenko::os_error_text(c.code), c.text);
  }
  EXPECT_EQ(fenko::Error::os(ENOENT).text(), "No such file or directory (os error 2)");
  EXPECT_EQ(fenko::Error::plain("bad device name").text(), "bad device name");
}

// A program that changes something goes on after its standard output is
// gone: the rest of the output is dropped, the work is done, and the status is
// the one the work gives.
TEST(Runtime, DropAfterEpipe) {
  struct Case {
    std::string name;
    Stdout where;
    std::function<void()> body;
    Outcome expected;
  };
  const std::vector<Case> cases = {
      {"reader gone: later writes dropped, work goes on, own status",
       Stdout::gone_reader,
       [] {
         fenko::startup();
         fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
         // This write meets EPIPE and starts the dropping. The 20000 bytes and the partial line
         // after it must not end the program or change status 4.
         fenko::out_str("first line\n");
         fenko::out_str(std::string(20000, 'a'));
         fenko::out_str("partial");
         fenko::err_str("work done\n");
         fenko::exit(4);
       },
       {"", "work done\n", 4}},
      {"reader gone: a failure of the work keeps its message and status",
       Stdout::gone_reader,
       [] {
         fenko::startup();
         fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
         fenko::out_str("line\n");
         fenko::fail("{}: {}", "/dev/x", "failed");
       },
       {"", "tester: /dev/x: failed\n", 1}},
      {"other write error: reported once, work goes on, status 1",
       Stdout::full_device,
       [] {
         fenko::startup();
         fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
         // Fails with ENOSPC and is reported at once, so the message stands before "work done".
         // The later writes add no second report, and the final status 0 becomes 1.
         fenko::out_str("line\n");
         fenko::out_str(std::string(20000, 'a'));
         fenko::out_str("partial");
         fenko::err_str("work done\n");
       },
       {"", kFull + "work done\n", 1}},
      {"other write error: the work's own status when not 0",
       Stdout::full_device,
       [] {
         fenko::startup();
         fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
         fenko::out_str("line\n");
         // A status other than 0 is kept: the lost output alone would give 1, but 4 is what comes
         // out.
         fenko::exit(4);
       },
       {"", kFull, 4}},
      {"other write error at the final flush, returning from main",
       Stdout::full_device,
       [] {
         fenko::startup();
         fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
         // Stays buffered until exit, so here the report follows "work done" instead of preceding
         // it.
         fenko::out_str("partial");
         fenko::err_str("work done\n");
         std::exit(0);
       },
       {"", "work done\n" + kFull, 1}},
      {"other write error, then a failure of the work",
       Stdout::full_device,
       [] {
         fenko::startup();
         fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
         fenko::out_str("line\n");
         fenko::fail("{}: {}", "/dev/x", "failed");
       },
       {"", kFull + "tester: /dev/x: failed\n", 1}},
      {"other write error: a waited-for command's status 0 stands",
       Stdout::full_device,
       [] {
         fenko::startup();
         fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
         fenko::out_str("before the command\n");
         // The command writes to standard error because its standard output is the full device
         // too.
         const std::vector<std::string> words = {"/bin/sh", "-c", "echo ran >&2"};
         const auto status = fenko::run_and_wait(words);
         // Unlike a normal exit with 0, the command's 0 is passed on although output was lost. The
         // 9 stands for a command that did not run or did not exit normally, and would fail the
         // check.
         fenko::exit_with_command_status(status && status->exited() ? status->exit_code() : 9);
       },
       {"", kFull + "ran\n", 0}},
      {"other write error: a command still starts, its status stands",
       Stdout::full_device,
       [] {
         fenko::startup();
         fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
         // Still held when exec_command is called. A successful exec replaces the process together
         // with its buffer, so the write error has to be reported before "started", as expected
         // here.
         fenko::out_str("before the command");
         const std::vector<std::string> words = {"/bin/sh", "-c", "echo started >&2"};
         // Control comes back only if the command could not be started; fail would then give
         // status 1 and an extra line.
         fenko::Error e = fenko::exec_command(words);
         fenko::fail("{}", e);
       },
       {"", kFull + "started\n", 0}},
      {"the reader gone: a waited-for command's status stands",
       Stdout::gone_reader,
       [] {
         fenko::startup();
         fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
         fenko::out_str("line\n");
         fenko::exit_with_command_status(0);
       },
       {"", "", 0}},
      {"a command still starts after the reader went",
       Stdout::gone_reader,
       [] {
         fenko::startup();
         fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
         fenko::out_str("before the command");
         // Exits with 6 so that the status can be told apart from the runtime's own 0 and 1.
         const std::vector<std::string> words = {"/bin/sh", "-c", "echo started >&2; exit 6"};
         fenko::Error e = fenko::exec_command(words);
         fenko::fail("{}", e);
       },
       {"", "started\n", 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o = in_child(c.where, c.body);
    EXPECT_EQ(o.out, c.expected.out);
    EXPECT_EQ(o.err, c.expected.err);
    EXPECT_EQ(o.status, c.expected.status);
  }
}

// Runs `thrower` where nothing catches what it throws: std::terminate ends the
// child there, as after an exception that leaves main, and the test
// framework's own handlers never see it.
void uncaught(void (*thrower)()) noexcept {
  thrower();
}

// An allocation that fails ends the program with one line and status 1,
// under every policy and whatever output is still held or was lost before;
// no exit handler runs.
TEST(Runtime, MemoryExhaustion) {
  struct Case {
    std::string name;
    Stdout where;
    bool allocates;  // a real failed allocation, not a thrown exception
    std::function<void()> body;
    Outcome expected;
  };
  // The handler registered first would add "exit handler ran" to standard error, so an exact match
  // on that stream proves that exit handlers are skipped.
  const auto fail_to_allocate = [] {
    std::atexit([] { fenko::err_str("exit handler ran\n"); });
    // Asks for 2^50 bytes, far more than a machine can be expected to provide. The volatile keeps
    // the compiler from knowing the size and dropping the allocation.
    volatile std::size_t huge = std::size_t{1} << 50;
    void* p = ::operator new(huge);
    // Reached only if the allocation succeeds; the additional line then fails the comparison.
    fenko::err("allocated {}\n", p != nullptr);
  };
  const std::vector<Case> cases = {
      {"default policy: held output dropped",
       Stdout::pipe,
       true,
       [&] {
         fenko::startup();
         fenko::out_str("written\n");
         // Held without a newline and expected to be lost, while "written\n" has already gone out.
         fenko::out_str("held");
         fail_to_allocate();
       },
       {"written\n", kNoMemory, 1}},
      {"keep going, after a failed write",
       Stdout::full_device,
       true,
       [&] {
         fenko::startup();
         fenko::set_stdout_policy(fenko::StdoutPolicy::keep_going);
         // The newline makes this write fail, but keep_going stays silent about it, so the memory
         // message stands alone.
         fenko::out_str("line\nheld");
         fail_to_allocate();
       },
       {"", kNoMemory, 1}},
      {"drop after EPIPE, the reader gone",
       Stdout::gone_reader,
       true,
       [&] {
         fenko::startup();
         fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
         fenko::out_str("line\n");
         fail_to_allocate();
       },
       {"", kNoMemory, 1}},
      {"drop after EPIPE, after another write error",
       Stdout::full_device,
       true,
       [&] {
         fenko::startup();
         fenko::set_stdout_policy(fenko::StdoutPolicy::drop_after_epipe);
         // The write error is reported when it happens, which puts its line before the memory
         // message.
         fenko::out_str("line\n");
         fail_to_allocate();
       },
       {"", kFull + kNoMemory, 1}},
      {"std::bad_alloc that reaches the top",
       Stdout::pipe,
       false,
       [] {
         fenko::startup();
         fenko::out_str("held");
         // Thrown directly, without a failing allocation, so this case also runs in sanitized
         // builds.
         uncaught([] { throw std::bad_alloc(); });
       },
       {"", kNoMemory, 1}},
      {"std::length_error of a container that reaches the top",
       Stdout::pipe,
       false,
       [] {
         fenko::startup();
         uncaught([] {
           std::vector<int> v;
           // One more than max_size makes reserve throw std::length_error before it asks for
           // memory; it is expected to end like a failed allocation.
           v.reserve(v.max_size() + 1);
         });
       },
       {"", kNoMemory, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // AddressSanitizer reports a failed allocation itself and aborts.
    if (c.allocates && fenko::testing::sanitized_build()) continue;
    Outcome o = in_child(c.where, c.body);
    EXPECT_EQ(o.out, c.expected.out);
    EXPECT_EQ(o.err, c.expected.err);
    EXPECT_EQ(o.status, c.expected.status);
  }
}

// Any other exception that nothing caught still ends the program by the
// default terminate handler.
TEST(Runtime, OtherUncaughtExceptionAborts) {
  Outcome o = in_child(Stdout::pipe, [] {
    fenko::startup();
    uncaught([] { throw std::runtime_error("not about memory"); });
  });
  // The default handler aborts, so the child dies by a signal and in_child reports -1.
  EXPECT_EQ(o.status, -1);
  // Searches for the message instead of comparing the whole text, because the words around it
  // belong to the C++ library.
  EXPECT_NE(o.err.find("not about memory"), std::string::npos) << o.err;
}

}  // namespace
