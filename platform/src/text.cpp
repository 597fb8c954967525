/*
 * Handles text as bytes: checking and decoding UTF-8, trimming and splitting at Unicode white
 * space, parsing integers, reading lines from a descriptor, padding, and replacing control
 * characters. Decoding goes through decode_one, which reports a length of at least one even for
 * invalid input, so the loops built on it always move on. Trimming and splitting return views into
 * the caller's text, which has to outlive them. parse_integer gives a reason on failure, which the
 * parse_u32 family reduces to an empty optional.
 */
#include "fenko/text.hpp"

#include <errno.h>
#include <string.h>
#include <unistd.h>

#include <limits>
#include <type_traits>

namespace fenko {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct Decoded {
  char32_t code_point;  // kReplacement when not valid
  std::size_t length;   // bytes used: the sequence, or the maximal subpart of an invalid one
  bool valid;
};

// One UTF-8 sequence at the start of `s` (not empty). An invalid sequence
// covers its maximal subpart: the longest start of a well-formed sequence,
// or one byte when the first byte can start none.
Decoded decode_one(std::string_view s) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char b0 = byte(0);
  if (b0 < 0x80) return {b0, 1, true};
  std::size_t need;
  char32_t cp;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  // C0 and C1 are left out because they could only start overlong forms of ASCII.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    cp = b0 & 0x0F;
    // After E0 a second byte below A0 would encode a value that fits in two bytes.
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    cp = b0 & 0x07;
    // After F0 a second byte below 90 would encode a value that fits in three bytes.
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return {kReplacement, 1, false};
  }
  for (std::size_t i = 1; i <= need; ++i) {
    // Here i counts the bytes accepted so far: E2 82 at the end of the text is one invalid part of
    // length 2.
    if (i >= s.size()) return {kReplacement, i, false};
    unsigned char b = byte(i);
    unsigned char min = i == 1 ? lo : 0x80, max = i == 1 ? hi : 0xBF;
    // The offending byte is not counted, so the caller decodes it afresh: E2 41 gives an invalid
    // part of length 1, then the letter A.
    if (b < min || b > max) return {kReplacement, i, false};
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC, the euro
    // sign.
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, need + 1, true};
}

constexpr std::string_view kEmptyInteger = "cannot parse integer from empty string";
constexpr std::string_view kInvalidDigit = "invalid digit found in string";
constexpr std::string_view kTooLarge = "number too large to fit in target type";
constexpr std::string_view kTooSmall = "number too small to fit in target type";

// One or more decimal digits (a sign already removed) up to `limit`; a text
// holding anything but digits is refused for that before it is too large.
std::expected<std::uint64_t, std::string_view> parse_magnitude(std::string_view digits, std::uint64_t limit,
                                                               std::string_view too_big) {
  // A lone sign ends up here, since parse_integer has already answered a wholly empty text with
  // kEmptyInteger.
  if (digits.empty()) return std::unexpected(kInvalidDigit);
  for (char c : digits)
    if (c < '0' || c > '9') return std::unexpected(kInvalidDigit);
  std::uint64_t v = 0;
  for (char c : digits) {
    const auto d = static_cast<std::uint64_t>(c - '0');
    // Tests v * 10 + d <= limit without computing it, so nothing can wrap. With limit 4294967295
    // and v 429496729, the digit 5 passes (4294967290 / 10 = 429496729) and the digit 6 is refused
    // (4294967289 / 10 = 429496728).
    if (v > (limit - d) / 10) return std::unexpected(too_big);
    v = v * 10 + d;
  }
  return v;
}

template <class T>
std::optional<T> value_of(std::expected<T, std::string_view> parsed) {
  if (!parsed) return std::nullopt;
  return *parsed;
}

}  // namespace

bool is_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    if (static_cast<unsigned char>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    Decoded d = decode_one(bytes.substr(i));
    if (!d.valid) return false;
    i += d.length;
  }
  return true;
}

// The text must not be empty, as decode_one reads its first byte. Invalid input counts as one byte
// here, not as its maximal subpart.
std::size_t utf8_char_length(std::string_view bytes) {
  const Decoded d = decode_one(bytes);
  return d.valid ? d.length : 1;
}

// Each maximal invalid subpart becomes one U+FFFD. The result can outgrow the reserved size,
// because a single stray byte turns into three.
std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    Decoded d = decode_one(bytes.substr(i));
    if (d.valid)
      out.append(bytes.substr(i, d.length));
    else
      utf8_append(out, kReplacement);
    i += d.length;
  }
  return out;
}

// Invalid parts need no case of their own: decode_one already gives kReplacement as their code
// point.
std::u32string utf8_decode(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    Decoded d = decode_one(text.substr(i));
    out.push_back(d.code_point);
    i += d.length;
  }
  return out;
}

// Picks the shortest form by range and does not check that c is a valid code point. U+00E9 takes
// the two-byte branch: 0xC0 | 3 and 0x80 | 0x29 give C3 A9.
void utf8_append(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool is_white_space(char32_t c) {
  switch (c) {
    case 0x0009:
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0020:
    case 0x0085:
    case 0x00A0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      // The run of typographic spaces; U+200B, the zero width space, is just outside it and does
      // not count.
      return c >= 0x2000 && c <= 0x200A;
  }
}

std::string_view trim(std::string_view text) {
  // Front: whole characters while they are white space.
  while (!text.empty()) {
    Decoded d = decode_one(text);
    // An invalid byte is not white space, so it stops the trimming and is kept.
    if (!d.valid || !is_white_space(d.code_point)) break;
    text.remove_prefix(d.length);
  }
  return trim_end(text);
}

std::string_view trim_end(std::string_view text) {
  // The last character starts at the last byte that is not a continuation
  // byte; a text mostly ends in ASCII, which needs no decoding.
  while (!text.empty()) {
    const auto last = static_cast<unsigned char>(text.back());
    if (last < 0x80) {
      if (!is_white_space(last)) break;
      text.remove_suffix(1);
      continue;
    }
    std::size_t start = text.size() - 1;
    // Steps back over at most three continuation bytes, as no sequence is longer than four bytes.
    while (start > 0 && text.size() - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
      --start;
    Decoded d = decode_one(text.substr(start));
    // The decoded character must end exactly at the end of the text. In E3 80 80 80 the walk back
    // reaches E3, whose character U+3000 covers only three bytes, so the stray last byte stays and
    // nothing is removed.
    if (!d.valid || start + d.length != text.size() || !is_white_space(d.code_point)) break;
    text.remove_suffix(d.length);
  }
  return text;
}

// Runs of white space count as one separator, and white space at either end makes no empty word.
// Invalid bytes belong to the word around them.
std::vector<std::string_view> split_white(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t i = 0, word_start = 0;
  bool in_word = false;
  while (i < text.size()) {
    Decoded d = decode_one(text.substr(i));
    bool white = d.valid && is_white_space(d.code_point);
    if (white && in_word) {
      words.push_back(text.substr(word_start, i - word_start));
      in_word = false;
    } else if (!white && !in_word) {
      word_start = i;
      in_word = true;
    }
    i += d.length;
  }
  if (in_word) words.push_back(text.substr(word_start));
  return words;
}

template <class T>
std::expected<T, std::string_view> parse_integer(std::string_view text) {
  if (text.empty()) return std::unexpected(kEmptyInteger);
  bool negative = false;
  // For unsigned types a minus sign is left in place, so "-1" is refused as an invalid digit and
  // not as too small.
  if (text.front() == '+' || (std::is_signed_v<T> && text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  using U = std::make_unsigned_t<T>;
  const auto max = static_cast<std::uint64_t>(std::numeric_limits<T>::max());
  if (negative) {
    // The negative range reaches one further than the positive one: for 32 bits the limit is
    // 2147483648.
    auto magnitude = parse_magnitude(text, max + 1, kTooSmall);
    if (!magnitude) return std::unexpected(magnitude.error());
    // Negated as unsigned, because the magnitude of the lowest value does not fit in T and
    // negating it there would overflow.
    return static_cast<T>(U{0} - static_cast<U>(*magnitude));
  }
  auto magnitude = parse_magnitude(text, max, kTooLarge);
  if (!magnitude) return std::unexpected(magnitude.error());
  return static_cast<T>(*magnitude);
}

// The template body is visible only in this file, so other files can link to just these
// instantiations.
template std::expected<std::uint32_t, std::string_view> parse_integer<std::uint32_t>(std::string_view);
template std::expected<std::uint64_t, std::string_view> parse_integer<std::uint64_t>(std::string_view);
template std::expected<std::int32_t, std::string_view> parse_integer<std::int32_t>(std::string_view);
template std::expected<std::int64_t, std::string_view> parse_integer<std::int64_t>(std::string_view);

std::optional<std::uint32_t> parse_u32(std::string_view text) {
  return value_of(parse_integer<std::uint32_t>(text));
}
std::optional<std::uint64_t> parse_u64(std::string_view text) {
  return value_of(parse_integer<std::uint64_t>(text));
}
std::optional<std::int32_t> parse_i32(std::string_view text) {
  return value_of(parse_integer<std::int32_t>(text));
}
std::optional<std::int64_t> parse_i64(std::string_view text) {
  return value_of(parse_integer<std::int64_t>(text));
}

LineReader::LineReader(int fd) : fd_(fd) {}

// Bytes of buffer_ before start_ are already handed out. Returns a line without its ending, an
// empty optional at the end of input, or an error. Text after the last newline still counts as a
// line, but a final newline adds no empty one.
Result<std::optional<std::string>> LineReader::next() {
  constexpr std::size_t kChunk = 8192;
  std::size_t searched = start_;
  for (;;) {
    std::size_t nl = buffer_.find('\n', searched);
    if (nl != std::string::npos || eof_) {
      std::string line;
      if (nl != std::string::npos) {
        std::size_t end = nl;
        // Only a carriage return directly before the newline goes; one at the end of an
        // unterminated last line is kept.
        if (end > start_ && buffer_[end - 1] == '\r') --end;
        line.assign(buffer_, start_, end - start_);
        start_ = nl + 1;
      } else {
        if (start_ >= buffer_.size()) return std::optional<std::string>();
        line.assign(buffer_, start_);
        start_ = buffer_.size();
      }
      // start_ has already moved past this line, so after the error the next call goes on with the
      // following line.
      if (!is_utf8(line)) return plain_error(std::string(kInvalidUtf8));
      return std::optional<std::string>(std::move(line));
    }
    // Keep only the unread part, then read the next chunk behind it.
    buffer_.erase(0, start_);
    // The unread part is known to hold no newline, so the next search starts behind it and a long
    // line is not scanned again for each chunk.
    searched = buffer_.size();
    start_ = 0;
    std::size_t old = buffer_.size();
    buffer_.resize(old + kChunk);
    ssize_t n;
    do {
      n = ::read(fd_, buffer_.data() + old, kChunk);
    } while (n < 0 && errno == EINTR);
    // Saved before resize, which may change errno.
    int code = errno;
    // Cuts the chunk back to the bytes that arrived; after a failed read the unread part is still
    // there.
    buffer_.resize(old + (n > 0 ? static_cast<std::size_t>(n) : 0));
    if (n < 0) return os_error(code);
    if (n == 0) eof_ = true;
  }
}

// True when next can answer without reading from the descriptor, so a caller that polls should ask
// this first.
bool LineReader::buffered() const {
  return eof_ || buffer_.find('\n', start_) != std::string::npos;
}

namespace {
std::size_t code_points(std::string_view text) {
  std::size_t count = 0;
  // Counts the bytes that are not continuation bytes, one for each character of valid UTF-8.
  // Widths are therefore code points, not bytes or screen columns.
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}
}  // namespace

std::string pad_right(std::string_view text, std::size_t width) {
  std::string out(text);
  // Text that is already wide enough is returned whole, not cut.
  if (const std::size_t n = code_points(text); n < width) out.append(width - n, ' ');
  return out;
}

std::string pad_left(std::string_view text, std::size_t width) {
  const std::size_t n = code_points(text);
  std::string out(n < width ? width - n : 0, ' ');
  out += text;
  return out;
}

namespace {

// The byte length of a control character (General Category Cc) at `i`: 1 for
// 0x00-0x1F and 0x7F, 2 for the UTF-8 form of U+0080-U+009F, 0 otherwise.
std::size_t control_length(std::string_view text, std::size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c < 0x20 || c == 0x7F) return 1;
  if (c == 0xC2 && i + 1 < text.size()) {
    const auto next = static_cast<unsigned char>(text[i + 1]);
    if (next >= 0x80 && next <= 0x9F) return 2;
  }
  return 0;
}

}  // namespace

std::string mask_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (const std::size_t n = control_length(text, i); n != 0) {
      out += '?';
      // Together with the loop's own step this skips the whole control character, so a two-byte
      // one gives a single question mark.
      i += n - 1;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string escape_controls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t n = control_length(text, i);
    if (n == 0) {
      out += text[i++];
      continue;
    }
    // Each byte becomes a backslash and three octal digits: 0x1B gives \033, and the two bytes of
    // U+0085 give \302\205. A backslash already in the text is copied unchanged.
    for (const std::size_t end = i + n; i < end; ++i) {
      const auto c = static_cast<unsigned char>(text[i]);
      out += '\\';
      out += static_cast<char>('0' + (c >> 6));
      out += static_cast<char>('0' + ((c >> 3) & 7));
      out += static_cast<char>('0' + (c & 7));
    }
  }
  return out;
}

}  // namespace fenko
