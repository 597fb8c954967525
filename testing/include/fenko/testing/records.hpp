// Login record files as bytes: the 384-byte login record, the 292-byte
// last-login record and the 32-byte failure record. No program of the suite
// writes these files, so the tests build them here. Text fields are raw
// bytes, NUL-filled up to their width; a longer field is a test mistake and
// throws std::invalid_argument.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace fenko::testing {

struct UtmpFields {
  std::int16_t type = 0;
  std::uint16_t gap = 0;  // the two bytes after the type
  std::int32_t pid = 0;
  std::string line;  // 32 bytes
  std::string id;    // 4 bytes
  std::string user;  // 32 bytes
  std::string host;  // 256 bytes
  std::int16_t exit_termination = 0;
  std::int16_t exit_status = 0;
  std::int32_t session = 0;
  std::int32_t seconds = 0;
  std::int32_t microseconds = 0;
  std::array<std::int32_t, 4> address{};
  std::string reserved;  // 20 bytes
};
inline constexpr std::size_t kUtmpSize = 384;
std::string utmp_record(const UtmpFields& fields);

struct LastlogFields {
  std::int32_t time = 0;
  std::string line;  // 32 bytes
  std::string host;  // 256 bytes
};
inline constexpr std::size_t kLastlogSize = 292;
std::string lastlog_record(const LastlogFields& fields);

struct FaillogFields {
  std::int16_t failures = 0;
  std::int16_t maximum = 0;
  std::string line;  // 12 bytes
  std::int64_t time = 0;
  std::uint64_t rest = 0;  // the last 8 bytes
};
inline constexpr std::size_t kFaillogSize = 32;
std::string faillog_record(const FaillogFields& fields);

}  // namespace fenko::testing
