// The account-file writers' tests (chfn, chsh, vipw): an /etc copy with a few
// accounts, runs bound over /etc, and a check that the machine's own
// /etc/passwd is the same after the whole suite as before it.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "login_fixture.hpp"

namespace account_files {

inline const char* kPasswd =
    "root:x:0:0:root:/root:/bin/sh\n"
    "ann:x:1000:1000:Ann Lee,12,555,777,extra:/home/ann:/bin/sh\n"
    "bob:x:1001:1001::/home/bob:/bin/bash\n";

inline const char* kShells = "# login shells\n/bin/sh\n/bin/bash  \r\n/usr/bin/zsh";

// The machine's /etc/passwd, byte for byte and by inode, before and after.
class RealPasswdUnchanged : public ::testing::Environment {
 public:
  void SetUp() override { before_ = take(); }
  void TearDown() override {
    const Snapshot after = take();
    EXPECT_EQ(after.content, before_.content) << "the machine's /etc/passwd changed";
    EXPECT_EQ(after.inode, before_.inode) << "the machine's /etc/passwd was replaced";
  }

 private:
  struct Snapshot {
    std::string content;
    ino_t inode = 0;
  };
  static Snapshot take() {
    struct stat st{};
    ::stat("/etc/passwd", &st);
    return {fenko::testing::read_bytes("/etc/passwd"), st.st_ino};
  }
  Snapshot before_;
};
inline ::testing::Environment* const kRealPasswdGuard =
    ::testing::AddGlobalTestEnvironment(new RealPasswdUnchanged);

// One test's /etc and the runs over it.
struct Accounts {
  explicit Accounts(std::string passwd = kPasswd, std::string shells = kShells)
      : etc({.passwd = std::move(passwd),
             .shadow = "",
             .group = "root:x:0:\n",
             .gshadow = "",
             .shells = shells}) {}

  // A run as root over the copy, with USER set to `user` when given.
  fenko::testing::RunOptions options(std::vector<std::string> args, std::string input = "",
                                     std::optional<std::string> user = std::nullopt) const {
    fenko::testing::RunOptions o;
    etc.bind(o);
    o.args = std::move(args);
    o.stdin_data = std::move(input);
    o.env = login_fixture::base_env();
    if (user) o.env->push_back("USER=" + *user);
    o.ids = fenko::testing::all_ids(0);
    return o;
  }

  std::string passwd() const { return etc.read("passwd"); }
  ino_t passwd_inode() const {
    struct stat st{};
    ::stat(etc.file("passwd").c_str(), &st);
    return st.st_ino;
  }
  // The temporary files a rewrite left in the copy.
  std::vector<std::string> leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(etc.path())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("passwd.") && name.ends_with(".tmp")) names.push_back(name);
    }
    return names;
  }
  // A directory where the shadow-file lock would be: taking it fails at once.
  void block_lock() const { ASSERT_EQ(::mkdir(etc.file(".pwd.lock").c_str(), 0755), 0); }

  fenko::testing::EtcCopy etc;
};

// The shadow-file lock held by the test itself, as another writer would hold
// it, until the object goes.
class HeldLock {
 public:
  explicit HeldLock(const Accounts& accounts) {
    fd_ = ::open(accounts.etc.file(".pwd.lock").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    EXPECT_GE(fd_, 0);
    struct flock lock{};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    EXPECT_EQ(::fcntl(fd_, F_SETLK, &lock), 0);
  }
  ~HeldLock() { ::close(fd_); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace account_files
