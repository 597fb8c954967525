/*
 * Reads fixed-size login records from files and turns their fields into text for display. The
 * block readers work at explicit offsets through a ReadAt function, forward, backward or around
 * the holes of a sparse file, and fall back to single records when a block cannot be read whole.
 * scan_utmp_records() goes forward and finds how many records can be read, the kind of number
 * read_utmp_records_backward() starts from. read_utmp_records() instead reads on from the
 * descriptor's current position, which utmp_record_count() and read_id_records() move.
 */
#include "login-utils/login_records.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

#include "fenko/bytes.hpp"
#include "fenko/files.hpp"
#include "fenko/text.hpp"

namespace fenko::login_utils {
namespace {

// The full width is kept, NULs included, because a field that is filled completely has no NUL at
// its end. Cutting is left to bytes_to_string() and dump_field_text().
std::string field(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t width) {
  return {reinterpret_cast<const char*>(bytes.data()) + at, width};
}

// Whole records of at least 64 KiB: the reads of the record files are blocks
// of this many records.
std::uint64_t block_records(std::size_t record_size) {
  // Rounds up: for records of 400 bytes, (65536 + 399) / 400 gives 164 records, which are 65600
  // bytes.
  return (std::size_t{64} * 1024 + record_size - 1) / record_size;
}

// A short read counts as a failure just like an error, so a record cut off by the end of the file
// is never handed on.
bool read_exactly(ReadAt read, int fd, std::uint8_t* buf, std::size_t len, std::uint64_t offset) {
  const auto got = read(fd, buf, len, offset);
  return got && *got == len;
}

// Records [first, end) of `record_size` bytes, each given to `each` in file
// order, a block at a time. A block that cannot be read whole is read record
// by record; false when a record could not be read (the reading ends there).
bool read_forward(int fd, std::size_t record_size, std::uint64_t first, std::uint64_t end,
                  std::vector<std::uint8_t>& buffer,
                  const std::function<void(std::uint64_t, std::span<const std::uint8_t>)>& each,
                  ReadAt read) {
  const std::uint64_t block = block_records(record_size);
  buffer.resize(block * record_size);
  for (std::uint64_t k = first; k < end;) {
    const std::uint64_t n = std::min(block, end - k);
    if (read_exactly(read, fd, buffer.data(), n * record_size, k * record_size)) {
      for (std::uint64_t i = 0; i < n; ++i)
        each(k + i, std::span(buffer).subspan(i * record_size, record_size));
    } else {
      // Reading singly still delivers the good records in front of the one that fails, so `each`
      // may have been called many times before false is returned.
      for (std::uint64_t i = 0; i < n; ++i) {
        if (!read_exactly(read, fd, buffer.data(), record_size, (k + i) * record_size)) return false;
        each(k + i, std::span(buffer).first(record_size));
      }
    }
    k += n;
  }
  return true;
}

UtmpRecord utmp_record_at(std::span<const std::uint8_t> bytes) {
  return parse_utmp_record(bytes.first<kUtmpRecordSize>());
}

}  // namespace

// The numbers are loaded as little-endian whatever the host's byte order. The line field ends at
// byte 40 and the user field starts at 44; the host field ends at 332 and the seconds start at
// 340. The bytes between them are not used.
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

// Cuts at the first NUL; without one, find() gives npos and the whole field is kept.
std::string bytes_to_string(std::string_view bytes) {
  return utf8_lossy(bytes.substr(0, bytes.find('\0')));
}

// Unlike bytes_to_string(), this keeps what follows an inner NUL and drops only the NULs at the
// end. The text is masked piece by piece between the NULs, so that they are passed on as they are.
std::string dump_field_text(std::string_view bytes) {
  std::string text = utf8_lossy(bytes);
  text.erase(text.find_last_not_of('\0') + 1);  // npos + 1 is 0: all NULs go
  std::string shown;
  std::size_t start = 0;
  while (true) {
    const std::size_t nul = text.find('\0', start);
    // For the last piece nul is npos, and substr() limits the huge length to the end of the text.
    shown += mask_controls(std::string_view(text).substr(start, nul - start));
    if (nul == std::string::npos) break;
    shown += '\0';
    start = nul + 1;
  }
  return shown;
}

// A partial record at the end is not counted, and a file that cannot be sought gives 0. The call
// leaves the position at the end of the file.
std::uint64_t utmp_record_count(int fd) {
  const off_t size = ::lseek(fd, 0, SEEK_END);
  if (size < 0) return 0;
  return static_cast<std::uint64_t>(size) / kUtmpRecordSize;
}

// The count is only an upper limit: the first error or incomplete record ends the reading without
// a report.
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

RecordScan scan_utmp_records(int fd, std::uint64_t count,
                             const std::function<bool(const UtmpRecord&)>& is_trailer, ReadAt read) {
  RecordScan scan;
  std::vector<std::uint8_t> buffer;
  read_forward(
      fd, kUtmpRecordSize, 0, count, buffer,
      [&](std::uint64_t k, std::span<const std::uint8_t> bytes) {
        // Set before the test for a trailer, so that the count goes on after one is found. Records
        // arrive in order from 0, so k + 1 is the number read so far; if record 5 fails, it stays
        // at 5.
        scan.readable = k + 1;
        // Only the first trailer in the file is kept.
        if (scan.trailer) return;
        UtmpRecord record = utmp_record_at(bytes);
        if (is_trailer(record)) scan.trailer = std::move(record);
      },
      read);
  return scan;
}

// Blocks are taken from the end, but each is read in file order and then walked from its last
// record. With 400 records and blocks of 164, the ranges are 236 to 400, 72 to 236 and 0 to 72,
// each without its end. The reading stops when `each` returns false.
void read_utmp_records_backward(int fd, std::uint64_t readable,
                                const std::function<bool(const UtmpRecord&)>& each, ReadAt read) {
  const std::uint64_t block = block_records(kUtmpRecordSize);
  std::vector<std::uint8_t> buffer(block * kUtmpRecordSize);
  for (std::uint64_t end = readable; end > 0;) {
    const std::uint64_t n = std::min(block, end);
    const std::uint64_t first = end - n;
    if (read_exactly(read, fd, buffer.data(), n * kUtmpRecordSize, first * kUtmpRecordSize)) {
      for (std::uint64_t i = n; i-- > 0;)
        if (!each(utmp_record_at(std::span(buffer).subspan(i * kUtmpRecordSize, kUtmpRecordSize)))) return;
    } else {
      for (std::uint64_t k = end; k-- > first;) {
        // A record that cannot be read ends the whole reading; the older ones in front of it are
        // not tried.
        if (!read_exactly(read, fd, buffer.data(), kUtmpRecordSize, k * kUtmpRecordSize)) return;
        if (!each(utmp_record_at(buffer))) return;
      }
    }
    end = first;
  }
}

void read_id_records(int fd, std::size_t record_size, std::uint64_t count,
                     const std::function<void(std::uint64_t, std::span<const std::uint8_t>)>& each,
                     const std::function<void(std::uint64_t, std::uint64_t)>& zeros, ReadAt read) {
  std::vector<std::uint8_t> buffer;
  const std::uint64_t size = static_cast<std::uint64_t>(record_size);
  for (std::uint64_t k = 0; k < count;) {
    // The records from k up to the one that holds the next data are zero.
    std::uint64_t data_first = k;
    // These defaults stand when the file system cannot report data and holes: everything from k to
    // the count is then read normally.
    std::uint64_t data_end = count;
    const off_t data = ::lseek(fd, static_cast<off_t>(k * size), SEEK_DATA);
    if (data >= 0) {
      // The start is rounded down and the end up, so a record that lies partly in a hole is read
      // and not reported as zero. With records of 292 bytes and data from byte 4096 to 8192,
      // records 14 to 28 are read and 0 to 13 are reported as zeros.
      data_first = std::min<std::uint64_t>(static_cast<std::uint64_t>(data) / size, count);
      const off_t hole = ::lseek(fd, data, SEEK_HOLE);
      if (hole >= 0)
        data_end = std::min<std::uint64_t>((static_cast<std::uint64_t>(hole) + size - 1) / size, count);
    } else if (errno == ENXIO) {
      // No data from k on: a hole up to the end, unless the file has
      // shrunk below the records counted, whose reads would then fail.
      struct stat st{};
      if (::fstat(fd, &st) != 0) return;
      data_first = std::clamp<std::uint64_t>(static_cast<std::uint64_t>(st.st_size) / size, k, count);
      // In a shrunken file one record past its end is asked for, so that read_forward() fails and
      // the loop ends. With 10 records counted and room for 7, record 7 is the one tried.
      data_end = data_first == count ? count : data_first + 1;
    }
    if (data_first > k) zeros(k, data_first);
    if (!read_forward(fd, record_size, data_first, data_end, buffer, each, read)) return;
    k = data_end;
  }
}

// Padding comes last, so that the widths 8, 12 and 16 apply to the text as it is shown.
std::string login_row_start(const UtmpRecord& record) {
  return pad_right(mask_controls(bytes_to_string(record.user)), 8) + " " +
         pad_right(mask_controls(bytes_to_string(record.line)), 12) + " " +
         pad_right(mask_controls(bytes_to_string(record.host)), 16) + " ";
}

}  // namespace fenko::login_utils
