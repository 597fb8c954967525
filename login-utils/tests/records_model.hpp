// The listings' former reading, kept as the model the two passes are
// compared with: every record read with one read from the start, the first
// read that fails or comes up short ending the reading, and the newest
// records that can become rows held in memory.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>

#include "login-utils/login_records.hpp"

namespace login_fixture {

// The records that may still become rows of a newest-first listing limited
// to `limit` rows: pushed in file order, only the newest `limit` are held
// (all of them without a limit, none for a limit of 0).
class NewestRecords {
 public:
  explicit NewestRecords(std::optional<std::uint64_t> limit) : limit_(limit) {}
  void push(const fenko::login_utils::UtmpRecord& record) {
    if (limit_ && *limit_ == 0) return;
    held_.push_back(record);
    if (limit_ && held_.size() > *limit_) held_.pop_front();
  }
  // Newest first.
  auto begin() const { return held_.rbegin(); }
  auto end() const { return held_.rend(); }

 private:
  std::optional<std::uint64_t> limit_;
  std::deque<fenko::login_utils::UtmpRecord> held_;
};

// The records 0 to count-1 read one at a time through `read`, up to the
// first that cannot be read.
template <class Each>
void read_records_one_by_one(int fd, std::uint64_t count, fenko::login_utils::ReadAt read, Each each) {
  std::array<std::uint8_t, fenko::login_utils::kUtmpRecordSize> buffer{};
  for (std::uint64_t k = 0; k < count; ++k) {
    const auto got = read(fd, buffer.data(), buffer.size(), k * buffer.size());
    if (!got || *got != buffer.size()) return;
    each(fenko::login_utils::parse_utmp_record(buffer));
  }
}

}  // namespace login_fixture
