// The block device listing's mount point look-up over any table text: the
// first line of the input names the device, the rest is the table. The result
// is the second word of the first line whose first word is the device (words
// found here code point by code point), a word without white space, or empty.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check.hpp"
#include "fenko/text.hpp"
#include "misc-utils/device_mount_point.hpp"

namespace {

// The first two words of a line of valid UTF-8.
std::vector<std::string> first_words(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  for (char32_t c : fenko::utf8_decode(line)) {
    if (fenko::is_white_space(c)) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
      if (words.size() == 2) return words;
    } else {
      fenko::utf8_append(word, c);
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  if (words.size() > 2) words.resize(2);
  return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto nl = input.find('\n');
  const std::string_view device = input.substr(0, nl);
  const std::string_view table = nl == std::string_view::npos ? std::string_view{} : input.substr(nl + 1);
  // The file reader refuses a table that is not UTF-8 as a whole.
  if (!fenko::is_utf8(table)) return 0;

  const std::string found = fenko::misc_utils::mountpoint_in_table(table, device);
  std::string expected;
  std::size_t start = 0;
  while (start < table.size()) {
    const auto end = table.find('\n', start);
    const auto line =
        table.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    start = end == std::string_view::npos ? table.size() : end + 1;
    const auto words = first_words(line);
    if (words.size() == 2 && words[0] == device) {
      expected = words[1];
      break;
    }
  }
  FUZZ_CHECK(found == expected);
  if (!found.empty()) FUZZ_CHECK(fenko::split_white(found).size() == 1 && fenko::trim(found) == found);
  return 0;
}
