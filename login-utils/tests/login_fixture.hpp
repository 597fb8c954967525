// The accounts of the login programs' tests: an /etc copy whose login shells
// are the identity probe, password hashes made at set-up, and runs under the
// IDs of a caller.
#pragma once

#include <stdlib.h>

#include <string>
#include <vector>

#include "fenko/testing.hpp"
#include "hashes.hpp"

namespace login_fixture {

inline constexpr const char* kRootPassword = "root-pw";
inline constexpr const char* kAlicePassword = "alice pw";

// root and alice have the probe as login shell; bob's shell does not exist;
// carol's shell field is empty; dave has no shadow line.
inline std::string passwd_text() {
  const std::string probe = fenko::testing::identity_probe_path();
  return "root:x:0:0:root:/root:" + probe +
         "\n"
         "alice:x:1000:1000:Alice:/home/alice:" +
         probe +
         "\n"
         "bob:x:1001:1001::/home/bob:/nonexistent/shell\n"
         "carol:x:1002:1002::/home/carol:\n"
         "dave:x:1003:1003::/home/dave:" +
         probe + "\n";
}

inline const char* kGroup =
    "root:x:0:\n"
    "wheel:x:10:alice\n"
    "staff:x:50:alice,bob\n"
    "alice:x:1000:\n"
    "bob:x:1001:\n";

struct Hashes {
  std::string root = make_hash(kRootPassword);
  std::string alice = make_hash(kAlicePassword, "$y$");
  std::string bob = make_hash("bob-pw");
  std::string carol = make_hash("carol-pw");
};

inline std::string shadow_text(const Hashes& h) {
  return "root:" + h.root + ":19000:0:99999:7:::\nalice:" + h.alice + ":19000:0:99999:7:::\nbob:" + h.bob +
         ":19000::::::\ncarol:" + h.carol + ":19000::::::\n";
}

// The /etc of a run; shells lists /bin/sh and, unless told otherwise, the probe.
inline fenko::testing::EtcFiles etc_files(std::string shadow, bool probe_listed = true) {
  std::string shells = "# login shells\n/bin/sh\n";
  if (probe_listed) shells += "  " + fenko::testing::identity_probe_path() + " \n";
  return {
      .passwd = passwd_text(), .shadow = std::move(shadow), .group = kGroup, .gshadow = "", .shells = shells};
}

// The environment every run starts from: the fixture PATH, the C locale, no
// colour, and the sanitizers' settings without the leak check, which cannot
// work in a process that changed its IDs.
inline std::vector<std::string> base_env(const std::string& path = "/nonexistent") {
  std::vector<std::string> env = {"PATH=" + path, "LC_ALL=C", "NO_COLOR=1"};
  if (fenko::testing::sanitized_build()) {
    const char* asan = ::getenv("ASAN_OPTIONS");
    env.push_back(std::string("ASAN_OPTIONS=") + (asan ? std::string(asan) + ":" : "") + "detect_leaks=0");
    if (const char* ubsan = ::getenv("UBSAN_OPTIONS")) env.push_back(std::string("UBSAN_OPTIONS=") + ubsan);
  }
  return env;
}

// The environment of a run: the base one, the report file and a variable
// that must pass through.
inline std::vector<std::string> run_env(const fenko::testing::ProbeReportFile& report,
                                        const std::string& path = "/nonexistent") {
  std::vector<std::string> env = base_env(path);
  for (std::string entry : {"HOME=/caller", "USER=caller", "PROBE_KEEP=kept"}) env.push_back(entry);
  env.push_back(report.env_entry());
  return env;
}

// One run's fixture: the /etc copy and the report file.
struct Session {
  explicit Session(const std::string& shadow, bool probe_listed = true)
      : etc(etc_files(shadow, probe_listed)) {}

  fenko::testing::RunOptions options(std::vector<std::string> args, std::string stdin_data,
                                     fenko::testing::RunOptions::Ids ids) const {
    fenko::testing::RunOptions o;
    etc.bind(o);
    o.args = std::move(args);
    o.stdin_data = std::move(stdin_data);
    o.env = run_env(report);
    o.ids = std::move(ids);
    return o;
  }

  fenko::testing::EtcCopy etc;
  fenko::testing::ProbeReportFile report;
};

// Callers: root; an ordinary user on a set-user-ID install (real 4242,
// effective 0); a process without any privilege.
inline fenko::testing::RunOptions::Ids root_caller() {
  return fenko::testing::all_ids(0);
}
inline fenko::testing::RunOptions::Ids user_caller() {
  return fenko::testing::caller_ids(4242, 0, 4242, 0);
}
inline fenko::testing::RunOptions::Ids nobody() {
  return fenko::testing::all_ids(65534);
}

}  // namespace login_fixture
