// findfs end to end over a fixture /dev tree (by-label and by-uuid links) in
// the child's private mount namespace; the machine's /dev is never touched.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::Case;
using fenko::testing::RunOptions;

std::string unable(const std::string& given) {
  // The operand is repeated exactly as given, blanks included, even though the lookup itself trims
  // key and value.
  return "findfs: unable to resolve '" + given + "'\n";
}

RunOptions dev_tree() {
  RunOptions o;
  // "->" marks a symbolic link, and its target is relative to the link's own directory: from
  // /dev/disk/by-label, ../../sda2 is /dev/sda2. The link a/b sits one level deeper and so needs
  // three steps up. The dead and dangling links point at nodes that are not in the tree.
  o.trees["/dev"] = {
      {"sda2", ""},
      {"sdb1", ""},
      {"sdc1", ""},
      {"disk/by-label/root", "->../../sda2"},
      {"disk/by-label/a=b", "->../../sdb1"},
      {"disk/by-label/dead", "->../../nothing"},
      {"disk/by-label/a/b", "->../../../sdc1"},  // exists, but "a/b" is no link name
      {"disk/x", ""},                            // by-label/../x exists
      {"disk/by-uuid/0a1b2c3d-0000-4000-8000-00000000000f", "->../../sdb1"},
      {"disk/by-uuid/dangling", "->../../gone"},
  };
  return o;
}

TEST(Findfs, Resolves) {
  skip_unless_root();
  const std::string uuid = "0a1b2c3d-0000-4000-8000-00000000000f";
  // The same UUID in capitals, for which the tree has no link. The lookup must fail, which shows
  // that the value is used as typed and not folded to lower case.
  const std::string upper = "0A1B2C3D-0000-4000-8000-00000000000F";
  // The operand is split at its first "=", so LABEL=a=b looks up the label "a=b". Blanks around
  // key and value are dropped, but the case of the key counts. An empty value or "." adds nothing
  // to the directory path, so the directory itself is printed.
  const std::vector<Case> cases = {
      {"label", {"LABEL=root"}, "/dev/sda2\n", "", 0},
      {"blanks around key and value", {"  LABEL =\troot  "}, "/dev/sda2\n", "", 0},
      {"value holding =", {"LABEL=a=b"}, "/dev/sdb1\n", "", 0},
      {"uuid as typed", {"UUID=" + uuid}, "/dev/sdb1\n", "", 0},
      {"empty value names the directory", {"LABEL="}, "/dev/disk/by-label\n", "", 0},
      {"dot names the directory", {"LABEL=."}, "/dev/disk/by-label\n", "", 0},
      {"key compared exactly", {"label=root"}, "", unable("label=root"), 1},
      {"key in mixed case", {"Label=root"}, "", unable("Label=root"), 1},
      {"no =", {"sda2"}, "", unable("sda2"), 1},
      {"unknown key", {"PARTUUID=x"}, "", unable("PARTUUID=x"), 1},
      {"upper-case uuid without such a link", {"UUID=" + upper}, "", unable("UUID=" + upper), 1},
      {"dangling link", {"UUID=dangling"}, "", unable("UUID=dangling"), 1},
      {"dangling label", {"LABEL=dead"}, "", unable("LABEL=dead"), 1},
      {"no such label", {"LABEL=none"}, "", unable("LABEL=none"), 1},
      {"failure repeats the blanks", {" LABEL = none "}, "", unable(" LABEL = none "), 1},
  };
  fenko::testing::expect_cases("qzfindfs", cases, dev_tree());
}

// Each of these names a path that exists; only the refusal of "/" and ".."
// keeps it from being printed.
TEST(Findfs, ValuesThatLeaveTheLinkDirectoryAreRefused) {
  skip_unless_root();
  // Followed literally from /dev/disk/by-label, ../x would reach /dev/disk/x, a/b would reach
  // /dev/sdc1 and ".." is /dev/disk. The blanks around " .. " show that the refusal applies to the
  // trimmed value.
  const std::vector<Case> cases = {
      {"parent", {"LABEL=../x"}, "", unable("LABEL=../x"), 1},
      {"slash inside", {"LABEL=a/b"}, "", unable("LABEL=a/b"), 1},
      {"dot dot", {"LABEL=.."}, "", unable("LABEL=.."), 1},
      {"dot dot trimmed", {"UUID= .. "}, "", unable("UUID= .. "), 1},
      {"out of /dev", {"LABEL=../../../etc/passwd"}, "", unable("LABEL=../../../etc/passwd"), 1},
      {"trailing slash", {"LABEL=root/"}, "", unable("LABEL=root/"), 1},
  };
  fenko::testing::expect_cases("qzfindfs", cases, dev_tree());
}

TEST(Findfs, HelpAndUsage) {
  // No /dev tree is mounted here, so unlike the lookups this test also runs without root.
  fenko::testing::expect_cases("qzfindfs", {{"help",
                                             {"--help"},
                                             "Find a filesystem by label or UUID\n\n"
                                             "Usage: qzfindfs <SPEC>\n\n"
                                             "Arguments:\n"
                                             "  <SPEC>  LABEL=<label> or UUID=<uuid>\n\n"
                                             "Options:\n"
                                             "  -h, --help  Print help\n",
                                             "",
                                             0}});
  // The last operand has a known key but a value that is not UTF-8; it is refused as a usage error
  // and not as an unresolved label.
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{}, {"LABEL=a", "LABEL=b"}, {"-x"}, {"LABEL=\xFF"}}) {
    // The first list is empty, so args[0] may be read only after this check.
    SCOPED_TRACE(args.empty() ? "no operand" : args[0]);
    fenko::testing::expect_usage_error(fenko::testing::run("qzfindfs", args));
  }
}

}  // namespace
