// uuidparse: the accepted forms, the variant and type names, invalid inputs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace {

using fenko::testing::Case;

const std::string kHeader = "UUID                                  VARIANT     TYPE  TIME\n";

// The row of a UUID (its text form) with these names.
std::string row(const std::string& text, const std::string& variant, const std::string& type) {
  // Both names are right-aligned in 7 columns: "Nil" gets 4 blanks, "SortMac" none. The size check
  // matters because the lengths are unsigned: for "SortRand", 7 - 8 would wrap to a huge count.
  // The time column is "n/a" in every row, also for version 1.
  return text + "  " + std::string(variant.size() < 7 ? 7 - variant.size() : 0, ' ') + variant + "  " +
         std::string(type.size() < 7 ? 7 - type.size() : 0, ' ') + type + "  n/a\n";
}

// The third group starts with 8, which selects the type "Custom", and the fourth with 8, which
// selects the variant "RFC4122".
const std::string kU = "0123abcd-4567-89ef-8123-456789abcdef";

// Invalid UUIDs do not change the exit status: each gets a line on stderr, the valid ones still
// get their rows, and the run ends with 0. The header comes out even when there is no argument.
TEST(Uuidparse, Table) {
  // One row serves all eight spellings below, since the program prints the lower-case hyphenated
  // form and not the argument as typed. Hex digits may be in either case, but the "urn:uuid:"
  // prefix only in lower case.
  const std::string r = row(kU, "RFC4122", "Custom");
  // The variant comes from the top bits of the fourth group: 7f00 starts with 0 (NCS), bf00 with
  // 10 (RFC4122), c000 with 110 (Microsoft), e000 with 111 (Future). Nil and Max need all 128 bits
  // to match, so a UUID that ends in 1 after zeros has the type "unknown". The rows of the last
  // case are spelled out without row(), which checks the padding independently: "Microsoft" and
  // "SortRand" exceed 7 columns and shift what follows.
  const std::vector<Case> cases = {
      {"no argument", {}, kHeader, "", 0},
      {"the four forms in both cases",
       {kU, "0123ABCD-4567-89EF-8123-456789ABCDEF", "0123abcd456789ef8123456789abcdef",
        "0123ABCD456789EF8123456789ABCDEF", "{0123abcd-4567-89ef-8123-456789abcdef}",
        "{0123ABCD-4567-89EF-8123-456789ABCDEF}", "urn:uuid:0123abcd-4567-89ef-8123-456789abcdef",
        "urn:uuid:0123ABCD-4567-89EF-8123-456789ABCDEF"},
       kHeader + r + r + r + r + r + r + r + r,
       "",
       0},
      {"invalid inputs are reported and skipped",
       {"0123abcd-4567-89ef8-123-456789abcdef", kU, "0123abcd-4567-89ef-8123-456789abcdef0",
        "URN:UUID:0123abcd-4567-89ef-8123-456789abcdef", "", "x y"},
       kHeader + r,
       "uuidparse: invalid UUID: 0123abcd-4567-89ef8-123-456789abcdef\n"
       "uuidparse: invalid UUID: 0123abcd-4567-89ef-8123-456789abcdef0\n"
       "uuidparse: invalid UUID: URN:UUID:0123abcd-4567-89ef-8123-456789abcdef\n"
       "uuidparse: invalid UUID: \n"
       "uuidparse: invalid UUID: x y\n",
       0},
      {"nil, max, a version 0 that is not nil",
       {"00000000-0000-0000-0000-000000000000", "ffffffff-ffff-ffff-ffff-ffffffffffff",
        "00000000-0000-0000-0000-000000000001"},
       kHeader + row("00000000-0000-0000-0000-000000000000", "NCS", "Nil") +
           row("ffffffff-ffff-ffff-ffff-ffffffffffff", "Future", "Max") +
           row("00000000-0000-0000-0000-000000000001", "NCS", "unknown"),
       "",
       0},
      {"versions 1 to 9 and 14",
       {"00000000-0000-1000-8000-000000000000", "00000000-0000-2000-8000-000000000000",
        "00000000-0000-3000-8000-000000000000", "00000000-0000-4000-8000-000000000000",
        "00000000-0000-5000-8000-000000000000", "00000000-0000-6000-8000-000000000000",
        "00000000-0000-7000-8000-000000000000", "00000000-0000-8000-8000-000000000000",
        "00000000-0000-9000-8000-000000000000", "00000000-0000-e000-8000-000000000000"},
       kHeader + row("00000000-0000-1000-8000-000000000000", "RFC4122", "Mac") +
           row("00000000-0000-2000-8000-000000000000", "RFC4122", "Dce") +
           row("00000000-0000-3000-8000-000000000000", "RFC4122", "Md5") +
           row("00000000-0000-4000-8000-000000000000", "RFC4122", "Random") +
           row("00000000-0000-5000-8000-000000000000", "RFC4122", "Sha1") +
           row("00000000-0000-6000-8000-000000000000", "RFC4122", "SortMac") +
           row("00000000-0000-7000-8000-000000000000", "RFC4122", "SortRand") +
           row("00000000-0000-8000-8000-000000000000", "RFC4122", "Custom") +
           row("00000000-0000-9000-8000-000000000000", "RFC4122", "unknown") +
           row("00000000-0000-e000-8000-000000000000", "RFC4122", "unknown"),
       "",
       0},
      {"each variant; longer names push the row",
       {"00000000-0000-4000-7f00-000000000000", "00000000-0000-4000-bf00-000000000000",
        "00000000-0000-7000-c000-000000000000", "00000000-0000-4000-e000-000000000000"},
       kHeader + "00000000-0000-4000-7f00-000000000000      NCS   Random  n/a\n" +
           "00000000-0000-4000-bf00-000000000000  RFC4122   Random  n/a\n" +
           "00000000-0000-7000-c000-000000000000  Microsoft  SortRand  n/a\n" +
           "00000000-0000-4000-e000-000000000000   Future   Random  n/a\n",
       "",
       0},
  };
  fenko::testing::expect_cases("qzuuidparse", cases);
}

TEST(Uuidparse, UsageErrors) {
  // An argument that starts with a hyphen is taken as an option even when the rest looks like a
  // UUID, so the last one is a usage error and not an "invalid UUID" line.
  fenko::testing::expect_usage_errors("qzuuidparse",
                                      {{"-x"}, {"--time"}, {"-0123abcd-4567-89ef-8123-456789abcde"}});
}

TEST(Uuidparse, Help) {
  // The brackets around UUIDS mark it as optional, in line with the table's case without
  // arguments.
  fenko::testing::expect_help("qzuuidparse",
                              "Parse and display UUID strings\n\n"
                              "Usage: qzuuidparse [UUIDS]...\n\n"
                              "Arguments:\n"
                              "  [UUIDS]...  UUIDs to parse\n\n"
                              "Options:\n"
                              "  -h, --help  Print help\n");
}

}  // namespace
