// The syscall fence: stopped calls return the chosen value without reaching
// the kernel and are recorded with their arguments; other calls still reach it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/klog.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "probe_path.hpp"

namespace ft = fenko::testing;

namespace {

constexpr const char* kNoSuchPath = "/nonexistent/fenko-fence-target";

ft::RunResult probe(std::vector<std::string> args, std::vector<ft::FenceRule> fence, bool drop = false) {
  ft::RunOptions o;
  o.args = std::move(args);
  o.fence = std::move(fence);
  o.drop_privileges = drop;
  return ft::run_path(probe_path(), o);
}

std::string errno_line(int err) {
  return std::string("-1 ") + strerrorname_np(err) + "\n";
}

TEST(Fence, StoppedCallReturnsTheChosenValueAndIsRecorded) {
  struct Case {
    const char* name;
    int error;
    bool drop;
    std::string out;
  };
  // The path does not exist, so the kernel would answer ENOENT (or EPERM
  // without privileges): 0 proves the call never reached it.
  std::vector<Case> cases = {
      {"error", EPERM, false, errno_line(EPERM)},
      {"success", 0, false, "0\n"},
      {"success without privileges", 0, true, "0\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.drop && !ft::have_root()) continue;
    auto r =
        probe({"swapon", kNoSuchPath}, {{.syscall = "swapon", .error = c.error, .string_arg = 0}}, c.drop);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(r.fenced.size(), 1u);
    EXPECT_EQ(r.fenced[0].syscall, "swapon");
    EXPECT_EQ(r.fenced[0].text, kNoSuchPath);
    EXPECT_EQ(r.fenced[0].args[1], 0x8003u);
    EXPECT_TRUE(r.fenced[0].buffer.empty());
  }
}

TEST(Fence, UnfencedCallReachesTheKernel) {
  // swapon of a path that does not exist: harmless, and the kernel's answer.
  auto r = probe({"swapon", kNoSuchPath}, {{.syscall = "swapoff", .error = EPERM}});
  EXPECT_EQ(r.out, errno_line(::geteuid() == 0 ? ENOENT : EPERM));
  EXPECT_TRUE(r.fenced.empty());

  // The size of the kernel log buffer, read for real and through the fence.
  int real_size = ::klogctl(10, nullptr, 0);
  r = probe({"syslog-size"}, {});
  EXPECT_EQ(r.out, real_size < 0 ? errno_line(errno) : std::to_string(real_size) + "\n");
  r = probe({"syslog-size"}, {{.syscall = "syslog", .error = 0}});
  EXPECT_EQ(r.out, "0\n");
  ASSERT_EQ(r.fenced.size(), 1u);
  EXPECT_EQ(r.fenced[0].args[0], 10u);
}

TEST(Fence, OneIoctlRequestOnly) {
  int fd = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  int pending = 0;
  int real = ::ioctl(fd, FIONREAD, &pending);
  std::string real_line = real < 0 ? errno_line(errno) : std::to_string(real) + "\n";
  ::close(fd);

  auto r = probe({"fitrim", "/dev/null"}, {{.syscall = "ioctl",
                                            .ioctl_request = FITRIM,
                                            .error = EOPNOTSUPP,
                                            .buffer_arg = 2,
                                            .buffer_len = sizeof(fstrim_range)}});
  EXPECT_EQ(r.out, errno_line(EOPNOTSUPP) + real_line);
  ASSERT_EQ(r.fenced.size(), 1u);
  EXPECT_EQ(r.fenced[0].syscall, "ioctl");
  EXPECT_EQ(r.fenced[0].args[1], static_cast<std::uint64_t>(FITRIM));
  fstrim_range range;
  ASSERT_EQ(r.fenced[0].buffer.size(), sizeof range);
  std::memcpy(&range, r.fenced[0].buffer.data(), sizeof range);
  EXPECT_EQ(range.start, 4096u);
  EXPECT_EQ(range.len, 1048576u);
  EXPECT_EQ(range.minlen, 512u);
}

TEST(Fence, UnknownSystemCallIsRejected) {
  EXPECT_THROW(probe({"swapon", kNoSuchPath}, {{.syscall = "no_such_call"}}), std::runtime_error);
}

}  // namespace
