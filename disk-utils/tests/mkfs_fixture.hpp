// Helpers shared by the tests of the filesystem builders and their front
// ends: byte texts for expected images, the refusals common to every builder,
// and a PATH of fixture programs that log how they were started.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fenko/testing.hpp"

namespace mkfs_fixture {

// "CE FA AD" -> the bytes.
inline std::string hex(std::string_view text) {
  auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  std::string out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 3)
    out += static_cast<char>(nibble(text[i]) * 16 + nibble(text[i + 1]));
  return out;
}

inline std::string zeros(std::size_t n) {
  return std::string(n, '\0');
}

inline std::uint32_t now() {
  return static_cast<std::uint32_t>(std::time(nullptr));
}

// The words joined by blanks, for SCOPED_TRACE.
inline std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

// A run that must be refused before its target is opened.
struct Refusal {
  std::string name;
  std::optional<std::uint64_t> existing;  // bytes of a file already there, or no file
  std::vector<std::string> args;          // after the target path
  std::string message;                    // after "{command}: {target}: "
};

// Each case: status 1, nothing on standard output, the message on standard
// error, and the target as it was (still absent, or unchanged).
inline void expect_refusals(std::string_view program, std::string_view command,
                            const std::vector<Refusal>& cases) {
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    fenko::testing::TempDir dir;
    const std::string target = dir.file("target.img");
    if (c.existing) dir.write("target.img", std::string(*c.existing, 'q'));
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), target);
    auto r = fenko::testing::run(program, args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string(command) + ": " + target + ": " + c.message + "\n");
    if (c.existing) {
      EXPECT_EQ(fenko::testing::read_bytes(target), std::string(*c.existing, 'q'));
    } else {
      EXPECT_NE(::access(target.c_str(), F_OK), 0);
    }
  }
}

// A PATH that holds only a directory of fixture programs: shebang scripts
// using shell builtins only, each appending "{name}:" and its arguments in
// brackets to a log, one line per run, before it goes on as told.
class FixturePath : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = dir_.file("bin");
    ASSERT_EQ(::mkdir(bin_.c_str(), 0755), 0);
    log_ = dir_.file("log");
  }

  void script(const std::string& name, const std::string& tail) const {
    dir_.write("bin/" + name,
               "#!/bin/sh\n{ printf '%s:' '" + name +
                   "'; for a in \"$@\"; do printf '[%s]' \"$a\"; done; echo; } >>'" + log_ + "'\n" + tail +
                   "\n",
               0755);
  }

  // A script without the execute permission.
  void not_executable(const std::string& name) const {
    dir_.write("bin/" + name, "#!/bin/sh\nexit 0\n", 0644);
  }

  // A run with only the fixture's commands on the path.
  fenko::testing::RunOptions program_options(std::vector<std::string> args = {}) const {
    fenko::testing::RunOptions options;
    options.args = std::move(args);
    options.env = std::vector<std::string>{"PATH=" + bin_, "LC_ALL=C", "NO_COLOR=1"};
    return options;
  }
  fenko::testing::RunResult run_program(std::string_view program, std::vector<std::string> args) const {
    return fenko::testing::run(program, program_options(std::move(args)));
  }

  std::string log() const {
    return ::access(log_.c_str(), F_OK) == 0 ? fenko::testing::read_bytes(log_) : "";
  }
  void clear_log() const { ::unlink(log_.c_str()); }

  fenko::testing::TempDir dir_;
  std::string bin_;
  std::string log_;
};

}  // namespace mkfs_fixture
