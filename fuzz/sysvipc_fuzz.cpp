// The System V IPC table reader, from text and from a file the target wrote:
// both agree (nothing when the bytes are not UTF-8), every line but the first
// is kept without its line end, in order; and the short size text of the
// first eight bytes read as a number has its one form for each step. The
// fields ipcs and lsipc take from each line (and from the text as a limit
// file) are checked against the kernel's column layout written out here, and
// ipcmk's mode against octal arithmetic on the whole input.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "fenko/text.hpp"
#include "sys-utils/sysvipc.hpp"

namespace ipc = fenko::sys_utils::sysvipc;

namespace {

bool same(std::string_view a, std::string_view b) {
  return a.data() == b.data() && a.size() == b.size();
}

// The columns by position: key, id, perms, then per table.
void check_rows(std::string_view line) {
  const std::vector<std::string_view> f = fenko::split_white(line);
  const auto segment = ipc::ipcs_segment(line);
  FUZZ_CHECK(segment.has_value() == (f.size() >= 7));
  if (segment) {
    FUZZ_CHECK(same(segment->key, f[0]) && same(segment->id, f[1]) && same(segment->size, f[3]));
    FUZZ_CHECK(same(segment->nattch, f[6]) && same(segment->owner, f.size() == 7 ? f[2] : f[7]));
  }
  const auto listed = ipc::lsipc_segment(line);
  FUZZ_CHECK(listed.has_value() == (f.size() >= 8));
  if (listed) {
    FUZZ_CHECK(same(listed->key, f[0]) && same(listed->id, f[1]) && same(listed->owner, f[7]));
    FUZZ_CHECK(same(listed->size, f[3]) && same(listed->nattch, f[6]));
  }
  const auto array = ipc::ipcs_array(line);
  FUZZ_CHECK(array.has_value() == (f.size() >= 5));
  if (array) {
    FUZZ_CHECK(same(array->key, f[0]) && same(array->id, f[1]) && same(array->nsems, f[3]));
    FUZZ_CHECK(same(array->owner, f[4]));
  }
  const auto queue = ipc::ipcs_queue(line);
  FUZZ_CHECK(queue.has_value() == (f.size() >= 8));
  if (queue) {
    FUZZ_CHECK(same(queue->key, f[0]) && same(queue->id, f[1]) && same(queue->owner, f[7]));
    FUZZ_CHECK(same(queue->used_bytes, f[3]) && same(queue->messages, f[4]));
  }
  for (const std::string_view field : f) {
    FUZZ_CHECK(ipc::size_field(field, false) == field);
    const auto bytes = fenko::parse_u64(field);
    FUZZ_CHECK(ipc::size_field(field, true) == (bytes ? ipc::human_size(*bytes) : std::string(field)));
  }
}

// Octal digits after any leading zeros, worked out in 64 bits: at most
// eleven digits can stay within 32 bits.
std::optional<std::uint32_t> model_mode(std::string_view text) {
  while (!text.empty() && text[0] == '0') text.remove_prefix(1);
  if (text.size() > 11) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '7') return std::nullopt;
    value = value * 8 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static fenko::fuzz::TempFile file;
  const std::string_view text(reinterpret_cast<const char*>(bytes), size);

  const std::vector<std::string> lines = ipc::table_lines(text);
  const std::vector<std::string_view> all = fenko::lines_of(text);
  FUZZ_CHECK(lines.size() == (all.empty() ? 0 : all.size() - 1));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    FUZZ_CHECK(lines[i] == all[i + 1]);
    FUZZ_CHECK(lines[i].find('\n') == std::string::npos);
  }
  const std::vector<std::string> read = ipc::read_table(file.write(text));
  if (fenko::is_utf8(text))
    FUZZ_CHECK(read == lines);
  else
    FUZZ_CHECK(read.empty());

  FUZZ_CHECK(ipc::parse_mode(text) == model_mode(text));
  const std::string lossy = fenko::utf8_lossy(text);
  for (const std::string& line : ipc::table_lines(lossy)) check_rows(line);
  const std::vector<std::string_view> words = fenko::split_white(lossy);
  const auto limits = ipc::semaphore_limits(lossy);
  FUZZ_CHECK(limits.has_value() == (words.size() >= 4));
  if (limits) {
    FUZZ_CHECK(same(limits->per_array, words[0]) && same(limits->system_wide, words[1]));
    FUZZ_CHECK(same(limits->per_call, words[2]) && same(limits->arrays, words[3]));
  }
  // Digits with at most one "+" before them, up to 2^64 - 1, in kbytes.
  std::string_view digits = lossy;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  std::string_view significant = digits;
  while (significant.starts_with('0')) significant.remove_prefix(1);
  const bool numeric =
      !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos &&
      (significant.size() < 20 || (significant.size() == 20 && significant <= "18446744073709551615"));
  const std::string kbytes = ipc::shmmax_kbytes(lossy);
  if (numeric) {
    std::uint64_t value = 0;
    for (const char c : significant) value = value * 10 + static_cast<std::uint64_t>(c - '0');
    FUZZ_CHECK(kbytes == std::to_string(value / 1024));
  } else {
    FUZZ_CHECK(kbytes == lossy);
  }

  std::uint64_t n = 0;
  std::memcpy(&n, bytes, size < sizeof n ? size : sizeof n);
  const std::string human = ipc::human_size(n);
  FUZZ_CHECK(!human.empty());
  const char unit = human.back();
  const std::string_view number(human.data(), human.size() - 1);
  if (n < 1024) {
    FUZZ_CHECK(unit == 'B' && fenko::parse_u64(number) == n);
  } else {
    FUZZ_CHECK(unit == (n < (1u << 20) ? 'K' : n < (1u << 30) ? 'M' : 'G'));
    // Whole part, one decimal, no sign.
    const std::size_t dot = number.find('.');
    FUZZ_CHECK(dot != std::string_view::npos && dot + 2 == number.size());
    FUZZ_CHECK(fenko::parse_u64(number.substr(0, dot)).has_value());
    FUZZ_CHECK(number[dot + 1] >= '0' && number[dot + 1] <= '9');
    // The value is at least one of its unit and at most 1024 of it below G.
    const auto whole = *fenko::parse_u64(number.substr(0, dot));
    FUZZ_CHECK(whole >= 1 && (unit == 'G' || whole <= 1024));
  }
  return 0;
}
