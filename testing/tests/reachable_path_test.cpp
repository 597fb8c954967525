// A program in a directory other users cannot search (a checkout in a home of
// mode 0700) is run from a copy every user reaches, whoever the run makes the
// program run as.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "fenko/testing/accounts.hpp"

namespace ft = fenko::testing;

namespace {

// The identity probe copied into a directory of mode 0700.
class ClosedDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::chmod(dir_.path().c_str(), 0700), 0);
    std::filesystem::copy_file(ft::identity_probe_path(), closed_);
    ASSERT_EQ(::chmod(closed_.c_str(), 0755), 0);
  }

  ft::TempDir dir_;
  const std::string closed_ = dir_.file("fenko_identity_probe");
};

mode_t mode_of(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

TEST_F(ClosedDirectory, TheCopyKeepsTheNameAndEveryUserCanRunIt) {
  const std::filesystem::path copy = ft::reachable_path(closed_);
  EXPECT_NE(copy, closed_);
  EXPECT_EQ(copy.filename(), "fenko_identity_probe");
  EXPECT_EQ(copy.parent_path().parent_path(), "/tmp");
  EXPECT_EQ(mode_of(copy), S_IFREG | 0755);
  EXPECT_EQ(mode_of(copy.parent_path()), S_IFDIR | 0755);
  EXPECT_EQ(ft::read_bytes(copy), ft::read_bytes(closed_));
  // Made once: the same copy again.
  EXPECT_EQ(ft::reachable_path(closed_), copy);

  // A program every user reaches already runs from where it lies.
  const ft::TempDir open;
  const std::string there = open.file("fenko_identity_probe");
  std::filesystem::copy_file(closed_, there);
  EXPECT_EQ(ft::reachable_path(there), there);
}

TEST_F(ClosedDirectory, RunsWithTheIdsOfAnotherCaller) {
  skip_unless_root();
  ft::RunOptions o;
  o.ids = ft::caller_ids(4242, 4242, 4343, 4343, {4444});
  o.argv0 = "probe";
  const ft::RunResult r = ft::run_path(ft::reachable_path(closed_), o);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  const ft::ProbeReport report = ft::parse_probe_report(r.out);
  EXPECT_EQ(report.argv, std::vector<std::string>{"probe"});
  EXPECT_EQ(report.uid, (std::vector<unsigned>{4242, 4242, 4242}));
  EXPECT_EQ(report.gid, (std::vector<unsigned>{4343, 4343, 4343}));
  EXPECT_EQ(report.groups, std::vector<unsigned>{4444});
}

// Root of a new user namespace, mapped to an outside user other than root,
// is that user for the files outside.
TEST_F(ClosedDirectory, RunsInANewUserNamespace) {
  skip_unless_root();
  const std::string probe = ft::reachable_path(closed_);
  ft::RunOptions o;
  o.env = std::vector<std::string>{"PATH=/nonexistent"};
  o.ids = ft::all_ids(1000);
  o.args = {"--user", "--map-root-user", "--", probe};
  const ft::RunResult r = ft::run("qzunshare", o);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  const ft::ProbeReport report = ft::parse_probe_report(r.out);
  EXPECT_EQ(report.argv, std::vector<std::string>{probe});
  EXPECT_EQ(report.uid, (std::vector<unsigned>{0, 0, 0}));
  EXPECT_EQ(report.gid, (std::vector<unsigned>{0, 0, 0}));
}

}  // namespace
