// A fence rule's reply: bytes placed in the stopped call's buffer, and their
// count as the call's value.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "probe_path.hpp"

namespace ft = fenko::testing;

namespace {

// Fences one syslog call of the probe with different rules and checks the value and the bytes the
// probe got back. The probe prints the call's result first and then the buffer, so "<6>a\xff\n"
// appears after its length, 6. Without a buffer argument the reply turns into EFAULT, and a set
// error takes precedence over it.
TEST(FenceReply, BytesGoIntoTheCallersBuffer) {
  struct Case {
    std::string name;
    ft::FenceRule rule;
    std::string out;
  };
  const std::vector<Case> cases = {
      {"reply", {.syscall = "syslog", .error = 0, .buffer_arg = 1, .reply = "<6>a\xff\n"}, "6\n<6>a\xff\n"},
      {"empty reply", {.syscall = "syslog", .error = 0, .buffer_arg = 1, .reply = ""}, "0\n"},
      {"recorded before the reply",
       {.syscall = "syslog", .error = 0, .buffer_arg = 1, .buffer_len = 2, .reply = "xy"},
       "2\nxy"},
      {"no buffer argument", {.syscall = "syslog", .error = 0, .reply = "x"}, "-1 EFAULT\n"},
      {"an error wins", {.syscall = "syslog", .error = EPERM, .buffer_arg = 1, .reply = "x"}, "-1 EPERM\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ft::RunOptions o;
    o.args = {"syslog-read", "64"};
    o.fence = {c.rule};
    const ft::RunResult r = ft::run_path(probe_path(), o);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, 0);
    // The call is recorded whatever the rule answers, even when it returns an error.
    ASSERT_EQ(r.fenced.size(), 1u);
    EXPECT_EQ(r.fenced[0].args[0], 3u);
    // This is the length given to the probe on its command line, passed on unchanged.
    EXPECT_EQ(r.fenced[0].args[2], 64u);
    if (c.rule.buffer_len > 0) {
      // The two recorded bytes are still zero although the probe received "xy", so the record was
      // made before the reply was placed.
      EXPECT_EQ(r.fenced[0].buffer, std::vector<std::uint8_t>(2, 0));
    }
  }
}

}  // namespace
