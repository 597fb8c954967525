#include "login-utils/login_records.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <array>

#include "fenko/bytes.hpp"
#include "fenko/files.hpp"
#include "fenko/text.hpp"

namespace fenko::login {
namespace {

std::string field(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width) {
  return {reinterpret_cast<const char*>(bytes.data()) + at, width};
}

}  // namespace

UtmpRecord parse_utmp_record(std::span<const std::uint8_t, kUtmpRecordSize> bytes) {
  return UtmpRecord{
      .type = static_cast<std::int16_t>(load_le16(bytes)),
      .pid = static_cast<std::int32_t>(load_le32(bytes.subspan(4))),
      .line = field(bytes, 8, 32),
      .user = field(bytes, 44, 32),
      .host = field(bytes, 76, 256),
      .seconds = static_cast<std::int32_t>(load_le32(bytes.subspan(340))),
  };
}

std::string bytes_to_string(std::string_view bytes) {
  return utf8_lossy(bytes.substr(0, bytes.find('\0')));
}

std::string dump_field_text(std::string_view bytes) {
  std::string text = utf8_lossy(bytes);
  text.erase(text.find_last_not_of('\0') + 1);  // npos + 1 is 0: all NULs go
  std::string shown;
  std::size_t start = 0;
  while (true) {
    const std::size_t nul = text.find('\0', start);
    shown += mask_controls(std::string_view(text).substr(start, nul - start));
    if (nul == std::string::npos) break;
    shown += '\0';
    start = nul + 1;
  }
  return shown;
}

std::uint64_t utmp_record_count(int fd) {
  const off_t size = ::lseek(fd, 0, SEEK_END);
  if (size < 0) return 0;
  return static_cast<std::uint64_t>(size) / kUtmpRecordSize;
}

void read_utmp_records(int fd, std::uint64_t count, const std::function<void(const UtmpRecord&)>& each) {
  std::array<std::uint8_t, kUtmpRecordSize> buffer{};
  for (std::uint64_t i = 0; i < count; ++i) {
    const auto got = read_full(fd, buffer.data(), buffer.size());
    if (!got || *got != buffer.size()) return;
    each(parse_utmp_record(buffer));
  }
}

bool user_wanted(const std::vector<std::string>& users, std::string_view user) {
  if (users.empty()) return true;
  for (const std::string& u : users)
    if (u == user) return true;
  return false;
}

void NewestRecords::push(const UtmpRecord& record) {
  if (limit_ && *limit_ == 0) return;
  held_.push_back(record);
  if (limit_ && held_.size() > *limit_) held_.pop_front();
}

std::string login_row_start(const UtmpRecord& record) {
  return pad_right(mask_controls(bytes_to_string(record.user)), 8) + " " +
         pad_right(mask_controls(bytes_to_string(record.line)), 12) + " " +
         pad_right(mask_controls(bytes_to_string(record.host)), 16) + " ";
}

}  // namespace fenko::login
