// The kernel's System V IPC tables under /proc/sysvipc, as ipcs and lsipc
// read them, and the short size text of ipcs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fenko::sysvipc {

// The kernel's tables.
inline constexpr const char* kShmTable = "/proc/sysvipc/shm";
inline constexpr const char* kSemTable = "/proc/sysvipc/sem";
inline constexpr const char* kMsgTable = "/proc/sysvipc/msg";

// The data lines of a table held whole: the text cut into lines (a "\r"
// before each "\n" goes with it, a last line without "\n" still counts), the
// first line (the kernel's column header) skipped, every other line kept as
// it stands, empty or short ones too.
std::vector<std::string> table_lines(std::string_view text);

// A table file read whole as UTF-8 text and cut by table_lines; a file that
// cannot be read, or is not UTF-8, has no lines.
std::vector<std::string> read_table(const std::string& path);
std::vector<std::string> read_shm_info();
std::vector<std::string> read_sem_info();
std::vector<std::string> read_msg_info();

// Columns of the tables by position, counted from 0. A line is split into
// fields at runs of white space (split_white); the header is never looked at.
namespace shm {
inline constexpr std::size_t kKey = 0, kId = 1, kPerms = 2, kSize = 3, kNattch = 6, kUid = 7;
}
namespace sem {
inline constexpr std::size_t kKey = 0, kId = 1, kPerms = 2, kNsems = 3, kUid = 4;
}
namespace msg {
inline constexpr std::size_t kKey = 0, kId = 1, kPerms = 2, kCbytes = 3, kQnum = 4, kUid = 7;
}

// A byte count in steps of 1024 up to G: "1023B", "1.5K", "1024.0M",
// "2048.0G". Above 1023 the quotient is printed with one decimal as printf's
// "%.1f" prints the double (an exact tie goes to the even digit).
std::string human_size(std::uint64_t n);

}  // namespace fenko::sysvipc
