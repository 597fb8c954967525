#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using Clock = std::chrono::steady_clock;
using fenko::testing::SleepingChild;
using std::chrono::milliseconds;

// A child that ends by itself after `ms` and is reaped at once (an unreaped
// child would still answer signal 0); its end time is recorded.
class EndingChild {
 public:
  explicit EndingChild(int ms) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setpgid(0, 0);
      ::usleep(ms * 1000);
      ::_exit(0);
    }
    ::setpgid(pid_, pid_);
    reaper_ = std::thread([this] {
      ::waitpid(pid_, nullptr, 0);
      ended_ = Clock::now();
    });
  }
  ~EndingChild() {
    if (reaper_.joinable()) reaper_.join();
  }
  std::string id() const { return std::to_string(pid_); }
  Clock::time_point ended() {
    if (reaper_.joinable()) reaper_.join();
    return ended_;
  }

 private:
  pid_t pid_ = -1;
  std::thread reaper_;
  Clock::time_point ended_;
};

struct Timed {
  fenko::testing::RunResult result;
  milliseconds took;
  Clock::time_point end;
};
Timed timed_run(std::vector<std::string> args) {
  // From a checkout others cannot reach, the first use copies the program:
  // that copy is not the program's time.
  (void)fenko::testing::bin_path("qzwaitpid");
  const auto start = Clock::now();
  auto r = fenko::testing::run("qzwaitpid", std::move(args));
  const auto end = Clock::now();
  return {std::move(r), std::chrono::duration_cast<milliseconds>(end - start), end};
}

// The bounds leave room for a loaded machine; each names the rule it checks.
TEST(Waitpid, EndsAtOnceOrOnTheFailure) {
  SleepingChild running;
  const struct {
    std::vector<std::string> args;
    std::string err;
    int status;
  } cases[] = {
      {{"2147483647"}, "", 0},
      {{"-v", "2147483647", "--", "-2147483647"}, "waitpid: all processes terminated\n", 0},
      {{"-t", "0", running.id()}, "waitpid: timeout\n", 1},
      {{"-t", "0", "-c", "9", "0"}, "waitpid: timeout\n", 1},  // its own process group is always there
      {{}, "waitpid: no PIDs specified\n", 1},
      {{"-v", "-c", "3"}, "waitpid: no PIDs specified\n", 1},
  };
  for (const auto& c : cases) {
    // A sleep of one interval would make every run slow; a loaded machine
    // makes one run slow now and then, so the fastest of three is judged.
    auto t = timed_run(c.args);
    for (int again = 0; again < 2 && t.took >= milliseconds(240); ++again) t = timed_run(c.args);
    EXPECT_EQ(t.result.out, "");
    EXPECT_EQ(t.result.err, c.err);
    EXPECT_EQ(t.result.status, c.status);
    EXPECT_LT(t.took, milliseconds(240)) << "no sleep before the result";
  }
  for (const auto& bad : {std::vector<std::string>{"-5"}, {"x"}, {"2147483648"}, {"-t", "-1", "1"}})
    fenko::testing::expect_usage_error(fenko::testing::run("qzwaitpid", bad));
}

TEST(Waitpid, TimeoutOfOneSecond) {
  SleepingChild running;
  const auto t = timed_run({"-t", "1", running.id()});
  EXPECT_EQ(t.result.err, "waitpid: timeout\n");
  EXPECT_EQ(t.result.status, 1);
  EXPECT_GE(t.took, milliseconds(1000));
  EXPECT_LT(t.took, milliseconds(1350 + 500));
}

TEST(Waitpid, EndsSoonAfterTheLastProcess) {
  EndingChild ending(1000);
  const auto t = timed_run({"-v", "2147483647", ending.id()});
  EXPECT_EQ(t.result.err, "waitpid: all processes terminated\n");
  EXPECT_EQ(t.result.status, 0);
  EXPECT_LT(t.end - ending.ended(), milliseconds(250 + 250)) << "within one interval";
}

// A deadline past the largest signed 64-bit second: no deadline at all.
TEST(Waitpid, LargestTimeoutWaitsWithoutDeadline) {
  EndingChild ending(1000);
  const auto t = timed_run({"-t", "18446744073709551615", "-v", ending.id()});
  EXPECT_EQ(t.result.err, "waitpid: all processes terminated\n");
  EXPECT_EQ(t.result.status, 0);
  EXPECT_GE(t.took, milliseconds(700));
  EXPECT_LT(t.end - ending.ended(), milliseconds(250 + 250));
}

}  // namespace
