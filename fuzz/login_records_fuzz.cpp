// Login record files of any content: the records counted and read (forward,
// in two passes and as records of user IDs, with a read that fails at a byte
// the input chooses), and the texts of their fields as the listings and the
// dump show them.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.hpp"
#include "fenko/files.hpp"
#include "fenko/text.hpp"
#include "login-utils/login_records.hpp"

namespace {

// No control character but NUL is left in shown text.
bool masked(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c >= 0x01 && c < 0x20) || c == 0x7f) return false;
    if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xa0 &&
        static_cast<unsigned char>(text[i + 1]) >= 0x80)
      return false;
  }
  return true;
}

void check_field(std::string_view bytes) {
  const std::string text = fenko::login_utils::bytes_to_string(bytes);
  FUZZ_CHECK(fenko::is_utf8(text));
  FUZZ_CHECK(text.find('\0') == std::string::npos);
  FUZZ_CHECK(text == fenko::utf8_lossy(bytes.substr(0, bytes.find('\0'))));

  const std::string dump = fenko::login_utils::dump_field_text(bytes);
  FUZZ_CHECK(fenko::is_utf8(dump));
  FUZZ_CHECK(dump.empty() || dump.back() != '\0');
  FUZZ_CHECK(masked(dump));
  if (bytes.find('\0') == std::string_view::npos) FUZZ_CHECK(dump == fenko::mask_controls(text));
  // The dump shows as many NULs before its last character as the field has
  // before its last other byte.
  const std::size_t last = bytes.find_last_not_of('\0');
  const std::size_t nuls =
      last == std::string_view::npos
          ? 0
          : static_cast<std::size_t>(std::count(bytes.begin(), bytes.begin() + last, '\0'));
  FUZZ_CHECK(static_cast<std::size_t>(std::count(dump.begin(), dump.end(), '\0')) == nuls);
}

std::uint64_t g_fail_at = UINT64_MAX;

fenko::Result<std::size_t> failing_read(int fd, void* buf, std::size_t len, std::uint64_t offset) {
  if (g_fail_at >= offset && g_fail_at - offset < len) return fenko::os_error(EIO);
  return fenko::pread_full(fd, buf, len, offset);
}

// The two passes over the records stop where a reading record by record
// would, and give the records newest first.
void check_passes(int fd, std::string_view input, std::uint64_t count) {
  const std::uint64_t readable =
      std::min<std::uint64_t>(count, g_fail_at / fenko::login_utils::kUtmpRecordSize);
  const auto scan = fenko::login_utils::scan_utmp_records(
      fd, count, [](const fenko::login_utils::UtmpRecord& r) { return r.type == 7; }, failing_read);
  FUZZ_CHECK(scan.readable == readable);
  std::uint64_t next = readable;
  fenko::login_utils::read_utmp_records_backward(
      fd, scan.readable,
      [&](const fenko::login_utils::UtmpRecord& r) {
        FUZZ_CHECK(next > 0);
        --next;
        FUZZ_CHECK(r.user == input.substr(next * fenko::login_utils::kUtmpRecordSize + 44, 32));
        return true;
      },
      failing_read);
  FUZZ_CHECK(next == 0);

  // Records of user IDs: every record in order, with its bytes, up to the
  // failing one.
  for (const std::size_t size : {std::size_t{32}, std::size_t{292}}) {
    const std::uint64_t ids = input.size() / size;
    std::uint64_t seen = 0;
    fenko::login_utils::read_id_records(
        fd, size, ids,
        [&](std::uint64_t k, std::span<const std::uint8_t> bytes) {
          FUZZ_CHECK(k == seen && bytes.size() == size);
          FUZZ_CHECK(std::string_view(reinterpret_cast<const char*>(bytes.data()), size) ==
                     input.substr(k * size, size));
          ++seen;
        },
        [&](std::uint64_t first, std::uint64_t end) {
          FUZZ_CHECK(first == seen && end > first && end <= ids);
          seen = end;
        },
        failing_read);
    FUZZ_CHECK(seen == std::min<std::uint64_t>(ids, g_fail_at / size));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  fenko::UniqueFd fd(::memfd_create("records", MFD_CLOEXEC));
  FUZZ_CHECK(static_cast<bool>(fd));
  FUZZ_CHECK(fenko::write_all(fd.get(), input).has_value());

  const std::uint64_t count = fenko::login_utils::utmp_record_count(fd.get());
  FUZZ_CHECK(count == size / fenko::login_utils::kUtmpRecordSize);
  FUZZ_CHECK(::lseek(fd.get(), 0, SEEK_SET) == 0);
  std::uint64_t seen = 0;
  fenko::login_utils::read_utmp_records(fd.get(), count + 1, [&](const fenko::login_utils::UtmpRecord& r) {
    const std::string_view bytes = input.substr(seen * fenko::login_utils::kUtmpRecordSize);
    FUZZ_CHECK(r.line == bytes.substr(8, 32));
    FUZZ_CHECK(r.user == bytes.substr(44, 32));
    FUZZ_CHECK(r.host == bytes.substr(76, 256));
    check_field(r.line);
    check_field(r.user);
    check_field(r.host);
    const std::string row = fenko::login_utils::login_row_start(r);
    FUZZ_CHECK(fenko::is_utf8(row) && masked(row) && row.find('\0') == std::string::npos);
    ++seen;
  });
  FUZZ_CHECK(seen == count);
  // The input's first two bytes choose the failing byte (none when both are 0xff).
  g_fail_at = size < 2 || (data[0] == 0xff && data[1] == 0xff) ? UINT64_MAX : (data[0] << 8 | data[1]) * 7u;
  check_passes(fd.get(), input, count);
  check_field(input);
  return 0;
}
