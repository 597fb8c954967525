// The rules the line filters apply to each line of their input: rev's
// reversal, colrm's cut and look's match.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "fenko/error.hpp"

namespace fenko::text_utils {

// rev: the line (valid UTF-8, without its line end) with its characters in
// reverse order, then "\n", appended to `out`; every character keeps its own
// bytes in order.
void append_reversed(std::string_view line, std::string& out);

// colrm: the characters with indexes `from` to `to` (counted from 0, both
// included) are removed; nothing is when `removes` is false or `to` < `from`.
struct ColumnCut {
  bool removes = false;
  std::uint64_t from = 0;
  std::uint64_t to = UINT64_MAX;
};

// The cut for the operands FIRST and LAST, columns counted from 1 (a column of
// 0 reads as the first): none without FIRST, to the end of the line without
// LAST.
ColumnCut column_cut(std::optional<std::uint64_t> first, std::optional<std::uint64_t> last);

// The line (valid UTF-8, without its line end) less the cut characters, then
// "\n", appended to `out`.
void append_cut(std::string_view line, const ColumnCut& cut, std::string& out);

// look: every line of fd that begins with `string` (or, with `ignore_case`,
// whose lower-case form begins with the lower-case form of `string`), with
// "\n" after it, handed to `each` in file order. A line that is not UTF-8 is
// skipped; any other read error ends the scan and is returned, since reading
// on could fail the same way for ever.
Result<void> for_each_match(int fd, std::string_view string, bool ignore_case,
                            const std::function<void(const std::string&)>& each);

}  // namespace fenko::text_utils
