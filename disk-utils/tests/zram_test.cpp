// zramctl's size argument and the texts of its listing.
#include "disk-utils/zram.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace zram = fenko::disk_utils::zram;

TEST(Zram, Size) {
  struct Case {
    std::string text;
    std::optional<std::uint64_t> bytes;
  };
  // White space is accepted around the text but not between number and unit, and the unit is a
  // single letter in either case, up to T. Overflow is refused after scaling too: 16777215T is
  // 2^64 - 2^40 and fits, while 16777216T is exactly 2^64.
  const std::vector<Case> cases = {
      {"4096", 4096},
      {"256M", 256ULL << 20},
      {" 1g ", 1ULL << 30},
      {"2k", 2048},
      {"3T", 3ULL << 40},
      {"0K", 0},
      {"+5", 5},
      {"16777215T", 16777215ULL << 40},
      {"16777216T", std::nullopt},
      {"18446744073709551615", 18446744073709551615ULL},
      {"18446744073709551616", std::nullopt},
      {"", std::nullopt},
      {"M", std::nullopt},
      {"1P", std::nullopt},
      {"1KB", std::nullopt},
      {"1 M", std::nullopt},
      {"-1", std::nullopt},
      {"0x10", std::nullopt},
      {"1.5G", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(zram::parse_size(c.text), c.bytes);
  }
}

TEST(Zram, Disksize) {
  struct Case {
    std::optional<std::string> attribute;
    std::string text;
  };
  // Text that isn't a number gives a bare "0", while a real zero gives "0B". Otherwise the value
  // is divided by 1024 while it is large enough, up to G, and rounded down: 1048575 is one byte
  // short of 1M and shows as 1023K.
  const std::vector<Case> cases = {
      {std::nullopt, "0"},  {"", "0"},
      {"junk", "0"},        {"-1", "0"},
      {"0", "0B"},          {"1023", "1023B"},
      {"1024", "1K"},       {"1048575", "1023K"},
      {"1048576", "1M"},    {"1073741823", "1023M"},
      {"3221225472", "3G"}, {"18446744073709551615", "17179869183G"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attribute.value_or("(missing)"));
    EXPECT_EQ(zram::disksize_text(c.attribute), c.text);
  }
}

TEST(Zram, Algorithm) {
  struct Case {
    std::optional<std::string> attribute;
    std::string text;
  };
  // The rows fit a search by words: the first one that starts with "[" and ends with "]" wins, and
  // loses all brackets at both ends. So "[a [b]" gives b, and "[a ]", where no single word has
  // both, comes back whole.
  const std::vector<Case> cases = {
      {std::nullopt, "lzo"},
      {"lzo [lzo-rle] zstd", "lzo-rle"},
      {"[zstd]", "zstd"},
      {"lzo zstd", "lzo zstd"},
      {"", ""},
      {"[]", ""},
      {"[[x]]", "x"},
      {"[a]b] [c]", "a]b"},
      {"[a [b]", "b"},
      {"[a ]", "[a ]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attribute.value_or("(missing)"));
    EXPECT_EQ(zram::algorithm_text(c.attribute), c.text);
  }
}

}  // namespace
