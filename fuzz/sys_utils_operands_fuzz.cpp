// Small readers of sys-utils' operands, one chosen by the first byte (modulo
// 3), the rest of the input its text or its numbers, each checked against a
// model written out here:
// 0: mountpoint's parent path: the components without empty ones and without
//    "." (kept only as the first of a relative path); none: "/"; one of a
//    relative path: ".", ".." for "." and "../.." for ".."; else all but the
//    last, joined by "/", after a "/" for an absolute path.
// 1: wdctl's watchdog index: the last component that is neither empty nor
//    "." (none, or "..": 0); "watchdog" then at most one "+" and decimal
//    digits up to 2^32 - 1 give their value, anything else 0.
// 2: rtcwake's wake time from a flag byte (bit 0: a time, bit 1: seconds) and
//    three 64-bit numbers (time, seconds, now): the time's bits, else now
//    plus the seconds modulo 2^64 when now is not before 1970, else none.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "sys-utils/mountpoint_parent.hpp"
#include "sys-utils/rtc_wake.hpp"
#include "sys-utils/watchdog.hpp"

namespace {

std::vector<std::string> components(std::string_view path) {
  std::vector<std::string> parts;
  std::string current;
  bool first = true;
  const auto close = [&] {
    if (!current.empty() && (current != "." || (first && !path.starts_with('/')))) parts.push_back(current);
    current.clear();
    first = false;
  };
  for (const char c : path) {
    if (c == '/')
      close();
    else
      current += c;
  }
  close();
  return parts;
}

std::string model_parent(std::string_view path) {
  const std::vector<std::string> parts = components(path);
  const bool absolute = path.starts_with('/');
  if (parts.empty()) return "/";
  if (!absolute && parts.size() == 1) return parts[0] == "." ? ".." : parts[0] == ".." ? "../.." : ".";
  std::string parent = absolute ? "/" : "";
  for (std::size_t k = 0; k + 1 < parts.size(); ++k) parent += (k == 0 ? "" : "/") + parts[k];
  return parent;
}

std::uint32_t model_index(std::string_view device) {
  std::string last;
  std::string current;
  for (std::size_t i = 0; i <= device.size(); ++i) {
    if (i == device.size() || device[i] == '/') {
      if (!current.empty() && current != ".") last = current;
      current.clear();
    } else {
      current += device[i];
    }
  }
  if (last.empty() || last == ".." || last.compare(0, 8, "watchdog") != 0) return 0;
  std::string_view digits = std::string_view(last).substr(8);
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return 0;
  std::uint64_t value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 0xFFFFFFFFu) return 0;
  }
  return static_cast<std::uint32_t>(value);
}

std::uint64_t word(std::string_view bytes, std::size_t at) {
  std::uint64_t value = 0;
  if (at < bytes.size()) std::memcpy(&value, bytes.data() + at, std::min(sizeof value, bytes.size() - at));
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(bytes) + 1, size - 1);
  switch (bytes[0] % 3) {
    case 0:
      FUZZ_CHECK(fenko::sys_utils::parent_path(rest) == model_parent(rest));
      break;
    case 1:
      FUZZ_CHECK(fenko::sys_utils::watchdog_index(rest) == model_index(rest));
      break;
    default: {
      const std::uint8_t flags = rest.empty() ? 0 : static_cast<std::uint8_t>(rest[0]);
      const std::uint64_t time = word(rest, 1), seconds = word(rest, 9), now_bits = word(rest, 17);
      const auto now = static_cast<std::int64_t>(now_bits);
      const std::optional<std::uint64_t> given_time = (flags & 1) != 0 ? std::optional(time) : std::nullopt;
      const std::optional<std::uint64_t> given_seconds =
          (flags & 2) != 0 ? std::optional(seconds) : std::nullopt;
      std::optional<std::int64_t> expected;
      if (given_time)
        expected = static_cast<std::int64_t>(time);
      else if (given_seconds && (now_bits >> 63) == 0)
        expected = static_cast<std::int64_t>(seconds + now_bits);
      FUZZ_CHECK(fenko::sys_utils::wake_time(given_time, given_seconds, now) == expected);
    }
  }
  return 0;
}
