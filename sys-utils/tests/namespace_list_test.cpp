// lsns's reader over fixture trees laid out like /proc.
#include "sys-utils/namespace_list.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "fenko/testing.hpp"

namespace {

using namespace std::string_literals;

// Joins the header and the rows in the order they are reported, so comparing the text also checks
// that order.
std::string listing(const std::string& proc_dir) {
  std::string text = fenko::sys_utils::ns::namespace_header();
  fenko::sys_utils::ns::list_namespaces(proc_dir, [&](const fenko::sys_utils::ns::NamespaceRow& row) {
    text += fenko::sys_utils::ns::namespace_row_text(row);
  });
  return text;
}

// Written out instead of taken from namespace_header(), so a change in the header's layout makes
// the tests fail.
const std::string kHeader = "NS           TYPE     NPROCS PID    USER     COMMAND\n";

TEST(NamespaceList, RowsOfAProcTree) {
  fenko::testing::TempDir dir;
  // Values beginning with -> are symbolic links, the form in which /proc shows namespaces.
  // Processes 2, 3 and 10 share ipc:[1], while self and abc are not process numbers and must be
  // passed over.
  fenko::testing::write_tree(dir.path(), {
                                             {"10/comm", "later\n"},
                                             {"10/ns/ipc", "->ipc:[1]"},
                                             {"10/ns/uts", "->uts:[77]"},
                                             {"2/comm", "  init\t\n"},
                                             {"2/ns/cgroup", "->cgroup:[5]"},
                                             {"2/ns/user", "->user:[4]"},
                                             {"2/ns/pid", "->pid:[3]"},
                                             {"2/ns/net", "->net:[2]"},
                                             {"2/ns/mnt", "->mnt:[1]"},
                                             {"2/ns/ipc", "->ipc:[1]"},
                                             {"2/ns/pid_for_children", "->pid:[99]"},
                                             {"3/ns/ipc", "->ipc:[1]"},
                                             {"3/ns/mnt", "->mnt:[8]"},
                                             {"3/ns/net", "not a link"},
                                             {"3/comm", "a\x1b]0;x\x07\xc2\x85z\n"},
                                             {"4/ns/ipc", "->ipc:[\xff]"},
                                             {"4/comm", "bad\xff\n"},
                                             {"5/", ""},
                                             {"self", "->2"},
                                             {"abc/ns/ipc", "->ipc:[66]"},
                                         });
  EXPECT_EQ(listing(dir.path()), kHeader +
                                     "ipc:[1]      ipc      1      2      root     init\n"
                                     "mnt:[1]      mnt      1      2      root     init\n"
                                     "net:[2]      net      1      2      root     init\n"
                                     "pid:[3]      pid      1      2      root     init\n"
                                     "user:[4]     user     1      2      root     init\n"
                                     "cgroup:[5]   cgroup   1      2      root     init\n"
                                     "mnt:[8]      mnt      1      3      root     a?]0;x??z\n"
                                     "ipc:[\uFFFD]      ipc      1      4      root     \n"
                                     "uts:[77]     uts      1      10     root     later\n");
}

TEST(NamespaceList, LongLinksPushTheRowAndAMissingProcIsTheHeaderAlone) {
  fenko::testing::TempDir dir;
  fenko::testing::write_tree(dir.path(), {{"1/ns/net", "->net:[4026531840]"}, {"1/comm", "x\n"}});
  // The link is 16 characters long in a column of 12. It is not cut, so the rest of the row moves
  // right after a single space.
  EXPECT_EQ(listing(dir.path()), kHeader + "net:[4026531840] net      1      1      root     x\n");
  // A directory that does not exist gives no rows and no error.
  EXPECT_EQ(listing(dir.file("none")), kHeader);
}

}  // namespace
