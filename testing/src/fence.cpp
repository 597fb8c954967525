// The syscall fence: a seccomp filter that sends the named calls to the
// parent as user notifications, and the parent's answers, which copy the
// arguments a rule asks for into the record.
#include "fence.hpp"

#include <linux/audit.h>
#include <linux/seccomp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace fenko::testing::detail {
namespace {

struct SyscallName {
  const char* name;
  long number;
};

constexpr SyscallName kSyscalls[] = {
#include "fenko_syscalls.inc"
};

std::optional<long> syscall_number(std::string_view name) {
  for (const auto& s : kSyscalls)
    if (name == s.name) return s.number;
  return std::nullopt;
}

std::string_view syscall_name(long number) {
  for (const auto& s : kSyscalls)
    if (s.number == number) return s.name;
  return "?";
}

// Zero marks an architecture the filter cannot check, and build_filter throws on it.
constexpr std::uint32_t kAuditArch =
#if defined(__x86_64__)
    AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    AUDIT_ARCH_AARCH64;
#else
    0;
#endif

// Repeats the read, moving on by what each call copied. A failed or empty call ends it and the
// result shrinks to the bytes read so far, so an unreadable address gives an empty vector.
std::vector<std::uint8_t> read_child_memory(pid_t pid, std::uint64_t addr, std::size_t len) {
  std::vector<std::uint8_t> out(len);
  std::size_t done = 0;
  while (done < len) {
    iovec local{out.data() + done, len - done};
    iovec remote{reinterpret_cast<void*>(addr + done), len - done};
    ssize_t n = ::process_vm_readv(pid, &local, 1, &remote, 1, 0);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  out.resize(done);
  return out;
}

// Writes the bytes into the caller's memory; false unless all went in.
bool write_child_memory(pid_t pid, std::uint64_t addr, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    iovec local{const_cast<char*>(bytes.data()) + done, bytes.size() - done};
    iovec remote{reinterpret_cast<void*>(addr + done), bytes.size() - done};
    ssize_t n = ::process_vm_writev(pid, &local, 1, &remote, 1, 0);
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::string read_child_string(pid_t pid, std::uint64_t addr) {
  constexpr std::size_t kMax = 4096;
  std::string out;
  if (addr == 0) return out;
  // Page by page, so a string near the end of a mapping is still read.
  while (out.size() < kMax) {
    std::uint64_t at = addr + out.size();
    // Each read ends at a page boundary: an address ending in 0xff0 gives 4096 - 4080 = 16 bytes,
    // and later rounds read whole pages. An unmapped next page then cannot spoil the bytes before
    // it.
    std::size_t chunk = 4096 - static_cast<std::size_t>(at % 4096);
    std::vector<std::uint8_t> bytes = read_child_memory(pid, at, chunk);
    if (bytes.empty()) break;
    for (std::uint8_t b : bytes) {
      if (b == 0) return out;
      out.push_back(static_cast<char>(b));
    }
  }
  return out;
}

}  // namespace

// The program checks the architecture, then runs one block per rule in order; the first block that
// matches returns, and a call that matches none is allowed.
std::vector<sock_filter> build_filter(const std::vector<FenceRule>& rules) {
  if (kAuditArch == 0)
    throw std::runtime_error("fenko-testing: the syscall fence is not available on this architecture");
  std::vector<sock_filter> f;
  f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)));
  // A match skips one instruction, the ALLOW below, and goes on to the rules, whose call numbers
  // hold for this architecture only.
  f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kAuditArch, 1, 0));
  f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  for (const FenceRule& rule : rules) {
    std::optional<long> nr = syscall_number(rule.syscall);
    if (!nr) throw std::runtime_error("fenko-testing: unknown system call in a fence rule: " + rule.syscall);
    // Loaded again for each rule, since an ioctl block can leave args[1] in the accumulator
    // instead of the number.
    f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)));
    // Jump offsets count instructions to skip: a wrong number skips three (load, compare, return)
    // and a wrong request skips one, so both land on whatever follows the block. Adding an
    // instruction to a block means changing these counts.
    if (rule.ioctl_request) {
      // The kernel reads an ioctl request as 32 bits: the low word decides.
      f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(*nr), 0, 3));
      f.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[1])));
      f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(*rule.ioctl_request), 0, 1));
    } else {
      f.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(*nr), 0, 1));
    }
    f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_USER_NOTIF));
  }
  f.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  return f;
}

void serve_notification(int listener, const std::vector<FenceRule>& rules, std::vector<FencedCall>& calls) {
  seccomp_notif req;
  std::memset(&req, 0, sizeof req);
  if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_RECV, &req) != 0) return;  // the caller died, or EINTR
  const FenceRule* match = nullptr;
  // Same order and same tests as build_filter, so the rule found is the one that stopped the call,
  // even when several name it.
  for (const FenceRule& rule : rules) {
    std::optional<long> nr = syscall_number(rule.syscall);
    if (!nr || *nr != req.data.nr) continue;
    if (rule.ioctl_request &&
        static_cast<std::uint32_t>(req.data.args[1]) != static_cast<std::uint32_t>(*rule.ioctl_request))
      continue;
    match = &rule;
    break;
  }
  FencedCall call;
  call.syscall = match != nullptr ? match->syscall : std::string(syscall_name(req.data.nr));
  for (int i = 0; i < 6; ++i) call.args[i] = req.data.args[i];
  auto pid = static_cast<pid_t>(req.pid);
  // An index outside 0 to 5 means no string is wanted; for openat, whose path is the second
  // argument, it would be 1.
  if (match != nullptr && match->string_arg >= 0 && match->string_arg < 6)
    call.text = read_child_string(pid, req.data.args[match->string_arg]);
  if (match != nullptr && match->buffer_arg >= 0 && match->buffer_arg < 6 && match->buffer_len > 0)
    call.buffer = read_child_memory(pid, req.data.args[match->buffer_arg], match->buffer_len);
  // Only what was read while the call was still waiting is the caller's.
  if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_ID_VALID, &req.id) != 0) return;
  seccomp_notif_resp resp;
  std::memset(&resp, 0, sizeof resp);
  resp.id = req.id;
  // The kernel takes a negated errno: error 1 (EPERM) answers -1. With error 0 the caller sees a
  // successful return of 0, though the call itself was not run, as resp carries no continue flag.
  resp.error = match != nullptr ? -match->error : -ENOSYS;
  resp.val = 0;
  // The reply's bytes go into the caller's buffer and its size becomes the return value, so a
  // 12-byte reply returns 12. A write that stops partway counts as failure and gives EFAULT.
  if (match != nullptr && match->error == 0 && match->reply) {
    const bool has_buffer = match->buffer_arg >= 0 && match->buffer_arg < 6;
    if (has_buffer && write_child_memory(pid, req.data.args[match->buffer_arg], *match->reply))
      resp.val = static_cast<std::int64_t>(match->reply->size());
    else
      resp.error = -EFAULT;
  }
  // Recorded only once the answer was accepted, so a caller that died while waiting leaves no
  // entry in calls.
  if (::ioctl(listener, SECCOMP_IOCTL_NOTIF_SEND, &resp) != 0) return;
  calls.push_back(std::move(call));
}

// Does not wait: nothing sent yet, a closed peer and a message without a descriptor all give an
// empty result.
UniqueFd receive_listener(int sock) {
  char byte;
  iovec iov{&byte, 1};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  ssize_t n = ::recvmsg(sock, &msg, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
  if (n <= 0) return UniqueFd();
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(c), sizeof fd);
      return UniqueFd(fd);
    }
  }
  return UniqueFd();
}

}  // namespace fenko::testing::detail
