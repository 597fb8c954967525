// The 384-byte login record of the login, logout and failed-login files, the
// text of its fixed fields, and the counting and reading of such a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace fenko::login {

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

// The records that may still become rows of a newest-first listing limited
// to `limit` rows: pushed in file order, only the newest `limit` are held
// (all of them without a limit, none for a limit of 0).
class NewestRecords {
 public:
  explicit NewestRecords(std::optional<std::uint64_t> limit) : limit_(limit) {}
  void push(const UtmpRecord& record);
  // Newest first.
  auto begin() const { return held_.rbegin(); }
  auto end() const { return held_.rend(); }

 private:
  std::optional<std::uint64_t> limit_;
  std::deque<UtmpRecord> held_;
};

// The start of a listing row: the user text left-aligned in 8 characters, a
// blank, the line text in 12, a blank, the host text in 16 and a blank; the
// texts are bytes_to_string texts, and each control character in them is
// shown as "?". Longer texts are printed whole.
std::string login_row_start(const UtmpRecord& record);

}  // namespace fenko::login
