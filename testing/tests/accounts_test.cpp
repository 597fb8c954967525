/*
 * Runs the identity probe under chosen ids, environments and bind mounts, and checks what it saw
 * of itself. The probe's text report comes back through stdout or through a file named in its
 * environment, and is parsed into fields for comparison. Other cases replace /etc or a single
 * program for one run and check that the run sees the replacement. The cases that start a program
 * need root; the refused option sets do not, because they end in an exception.
 */
#include "fenko/testing/accounts.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "probe_path.hpp"

namespace {

using fenko::testing::RunOptions;

TEST(IdentityProbe, ReportsArgvIdsGroupsEnvironmentAndTheRestOfItsInput) {
  skip_unless_root();
  RunOptions o;
  o.argv0 = "-sh";
  o.args = {"-c", "a b"};
  // OTHER is set but is missing from the expected report, while SHELL, USER and LOGNAME are unset
  // and still get a line, without an equals sign.
  o.env = std::vector<std::string>{"HOME=/home/x", "PATH=/nowhere", "PROBE_MARK=1", "OTHER=2"};
  o.stdin_data = "rest\nof input";
  // The groups are given as 7, 5 and expected back as 5, 7, so the comparison does not depend on
  // the order given.
  o.ids = fenko::testing::caller_ids(4242, 0, 4343, 0, {7, 5});
  const auto r = fenko::testing::run_path(fenko::testing::identity_probe_path(), o);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "argv [-sh] [-c] [a b]\n"
            "uid 4242 0 0\n"
            "gid 4343 0 0\n"
            "groups 5 7\n"
            "env HOME=/home/x\n"
            "env SHELL\n"
            "env USER\n"
            "env LOGNAME\n"
            "env PATH=/nowhere\n"
            "env PROBE_MARK=1\n"
            "stdin rest\nof input");
  // The parser must keep an unset variable apart from an empty one: SHELL has a line in the text
  // but no entry in the map.
  const auto report = fenko::testing::parse_probe_report(r.out);
  EXPECT_EQ(report.argv, (std::vector<std::string>{"-sh", "-c", "a b"}));
  EXPECT_EQ(report.uid, (std::vector<unsigned>{4242, 0, 0}));
  EXPECT_EQ(report.gid, (std::vector<unsigned>{4343, 0, 0}));
  EXPECT_EQ(report.groups, (std::vector<unsigned>{5, 7}));
  EXPECT_EQ(report.env.at("HOME"), "/home/x");
  EXPECT_FALSE(report.env.contains("SHELL"));
  EXPECT_EQ(report.stdin_rest, "rest\nof input");
}

TEST(IdentityProbe, WritesItsReportToTheNamedFileUnderAnyIds) {
  skip_unless_root();
  fenko::testing::ProbeReportFile file;
  RunOptions o;
  o.env = std::vector<std::string>{file.env_entry()};
  // With stdout closed the report can only arrive through the file, whose name the probe gets from
  // the PROBE_REPORT entry.
  o.stdout_closed = true;
  o.ids = fenko::testing::all_ids(65534);
  const auto r = fenko::testing::run_path(fenko::testing::identity_probe_path(), o);
  EXPECT_EQ(r.status, 0) << r.err;
  const auto report = file.report();
  EXPECT_EQ(report.uid, (std::vector<unsigned>{65534, 65534, 65534}));
  EXPECT_TRUE(report.groups.empty());
  EXPECT_EQ(report.env.at("PROBE_REPORT"), file.path());
}

TEST(EtcCopy, IsTheWholeEtcOfTheRunAndTheUserDatabaseReadsOnlyIt) {
  skip_unless_root();
  const fenko::testing::EtcCopy etc({.passwd = "root:x:0:0::/root:/bin/sh\nzed:x:5001:5002::/z:/bin/zsh\n",
                                     .shadow = "zed:!:1::::::\n",
                                     .group = "root:x:0:\nzed:x:5002:\n",
                                     .gshadow = "",
                                     .shells = "/bin/sh\n"});
  // Written after construction but before the run, so the copy can still be extended until it is
  // used.
  etc.write("extra", "more\n");
  RunOptions o;
  etc.bind(o);
  o.args = {"tree", "/etc"};
  auto r = fenko::testing::run_path(probe_path(), o);
  EXPECT_EQ(r.status, 0) << r.err;
  // nsswitch.conf is not among the fields given above, so EtcCopy has to supply it by itself. The
  // " (" after each name is where the listing puts the size.
  for (const char* entry :
       {"passwd (", "shadow (", "group (", "gshadow (", "shells (", "nsswitch.conf (", "extra ("})
    EXPECT_NE(r.out.find(entry), std::string::npos) << entry << " in " << r.out;
  EXPECT_EQ(etc.read("extra"), "more\n");
}

TEST(RunBinds, PutAProgramOverAnotherPath) {
  skip_unless_root();
  fenko::testing::TempDir dir;
  // The target is plain text, so a successful run proves that the bound program was executed in
  // its place.
  const std::string target = dir.write("target", "not a program\n", 0755);
  RunOptions o;
  o.binds[target] = fenko::testing::identity_probe_path();
  const auto r = fenko::testing::run_path(target, o);
  EXPECT_EQ(r.status, 0) << r.err;
  // No argv0 is set, so the program sees the path it was started by, not the path of the file
  // bound over it.
  EXPECT_EQ(fenko::testing::parse_probe_report(r.out).argv, std::vector<std::string>{target});
  EXPECT_EQ(fenko::testing::read_bytes(target), "not a program\n");
}

TEST(RunBinds, RefuseRelativePaths) {
  RunOptions o;
  o.binds["relative"] = "/tmp";
  EXPECT_THROW(fenko::testing::run_path(probe_path(), o), std::invalid_argument);
  // Explicit ids and drop_privileges both choose the child's identity, so giving both is refused.
  RunOptions both;
  both.ids = fenko::testing::all_ids(1);
  both.drop_privileges = true;
  EXPECT_THROW(fenko::testing::run_path(probe_path(), both), std::invalid_argument);
}

}  // namespace
