// One table of shadow files and typed passwords: run end to end against the
// three programs that check passwords, each with its own outcome, and
// against the check itself.
#pragma once

#include <string>
#include <vector>

#include "fenko/testing/expect.hpp"

namespace login_fixture {

enum class Sulogin { accept, locked, failure };

struct ShadowRow {
  std::string name;
  std::string shadow;  // "{H}" stands for a hash of "pw"; "<directory>" makes it unreadable
  std::string typed;
  bool accepted;  // by login and su
  Sulogin sulogin;
};

inline std::string expand_hash(const std::string& text, const std::string& hash) {
  return fenko::testing::with_paths(text, {{"{H}", hash}});
}

inline std::vector<ShadowRow> shadow_rows() {
  return {
      {"the password", "root:{H}:19000:0:99999:7:::\n", "pw", true, Sulogin::accept},
      {"a wrong password", "root:{H}:19000:0:99999:7:::\n", "px", false, Sulogin::failure},
      {"!", "root:!:19000::::::\n", "!", false, Sulogin::locked},
      {"*", "root:*:19000::::::\n", "*", false, Sulogin::locked},
      {"!!", "root:!!:19000::::::\n", "!!", false, Sulogin::locked},
      {"! before a valid hash", "root:!{H}:19000::::::\n", "pw", false, Sulogin::failure},
      {"empty hash, some line", "root::19000::::::\n", "anything", false, Sulogin::accept},
      {"empty hash, empty line", "root::19000::::::\n", "", false, Sulogin::accept},
      {"a line without colon above", "daemon:*:1\nnocolon\nroot:{H}:1\n", "pw", false, Sulogin::locked},
      {"an empty line above", "\nroot:{H}:1\n", "pw", false, Sulogin::locked},
      {"a line without colon below", "root:{H}:1\nnocolon\n", "pw", true, Sulogin::accept},
      {"duplicates: the first counts (locked)", "root:!:1\nroot:{H}:1\n", "pw", false, Sulogin::locked},
      {"duplicates: the first counts (valid)", "root:{H}:1\nroot:!:1\n", "pw", true, Sulogin::accept},
      {"CRLF lines", "daemon:*:1\r\nroot:{H}:1\r\n", "pw", true, Sulogin::accept},
      {"a typed password ending in CR", "root:{H}:1\n", "pw\r", false, Sulogin::failure},
      {"no root line", "daemon:{H}:1\n", "pw", false, Sulogin::locked},
      {"not UTF-8", "daemon:\xff:1\nroot:{H}:1\n", "pw", false, Sulogin::locked},
      {"unreadable", "<directory>", "pw", false, Sulogin::locked},
  };
}

}  // namespace login_fixture
