// The 384-byte login record of the login, logout and failed-login files, the
// text of its fixed fields, and the counting and reading of such a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fenko/error.hpp"
#include "fenko/files.hpp"

namespace fenko::login_utils {

inline constexpr std::size_t kUtmpRecordSize = 384;

// The fields the programs read; the text fields hold their raw bytes, the
// whole width (line and user 32 bytes, host 256). Numbers are little-endian.
struct UtmpRecord {
  std::int16_t type = 0;  // 0 an empty slot, 7 a login, 8 an ended process
  std::int32_t pid = 0;
  std::string line;
  std::string user;
  std::string host;
  std::int32_t seconds = 0;  // since 1970-01-01 00:00:00 UTC, negative before
};
UtmpRecord parse_utmp_record(std::span<const std::uint8_t, kUtmpRecordSize> bytes);

// The text of a fixed text field: the bytes before the first NUL (all of them
// when there is none), each invalid UTF-8 sequence replaced by U+FFFD.
std::string bytes_to_string(std::string_view field);

// The dump's text of a field: every byte, NULs included, invalid UTF-8
// replaced by U+FFFD, then the NULs at the end removed; inner NULs stay.
// Each control character other than NUL is shown as "?" (mask_controls on
// each run of text between NULs).
std::string dump_field_text(std::string_view field);

// The number of whole records in the file open on fd, learnt by a seek to its
// end (where the offset is left); 0 when that seek fails.
std::uint64_t utmp_record_count(int fd);

// Reads at most `count` records from the current offset, each with one exact
// read of 384 bytes, and gives each to `each` in file order. The first read
// that fails or comes up short ends the reading, without a message.
void read_utmp_records(int fd, std::uint64_t count, const std::function<void(const UtmpRecord&)>& each);

// Whether a user text passes the USERS operands: no operands, or one equal
// to it byte for byte.
bool user_wanted(const std::vector<std::string>& users, std::string_view user);

// A read of `len` bytes at `offset`, in pread_full's shape: the readers
// below take one so that tests can make a read fail at a fixed place.
using ReadAt = Result<std::size_t> (*)(int fd, void* buf, std::size_t len, std::uint64_t offset);

// The first pass over a login record file: the records are read forward in
// blocks of whole records (at least 64 KiB); a block whose read fails or
// comes up short is read again one record at a time, and the first record
// that cannot be read ends the pass. Nothing is held but the trailer's record.
struct RecordScan {
  std::uint64_t readable = 0;         // records 0 to readable-1 could be read
  std::optional<UtmpRecord> trailer;  // the first of them `is_trailer` takes
};
RecordScan scan_utmp_records(int fd, std::uint64_t count,
                             const std::function<bool(const UtmpRecord&)>& is_trailer,
                             ReadAt read = pread_full);

// The second pass: records readable-1 down to 0, newest first, read a block
// of whole records at a time and each given to `each` as soon as it is read,
// until `each` returns false. A block that cannot be read again is read one
// record at a time, from its newest record down, and a record that cannot be
// read ends the pass.
void read_utmp_records_backward(int fd, std::uint64_t readable,
                                const std::function<bool(const UtmpRecord&)>& each, ReadAt read = pread_full);

// Records of a file in which record k belongs to user ID k (the last-login
// and the login-failure file), records 0 to count-1 in file order. Records
// are read in blocks of at least 64 KiB. The file's holes are found with
// SEEK_DATA and SEEK_HOLE: a run of records that lies wholly in a hole is
// known to be zero bytes and is given to `zeros` as [first, end) without
// being read; a record that is partly data is read. When a block read fails
// or comes up short, that block's records are read one at a time, and the
// first that cannot be read ends the reading, as a reading record by record
// would end.
void read_id_records(int fd, std::size_t record_size, std::uint64_t count,
                     const std::function<void(std::uint64_t, std::span<const std::uint8_t>)>& each,
                     const std::function<void(std::uint64_t, std::uint64_t)>& zeros,
                     ReadAt read = pread_full);

// The start of a listing row: the user text left-aligned in 8 characters, a
// blank, the line text in 12, a blank, the host text in 16 and a blank; the
// texts are bytes_to_string texts, and each control character in them is
// shown as "?". Longer texts are printed whole.
std::string login_row_start(const UtmpRecord& record);

}  // namespace fenko::login_utils
