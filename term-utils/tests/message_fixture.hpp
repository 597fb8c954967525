// What the tests of the message programs share: the accounts of their /etc
// copy and the environment of a run.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fenko/testing.hpp"

namespace fenko::term_test {

// root, alice (1000), bob (1001) and a user named with an escape character
// (user ID 0); 65534 has no entry, so a caller with dropped privileges has no
// name unless a test adds one.
inline const std::string kPasswd =
    "root:x:0:0:root:/root:/bin/sh\n"
    "alice:x:1000:1000::/home/alice:/bin/sh\n"
    "bob:x:1001:1001::/home/bob:/bin/sh\n"
    "ev\x1bil:x:0:0::/:/bin/sh\n";
inline const std::string kNobody = "nobody:x:65534:65534::/nonexistent:/bin/sh\n";

inline fenko::testing::EtcFiles etc_files(const std::string& passwd = kPasswd) {
  return {.passwd = passwd, .group = "root:x:0:\ntty:x:5:\n"};
}

// The environment of a run: USER as given (unset when there is none) and the
// time zone.
inline std::vector<std::string> env_with(std::optional<std::string> user, const std::string& tz = "UTC") {
  std::vector<std::string> env = {"PATH=/nonexistent", "LC_ALL=C", "TZ=" + tz};
  if (user) env.push_back("USER=" + *user);
  return env;
}

}  // namespace fenko::term_test
