/*
 * Selects a window of the input bytes and formats it as hexadecimal lines. The collector treats
 * successive inputs as one run of bytes: seen_ counts them across calls, and add() keeps those
 * from skip_ up to but not including end_. The kept bytes are then formatted up to 16 at a time by
 * append_dump_line, and dump_end_line closes the dump with the total size.
 */
#include "text-utils/dump.hpp"

#include <errno.h>
#include <unistd.h>

#include <algorithm>

#include "fenko/files.hpp"

namespace fenko::text_utils {
namespace {

constexpr std::size_t kBlock = 65536;

// One read, repeated only when a signal interrupted it. A short count is returned as it is, so a
// stream is not held up until a block is full; 0 means the end of input.
Result<std::size_t> read_once(int fd, char* buf, std::size_t len) {
  for (;;) {
    const ssize_t n = ::read(fd, buf, len);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) return os_error();
  }
}

constexpr char kDigits[] = "0123456789abcdef";

// The value in lower-case hexadecimal, padded with zeros to `width` digits.
void append_hex(std::string& out, std::uint64_t value, int width) {
  // 64 bits make at most 16 digits. They are produced lowest first and written out backwards; 0
  // still gives one digit, and a value longer than `width` is not cut. 0x1f at width 7 becomes
  // "000001f".
  char digits[16];
  int n = 0;
  do {
    digits[n++] = kDigits[value & 0xF];
    value >>= 4;
  } while (value != 0);
  for (int i = n; i < width; ++i) out.push_back('0');
  while (n > 0) out.push_back(digits[--n]);
}

void append_byte(char* at, unsigned char b) {
  at[0] = kDigits[b >> 4];
  at[1] = kDigits[b & 0xF];
}

}  // namespace

// The end is held at UINT64_MAX when skip plus length would overflow: skip 10 and length 5 end at
// 15. With no length the end is the same maximum, so bounded_ records whether a limit was given.
DumpCollector::DumpCollector(std::uint64_t skip, std::optional<std::uint64_t> length)
    : skip_(skip),
      end_(length ? (UINT64_MAX - skip < *length ? UINT64_MAX : skip + *length) : UINT64_MAX),
      bounded_(length.has_value()) {}

// A stream is read only until complete() holds, since it may never end; other inputs are read to
// their end, and add() drops what lies outside the window.
Result<void> DumpCollector::read_from(int fd, bool stream) {
  char chunk[kBlock];
  if (stream) {
    while (!complete()) {
      const std::size_t n = FENKO_TRY(read_once(fd, chunk, wanted()));
      if (n == 0) return {};
      add(chunk, n);
    }
    return {};
  }
  for (;;) {
    const std::size_t n = FENKO_TRY(read_full(fd, chunk, sizeof chunk));
    add(chunk, n);
    // read_full comes back short only at the end of input, so no further read is needed.
    if (n < sizeof chunk) return {};
  }
}

void DumpCollector::add(const char* data, std::size_t n) {
  const std::uint64_t from = seen_;
  // Moves on even when nothing is kept, so the window stays right across chunks and inputs.
  seen_ += n;
  const std::uint64_t lo = std::max(from, skip_);
  const std::uint64_t hi = std::min(seen_, end_);
  // With skip_ 10, end_ 15 and 10 bytes starting at 8, lo is 10 and hi is 15: five bytes from data
  // + 2 are kept. The test also stops hi - lo from wrapping when the chunk misses the window.
  if (lo < hi) kept_.append(data + (lo - from), static_cast<std::size_t>(hi - lo));
}

void DumpCollector::reserve_input(std::uint64_t total) {
  const std::uint64_t after = total > skip_ ? total - skip_ : 0;
  // Capped because reserve throws for more than max_size().
  kept_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(after, kept_.max_size())));
}

std::size_t DumpCollector::wanted() const {
  if (!bounded_) return kBlock;
  // Bytes still to be skipped count as lacking too. Once the end is reached this asks for 1, not
  // 0, because a read of no bytes would look like the end of input.
  const std::uint64_t lacking = seen_ < end_ ? end_ - seen_ : 1;
  return static_cast<std::size_t>(std::min<std::uint64_t>(lacking, kBlock));
}

// `bytes` may hold at most 16 bytes: eight words of five characters fill the 40 of `words`
// exactly. The bytes 41 42 43 are written as " 4241 0043".
void append_dump_line(std::string& out, std::string_view bytes, std::uint64_t offset, bool canonical) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  if (!canonical) {
    append_hex(out, offset, 7);
    out.push_back(' ');
    // Each pair as a little-endian word: " {b1:02x}{b0:02x}"; a last odd
    // byte as " {b0:04x}".
    char words[40];
    std::size_t n = 0;
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2, n += 5) {
      words[n] = ' ';
      append_byte(words + n + 1, byte(i + 1));
      append_byte(words + n + 3, byte(i));
    }
    if (i < bytes.size()) {
      words[n] = ' ';
      words[n + 1] = '0';
      words[n + 2] = '0';
      append_byte(words + n + 3, byte(i));
      n += 5;
    }
    out.append(words, n);
    out.push_back('\n');
    return;
  }
  append_hex(out, offset, 8);
  // "  ", then 16 slots of "hh " (blanks for a missing byte) with one more
  // blank after the eighth, then " |", the characters and "|\n".
  char line[80];
  std::size_t n = 0;
  line[n++] = ' ';
  line[n++] = ' ';
  for (std::size_t i = 0; i < 16; ++i) {
    if (i < bytes.size()) {
      append_byte(line + n, byte(i));
    } else {
      // Blanks stand in for missing bytes so that the "|" of a short last line stays in its
      // column.
      line[n] = ' ';
      line[n + 1] = ' ';
    }
    line[n + 2] = ' ';
    n += 3;
    if (i == 7) line[n++] = ' ';
  }
  line[n++] = ' ';
  line[n++] = '|';
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char b = byte(i);
    // Anything outside printable ASCII becomes a dot, one for each byte, so a multi-byte character
    // shows as several.
    line[n++] = b >= 0x20 && b <= 0x7E ? static_cast<char>(b) : '.';
  }
  line[n++] = '|';
  line[n++] = '\n';
  out.append(line, n);
}

std::string dump_line(std::string_view bytes, std::uint64_t offset, bool canonical) {
  std::string line;
  append_dump_line(line, bytes, offset, canonical);
  return line;
}

std::string dump_end_line(std::uint64_t size, bool canonical) {
  std::string line;
  // Uses the digit count of the offsets, so the size lines up under them: 18 bytes end with
  // "0000012", or "00000012" in canonical form.
  append_hex(line, size, canonical ? 8 : 7);
  line.push_back('\n');
  return line;
}

}  // namespace fenko::text_utils
