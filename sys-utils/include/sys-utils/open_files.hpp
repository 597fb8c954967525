// lsfd's reader: the open descriptors of the processes under a /proc
// directory, each with a rough type taken from its link text.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace fenko::sys_utils::fds {

// "sock" for a text that begins with "socket:", "pipe" for "pipe:", "REG" for
// a path ("/..."), "unknown" for anything else and for a link that could not
// be read (no value).
std::string_view fd_type(std::optional<std::string_view> link);

struct FdRow {
  std::string command;  // empty when it cannot be read
  std::uint32_t pid = 0;
  std::string fd;  // the entry name, lossy UTF-8
  std::string_view type;
  std::string name;  // the link text, lossy UTF-8; empty when it cannot be read
};

// The descriptors of process `pid`, or of every process of `proc_dir` in
// ascending order when there is none, in the order the directory
// {proc_dir}/{pid}/fd gives them; a process whose directory cannot be read
// is left out. Nothing is reported.
void list_open_files(const std::string& proc_dir, std::optional<std::uint32_t> pid,
                     const std::function<void(const FdRow&)>& each);

// The header line and one row, "\n" included; control characters of the
// command and the name are shown as "?".
std::string fd_header();
std::string fd_row_text(const FdRow& row);

}  // namespace fenko::sys_utils::fds
