// rtcwake end to end, only ever inside the tmpfs trees that run() insists on
// (/sys/devices/system/cpu, /sys/class with rtc/rtc1, /sys/power): the alarm
// and state attributes are links to files of the test's temporary directory,
// so the test reads what was written, and a link to a file that does not
// exist shows that nothing is ever created.
#include <gtest/gtest.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::Case;
using fenko::testing::RunOptions;
using fenko::testing::RunResult;
using fenko::testing::TempDir;

constexpr std::string_view kProgram = "qzrtcwake";
const std::string kModes =
    "Available modes:\n  standby\n  freeze\n  mem\n  disk\n  off\n  no\n  on\n  show\n";

// Fixture for one simulated clock: the constructor fills a temporary directory and points the
// trees in `options` at it, so a run that takes `options` writes to files that alarm() and state()
// read back. Runs sharing one Clock share those files, and a value written by one is still there
// for the next.
struct Clock {
  // The links in `options` hold paths inside `dir`, so the two must stay together; deleting the
  // copy constructor also leaves no implicit move.
  Clock(const Clock&) = delete;
  TempDir dir;
  RunOptions options;
  // rtc1 with its time, date and alarm; the alarm and the state are links to
  // files of `dir` (to nothing, when `alarm` or `state` is false).
  explicit Clock(bool alarm = true, bool state = true, const std::string& armed = "") {
    // An empty file still exists and can be written. Without it the link dangles, and opening it
    // fails with os error 2 unless the program asks to create the file.
    if (alarm) dir.write("wakealarm", armed);
    if (state) dir.write("state", "");
    // rtc1 is complete. rtc2 has only a blank alarm and rtc3 only a date, so neither can give a
    // full RTC time.
    options.trees["/sys/class"] = {{"rtc/rtc1/time", "01:02:03\n"},
                                   {"rtc/rtc1/date", "2026-12-18\n"},
                                   {"rtc/rtc1/wakealarm", "->" + dir.file("wakealarm")},
                                   {"rtc/rtc2/wakealarm", "\n"},
                                   {"rtc/rtc3/date", "2026-12-18\n"}};
    options.trees["/sys/power"] = {{"state", "->" + dir.file("state")}};
    fenko::testing::with_hardware_trees(options);
  }
  std::string alarm() const { return fenko::testing::read_bytes(dir.file("wakealarm")); }
  std::string state() const { return fenko::testing::read_bytes(dir.file("state")); }
  bool exists(const char* name) const { return ::access(dir.file(name).c_str(), F_OK) == 0; }
};

std::int64_t now() {
  return static_cast<std::int64_t>(::time(nullptr));
}

TEST(Rtcwake, ListsChecksAndShows) {
  skip_unless_root();
  // Armed beforehand, so --show has an alarm to print and a changed alarm would be noticed at the
  // end.
  Clock clock(true, true, "1766019723\n");
  const std::string invalid = "rtcwake: invalid mode 'sleep'; use --list-modes to see valid modes\n";
  // The date file and the time file are joined on one line without their newlines: 2026-12-18 and
  // 01:02:03.
  const std::string shown = "rtcwake: RTC time: 2026-12-18 01:02:03\nrtcwake: alarm: 1766019723\n";
  // --list-modes wins even over an invalid mode, and an invalid mode wins over --show. A clock
  // time that cannot be read is reported on stderr with the device as it was typed, but the status
  // stays 0.
  const std::vector<Case> cases = {
      {"list", {"-l"}, kModes, "", 0},
      {"list before the mode and --show", {"--list-modes", "-m", "sleep", "--show"}, kModes, "", 0},
      {"invalid mode", {"-m", "sleep"}, "", invalid, 1},
      {"mode before --show", {"--show", "-m", "sleep"}, "", invalid, 1},
      {"modes are case-sensitive",
       {"-m", "MEM"},
       "",
       "rtcwake: invalid mode 'MEM'; use --list-modes to see valid modes\n",
       1},
      {"show", {"-d", "/dev/rtc1", "--show"}, shown, "", 0},
      {"mode show, a device node that need not exist",
       {"--device=/nowhere/rtc1", "-m", "show"},
       shown,
       "",
       0},
      {"--show with times sets nothing", {"-d", "/dev/rtc1", "--show", "-s", "60", "-t", "1"}, shown, "", 0},
      {"an empty alarm",
       {"-d", "rtc2", "--show"},
       "rtcwake: no alarm set\n",
       "rtcwake: cannot read RTC time from rtc2\n",
       0},
      {"no time file",
       {"-d", "/dev/rtc3", "--show"},
       "rtcwake: no alarm set\n",
       "rtcwake: cannot read RTC time from /dev/rtc3\n",
       0},
      {"no clock directory",
       {"--show"},
       "rtcwake: no alarm set\n",
       "rtcwake: cannot read RTC time from /dev/rtc0\n",
       0},
      {"no last component",
       {"-d", "/dev/rtc1/..", "--show"},
       "rtcwake: no alarm set\n",
       "rtcwake: cannot read RTC time from /dev/rtc1/..\n",
       0},
  };
  fenko::testing::expect_cases(kProgram, cases, clock.options);
  EXPECT_EQ(clock.alarm(), "1766019723\n");
  EXPECT_EQ(clock.state(), "");
}

// The wake time in a line that ends with it.
std::int64_t time_at_end(const std::string& line) {
  // For a line ending in "time 77" and a newline this takes everything after the last blank, and
  // stoll stops at the newline. With no blank, npos + 1 is 0 and the whole line is parsed.
  const std::size_t blank = line.find_last_of(' ');
  return std::stoll(line.substr(blank + 1));
}

TEST(Rtcwake, RehearsalsWriteNothing) {
  skip_unless_root();
  Clock clock;
  // Times are accepted up to 2^64 - 1 but shown as signed 64-bit numbers: 2^64 - 1 becomes -1 and
  // 2^63 becomes -2^63.
  const std::vector<Case> cases = {
      {"no, without a time",
       {"-m", "no"},
       "rtcwake: mode=no, no wakeup time specified \u2014 nothing to do\n",
       "",
       0},
      {"no, at a time",
       {"-m", "no", "-t", "1234"},
       "rtcwake: would set wakeup at Unix time 1234 and return immediately (mode=no)\n",
       "",
       0},
      {"-t wins over -s",
       {"-m", "no", "-s", "60", "-t", "5"},
       "rtcwake: would set wakeup at Unix time 5 and return immediately (mode=no)\n",
       "",
       0},
      {"a time beyond 2^63 shows negative",
       {"-m", "no", "-t", "18446744073709551615"},
       "rtcwake: would set wakeup at Unix time -1 and return immediately (mode=no)\n",
       "",
       0},
      {"on, without a time",
       {"-m", "on", "-v"},
       "",
       "rtcwake: --seconds or --time required with mode=on\n",
       0},
      {"on, at a time",
       {"-m", "on", "-t", "9223372036854775808"},
       "rtcwake: would power on the system at Unix time -9223372036854775808\n",
       "",
       0},
      {"on, verbose",
       {"--mode=on", "--verbose", "--time=77"},
       "rtcwake: setting wakeup at 77\nrtcwake: would power on the system at Unix time 77\n",
       "",
       0},
  };
  fenko::testing::expect_cases(kProgram, cases, clock.options);

  for (const std::string mode : {"no", "on"}) {
    SCOPED_TRACE(mode);
    RunOptions o = clock.options;
    o.args = {"-m", mode, "-s", "60"};
    o.drop_privileges = true;  // no root needed
    // The program takes its own time somewhere between these two readings, so the wake time must
    // lie from before + 60 to after + 60.
    const std::int64_t before = now();
    const RunResult r = fenko::testing::run(kProgram, o);
    const std::int64_t after = now();
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    ASSERT_TRUE(r.out.ends_with("\n"));
    // The line for "no" goes on after the time, so it is cut at " and return"; the line for "on"
    // already ends with the time.
    const std::int64_t wake = time_at_end(mode == "no" ? r.out.substr(0, r.out.find(" and return")) : r.out);
    EXPECT_GE(wake, before + 60);
    EXPECT_LE(wake, after + 60);
  }
  EXPECT_EQ(clock.alarm(), "");
  EXPECT_EQ(clock.state(), "");
}

TEST(Rtcwake, Sleeps) {
  skip_unless_root();
  // 100000 seconds is more than 27 hours, so the time stays in the future for the whole test.
  const std::string future = std::to_string(now() + 100000);
  // `state` is the word expected in the power state file, which can differ from the mode given
  // with -m.
  struct Sleep {
    std::vector<std::string> args;
    std::string out;
    std::string state;
  };
  // No -m means standby, and off also writes standby while the message still says 'off'. The last
  // case gives both -s and -t, and the alarm check below expects the -t time.
  const std::vector<Sleep> sleeps = {
      {{"-d", "/dev/rtc1", "-m", "mem", "-t", future}, "", "mem"},
      {{"-d", "/dev/rtc1", "-m", "freeze", "-t", future}, "", "freeze"},
      {{"-d", "/dev/rtc1", "-m", "disk", "-t", future}, "", "disk"},
      {{"-d", "/dev/rtc1", "-t", future}, "", "standby"},
      {{"-d", "/dev/rtc1", "-m", "off", "-t", future, "-v"},
       "rtcwake: setting RTC wakeup alarm at " + future + "\nrtcwake: entering sleep mode 'off'\n",
       "standby"},
      {{"-d", "rtc1", "-m", "mem", "-s", "100000", "-t", future, "-v"},
       "rtcwake: setting RTC wakeup alarm at " + future + "\nrtcwake: entering sleep mode 'mem'\n",
       "mem"},
  };
  for (const auto& s : sleeps) {
    SCOPED_TRACE(testing::PrintToString(s.args));
    // A new Clock for each case: with a shared one, a value left by an earlier run could hide a
    // write that never happened.
    Clock clock;
    fenko::testing::expect_cases(kProgram, {{"sleep", s.args, s.out, "", 0}}, clock.options);
    // Compared byte for byte: the alarm is the bare number, with no newline after it.
    EXPECT_EQ(clock.alarm(), future);
    EXPECT_EQ(clock.state(), s.state);
  }

  // -s counts from now.
  Clock clock;
  RunOptions o = clock.options;
  o.args = {"-d", "/dev/rtc1", "-m", "mem", "-s", "3600"};
  const std::int64_t before = now();
  const RunResult r = fenko::testing::run(kProgram, o);
  const std::int64_t after = now();
  fenko::testing::expect_result(r, "", "", 0);
  const std::int64_t wake = std::stoll(clock.alarm());
  EXPECT_GE(wake, before + 3600);
  EXPECT_LE(wake, after + 3600);
}

TEST(Rtcwake, RefusalsWriteNothing) {
  skip_unless_root();
  const std::string future = std::to_string(now() + 100000);
  const std::string no_time = "rtcwake: --seconds or --time is required to set wakeup alarm\n";
  // -s 0 gives the current second as wake time, which is refused: the time must be strictly later.
  // That message holds the time of the run, so its err is left empty here, which tells the loop to
  // match only the start and the end.
  const std::vector<Case> cases = {
      {"no time", {"-d", "/dev/rtc1", "-m", "mem", "-v"}, "", no_time, 1},
      {"a time in the past",
       {"-d", "/dev/rtc1", "-m", "mem", "-t", "1", "-v"},
       "",
       "rtcwake: wakeup time 1 is not in the future\n",
       1},
      {"a time that wraps to negative",
       {"-d", "/dev/rtc1", "-m", "off", "-t", "18446744073709551615"},
       "",
       "rtcwake: wakeup time -1 is not in the future\n",
       1},
      {"now", {"-d", "/dev/rtc1", "-m", "standby", "-s", "0"}, "", "", 1},
  };
  // One Clock for all the runs, so a value that any of them leaves in either file shows in the
  // checks after the loop.
  Clock clock;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunOptions o = clock.options;
    o.args = c.args;
    const RunResult r = fenko::testing::run(kProgram, o);
    EXPECT_EQ(r.out, c.out);
    if (!c.err.empty())
      EXPECT_EQ(r.err, c.err);
    else
      EXPECT_TRUE(r.err.starts_with("rtcwake: wakeup time ") && r.err.ends_with(" is not in the future\n"))
          << r.err;
    EXPECT_EQ(r.status, c.status);
  }
  EXPECT_EQ(clock.alarm(), "");
  EXPECT_EQ(clock.state(), "");

  // Not root, judged by the real user ID: refused before the wake time is looked at.
  const std::string not_root = "rtcwake: must be root to use sleep mode 'mem'; use --mode no to dry-run\n";
  RunOptions dropped = clock.options;
  dropped.drop_privileges = true;
  fenko::testing::expect_cases(
      kProgram,
      {{"with a time", {"-d", "/dev/rtc1", "-m", "mem", "-t", future}, "", not_root, 1},
       {"without one", {"-d", "/dev/rtc1", "-m", "mem"}, "", not_root, 1}},
      dropped);
  EXPECT_EQ(clock.alarm(), "");
  EXPECT_EQ(clock.state(), "");
}

TEST(Rtcwake, FailedWrites) {
  skip_unless_root();
  const std::string future = std::to_string(now() + 100000);
  {
    // The first case meets a link without a target, the second a device with no directory at all.
    // Both fail alike, and the power state must then be left alone.
    Clock clock(false, true);
    fenko::testing::expect_cases(kProgram,
                                 {{"no alarm attribute",
                                   {"-d", "/dev/rtc1", "-m", "mem", "-t", future},
                                   "",
                                   "rtcwake: cannot set alarm: No such file or directory (os error 2)\n",
                                   1},
                                  {"no clock directory",
                                   {"-d", "/dev/rtc7", "-m", "mem", "-t", future},
                                   "",
                                   "rtcwake: cannot set alarm: No such file or directory (os error 2)\n",
                                   1}},
                                 clock.options);
    // An open that could create files would have made the link's target here.
    EXPECT_FALSE(clock.exists("wakealarm"));
    EXPECT_EQ(clock.state(), "");
  }
  // Now the alarm can be written but the state cannot. The message names standby, the word written
  // for off, and not the mode itself.
  Clock clock(true, false);
  fenko::testing::expect_cases(
      kProgram,
      {{"no state attribute",
        {"-d", "/dev/rtc1", "-m", "off", "-t", future},
        "",
        "rtcwake: cannot enter sleep state 'standby': No such file or directory (os error 2)\n",
        1}},
      clock.options);
  EXPECT_EQ(clock.alarm(), future);  // the alarm stays set
  EXPECT_FALSE(clock.exists("state"));
}

TEST(Rtcwake, ClosedOutputNeverStopsTheSleep) {
  skip_unless_root();
  const std::string future = std::to_string(now() + 100000);
  Clock clock;
  RunOptions o = clock.options;
  o.args = {"-d", "/dev/rtc1", "-m", "mem", "-t", future, "-v"};
  // With -v the program has messages for a stdout that nobody reads; the alarm and the state must
  // still be written and the status must stay 0.
  o.stdout_reader_gone = true;
  const RunResult r = fenko::testing::run(kProgram, o);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(clock.alarm(), future);
  EXPECT_EQ(clock.state(), "mem");
}

TEST(Rtcwake, UsageErrors) {
  skip_unless_root();
  Clock clock;
  // 18446744073709551616 is 2^64, one more than the largest time the rehearsals accept, so it is
  // refused and not wrapped to 0.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"-s", "-1"}, {"-t", "x"}, {"-t", "18446744073709551616"}, {"extra"}, {"-m"}}) {
    RunOptions o = clock.options;
    o.args = args;
    fenko::testing::expect_usage_error(fenko::testing::run(kProgram, o));
  }
  EXPECT_EQ(clock.alarm(), "");
}

}  // namespace
