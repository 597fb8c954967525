/*
 * Checks that read_line takes one line from a descriptor and leaves everything after the line feed
 * for the next reader. Input comes from memory files, whose position shows exactly how much was
 * consumed. The result tells a line, the end of input and an error apart, and after an error the
 * buffer must be empty.
 */
#include "login-utils/password_read.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fenko/files.hpp"

namespace {

using fenko::login_utils::LineRead;

// A memory file holding `bytes`, read from its start.
fenko::UniqueFd memory_file(const std::string& bytes) {
  // Writing moves the position to the end, so the file is rewound before it is handed out;
  // otherwise each reader would see the end at once.
  fenko::UniqueFd fd(::memfd_create("input", MFD_CLOEXEC));
  EXPECT_TRUE(fd);
  EXPECT_TRUE(fenko::write_all(fd.get(), bytes));
  ::lseek(fd.get(), 0, SEEK_SET);
  return fd;
}

struct LineCase {
  std::string name;
  std::string input;
  LineRead result;
  std::string line;
  std::string rest;  // what the next reader gets
};

TEST(ReadLine, TakesOneLineAndNotAByteMore) {
  // Input that ends without a line feed still counts as a line if it had any byte; only "" gives
  // end_of_input. A line that is not UTF-8 is consumed up to its line feed before the error is
  // returned, so "rest" is what remains.
  const std::vector<LineCase> cases = {
      {"line and rest", "pw\nREST\n", LineRead::line, "pw", "REST\n"},
      {"carriage return stays", "pw\r\nnext", LineRead::line, "pw\r", "next"},
      {"empty line", "\nnext", LineRead::line, "", "next"},
      {"cut short by the end", "pw", LineRead::line, "pw", ""},
      {"end before any byte", "", LineRead::end_of_input, "", ""},
      {"blanks kept", "  a b  \n", LineRead::line, "  a b  ", ""},
      {"UTF-8", "p\u00e4ss\n", LineRead::line, "p\u00e4ss", ""},
      {"not UTF-8 is an error", "p\xe4ss\nrest", LineRead::error, "", "rest"},
      {"a zero byte is kept", std::string("a\0b\n", 4), LineRead::line, std::string("a\0b", 3), ""},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    fenko::UniqueFd fd = memory_file(c.input);
    fenko::login_utils::Secret line;
    EXPECT_EQ(fenko::login_utils::read_line(fd.get(), line), c.result);
    EXPECT_EQ(line.view(), c.line);
    // One byte more than the input leaves room to notice surplus data, and read_full then stops at
    // the end of the file.
    std::string rest(c.input.size() + 1, '\0');
    const auto n = fenko::read_full(fd.get(), rest.data(), rest.size());
    ASSERT_TRUE(n);
    rest.resize(*n);
    EXPECT_EQ(rest, c.rest);
  }
}

TEST(ReadLine, AFailedReadIsAnError) {
  fenko::UniqueFd fd(::memfd_create("input", MFD_CLOEXEC));
  ASSERT_TRUE(fd);
  // Opening through /proc gives a second, write-only descriptor of the same file, on which read
  // fails with EBADF.
  fenko::UniqueFd write_only(
      ::open(("/proc/self/fd/" + std::to_string(fd.get())).c_str(), O_WRONLY | O_CLOEXEC));
  ASSERT_TRUE(write_only);
  fenko::login_utils::Secret line;
  // The buffer starts with a byte in it, so the test can tell that a failed read clears earlier
  // content.
  line.push_back('x');
  EXPECT_EQ(fenko::login_utils::read_line(write_only.get(), line), LineRead::error);
  EXPECT_TRUE(line.empty());
}

}  // namespace
