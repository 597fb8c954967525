/*
 * Checks that qznologin prints one fixed refusal to standard error, leaves standard output empty
 * and exits with 1, and that --help and -h are not treated as options.
 */
#include <gtest/gtest.h>

#include "fenko/testing.hpp"

namespace {

TEST(Nologin, RefusesWhateverItIsGiven) {
  const std::string refusal = "This account is currently not available.\n";
  fenko::testing::expect_cases("qznologin", {
                                                {"no argument", {}, "", refusal, 1},
                                                {"help is an ordinary argument", {"--help"}, "", refusal, 1},
                                                {"-h", {"-h"}, "", refusal, 1},
                                                {"anything", {"-c", "id", "--", "x"}, "", refusal, 1},
                                            });
}

}  // namespace
