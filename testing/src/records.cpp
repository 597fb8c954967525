/*
 * Builds utmp, lastlog and faillog records as raw bytes, writing each field at a fixed offset so
 * that no compiler's struct layout plays a part. Each builder fills a zeroed Record and takes its
 * bytes as the last step, so whatever is not written stays NUL.
 */
#include "fenko/testing/records.hpp"

#include <cstddef>
#include <span>
#include <stdexcept>
#include <string_view>

#include "fenko/bytes.hpp"

namespace fenko::testing {
namespace {

// A record under construction: numbers little-endian, text NUL-filled.
class Record {
 public:
  explicit Record(std::size_t size) : bytes_(size, '\0') {}
  void u16(std::size_t at, std::uint16_t v) { store_le16(span(at, 2), v); }
  void u32(std::size_t at, std::uint32_t v) { store_le32(span(at, 4), v); }
  void u64(std::size_t at, std::uint64_t v) { store_le64(span(at, 8), v); }
  void text(std::size_t at, std::size_t width, std::string_view value) {
    // A value may fill its field exactly and then has no closing NUL: 32 bytes fit a width of 32,
    // and 33 throw.
    if (value.size() > width)
      throw std::invalid_argument("fenko-testing: a record field of " + std::to_string(value.size()) +
                                  " bytes in " + std::to_string(width));
    // Replaces as many bytes as it inserts, so later offsets stay valid.
    bytes_.replace(at, value.size(), value);
  }
  std::string take() { return std::move(bytes_); }

 private:
  std::span<std::uint8_t> span(std::size_t at, std::size_t n) {
    return {reinterpret_cast<std::uint8_t*>(bytes_.data()) + at, n};
  }
  std::string bytes_;
};

}  // namespace

std::string utmp_record(const UtmpFields& f) {
  Record r(kUtmpSize);
  r.u16(0, static_cast<std::uint16_t>(f.type));
  r.u16(2, f.gap);
  r.u32(4, static_cast<std::uint32_t>(f.pid));
  r.text(8, 32, f.line);
  r.text(40, 4, f.id);
  r.text(44, 32, f.user);
  r.text(76, 256, f.host);
  r.u16(332, static_cast<std::uint16_t>(f.exit_termination));
  r.u16(334, static_cast<std::uint16_t>(f.exit_status));
  r.u32(336, static_cast<std::uint32_t>(f.session));
  r.u32(340, static_cast<std::uint32_t>(f.seconds));
  r.u32(344, static_cast<std::uint32_t>(f.microseconds));
  // Four words fill bytes 348 to 363; a fifth would run into the reserved field at 364.
  for (std::size_t i = 0; i < f.address.size(); ++i)
    r.u32(348 + 4 * i, static_cast<std::uint32_t>(f.address[i]));
  r.text(364, 20, f.reserved);
  return r.take();
}

std::string lastlog_record(const LastlogFields& f) {
  Record r(kLastlogSize);
  // The cast keeps the bit pattern, so -1 is stored as four 0xff bytes.
  r.u32(0, static_cast<std::uint32_t>(f.time));
  r.text(4, 32, f.line);
  r.text(36, 256, f.host);
  return r.take();
}

std::string faillog_record(const FaillogFields& f) {
  Record r(kFaillogSize);
  r.u16(0, static_cast<std::uint16_t>(f.failures));
  r.u16(2, static_cast<std::uint16_t>(f.maximum));
  r.text(4, 12, f.line);
  // The 12 bytes of text from offset 4 end at 16, which leaves no gap before this number.
  r.u64(16, static_cast<std::uint64_t>(f.time));
  r.u64(24, f.rest);
  return r.take();
}

}  // namespace fenko::testing
