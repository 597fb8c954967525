// The kernel's System V IPC tables under /proc/sysvipc, as ipcs and lsipc
// read them, and the short size text of ipcs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fenko::sys_utils::sysvipc {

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

// The fields of a data line that the listings show, each a view into the
// line (split at runs of white space).
struct SegmentRow {
  std::string_view key, id, owner, size, nattch;
};
struct ArrayRow {
  std::string_view key, id, owner, nsems;
};
struct QueueRow {
  std::string_view key, id, owner, used_bytes, messages;
};
// ipcs: a segment line of at least seven fields; one of exactly seven has no
// uid, and its perms stand in for the owner. No value for a shorter line.
std::optional<SegmentRow> ipcs_segment(std::string_view line);
// ipcs: an array line of at least five fields; a queue line of at least eight.
std::optional<ArrayRow> ipcs_array(std::string_view line);
std::optional<QueueRow> ipcs_queue(std::string_view line);
// lsipc: a segment line of at least eight fields, the owner its uid.
std::optional<SegmentRow> lsipc_segment(std::string_view line);

// A size field as it stands, or with `human` its short text (human_size) when
// it is a strict unsigned 64-bit number.
std::string size_field(std::string_view field, bool human);

// The limit files' texts as ipcs shows them. "shmmax" in kbytes: the text as
// a strict unsigned 64-bit number divided by 1024, or the text as it stands.
std::string shmmax_kbytes(std::string_view text);
// "sem": its first four words are the semaphores per array, system wide, the
// operations per semop call and the number of arrays; no value with fewer.
struct SemaphoreLimits {
  std::string_view per_array, system_wide, per_call, arrays;
};
std::optional<SemaphoreLimits> semaphore_limits(std::string_view text);

// ipcmk's mode text as an octal number: leading zeros dropped (nothing left
// reads as 0), then only digits 0-7, within 32 bits. No value otherwise.
std::optional<std::uint32_t> parse_mode(std::string_view text);

// A byte count in steps of 1024 up to G: "1023B", "1.5K", "1024.0M",
// "2048.0G". Above 1023 the quotient is printed with one decimal as printf's
// "%.1f" prints the double (an exact tie goes to the even digit).
std::string human_size(std::uint64_t n);

}  // namespace fenko::sys_utils::sysvipc
