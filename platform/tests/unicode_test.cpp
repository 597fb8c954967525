/*
 * Checks two character properties and lower-casing against chosen characters, many of them at the
 * edge of a range. is_printable and is_grapheme_extend are asked about single code points, while
 * to_lower works on whole UTF-8 strings. The why text of a row serves as its trace when it fails.
 */
#include "fenko/unicode.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Unicode, Printable) {
  struct Case {
    char32_t c;
    bool printable;
    const char* why;
  };
  // Other (C*) and separator (Z*) categories are not printable, with the plain blank as the one
  // exception; U+00A0 is refused. Surrogates and 0x110000 are not characters, but a char32_t can
  // hold them, so the lookup has to answer for them too.
  const std::vector<Case> cases = {
      {U'a', true, "letter"},
      {U' ', true, "the blank"},
      {U'~', true, "punctuation"},
      {0x00, false, "Cc"},
      {0x09, false, "Cc tab"},
      {0x1F, false, "Cc"},
      {0x7F, false, "Cc delete"},
      {0x85, false, "Cc next line"},
      {0x9F, false, "Cc"},
      {0xA0, false, "Zs no-break space"},
      {0xA1, true, "Po"},
      {0xAD, false, "Cf soft hyphen"},
      {0xE9, true, "Ll"},
      {0x0301, true, "Mn is printable"},
      {0x0378, false, "Cn unassigned"},
      {0x1680, false, "Zs ogham space"},
      {0x2000, false, "Zs en quad"},
      {0x200B, false, "Cf zero width space"},
      {0x2028, false, "Zl"},
      {0x2029, false, "Zp"},
      {0x3000, false, "Zs ideographic space"},
      {0x3400, true, "Lo inside a First/Last range"},
      {0x4DBF, true, "Lo end of a First/Last range"},
      {0xAC00, true, "Hangul syllable range"},
      {0xD800, false, "Cs"},
      {0xDFFF, false, "Cs"},
      {0xE000, false, "Co"},
      {0xF8FF, false, "Co"},
      {0xFEFF, false, "Cf byte order mark"},
      {0xFFFD, true, "So replacement character"},
      {0xFFFE, false, "Cn noncharacter"},
      {0x1F600, true, "So emoji"},
      {0xE0001, false, "Cf language tag"},
      {0xF0000, false, "Co plane 15"},
      {0x10FFFD, false, "Co plane 16"},
      {0x10FFFF, false, "Cn"},
      {0x110000, false, "beyond Unicode"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(fenko::is_printable(c.c), c.printable) << std::hex << static_cast<unsigned>(c.c);
  }
}

TEST(Unicode, GraphemeExtend) {
  struct Case {
    char32_t c;
    bool extend;
    const char* why;
  };
  // The general category does not decide alone: U+09BE and U+0903 are both Mc, yet only the first
  // extends. The pairs 0x036F/0x0370 and 0xE01EF/0xE01F0 check that a range ends exactly where it
  // should.
  const std::vector<Case> cases = {
      {U'a', false, "letter"},
      {0x0300, true, "combining grave"},
      {0x036F, true, "end of combining diacritics"},
      {0x0370, false, "after them"},
      {0x0488, true, "Me"},
      {0x09BE, true, "Other_Grapheme_Extend (Mc)"},
      {0x0903, false, "Mc spacing mark"},
      {0x200C, true, "zero width non-joiner"},
      {0x200D, false, "zero width joiner is not Grapheme_Extend"},
      {0xFE0F, true, "variation selector"},
      {0x1F3FB, false, "emoji modifier (Sk)"},
      {0xE0020, true, "tag space"},
      {0xE01EF, true, "last variation selector"},
      {0xE01F0, false, "after it"},
      {0x10FFFF, false, "last code point"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(fenko::is_grapheme_extend(c.c), c.extend) << std::hex << static_cast<unsigned>(c.c);
  }
}

TEST(Unicode, ToLower) {
  struct Case {
    const char* text;
    const char* lower;
    const char* why;
  };
  // The length in bytes can change either way: U+0130 grows from two bytes to three, and the
  // Kelvin sign shrinks from three to one. Mapping ignores language and position, so a sigma at
  // the end of a word becomes U+03C3. Letters next to invalid bytes are still lowered. The split
  // literal keeps "B" out of the hex escape before it.
  const std::vector<Case> cases = {
      {"", "", "empty"},
      {"Hello, WORLD 42!", "hello, world 42!", "ASCII: only A-Z change"},
      {"\u00C9T\u00C9", "\u00E9t\u00E9", "Latin-1 capitals"},
      {"\u0130", "i\u0307", "capital I with dot above becomes two characters"},
      {"\u0130STANBUL", "i\u0307stanbul", "no language rule"},
      {"\u212A", "k", "Kelvin sign"},
      {"\u2126", "\u03C9", "ohm sign"},
      {"\u0391\u0392\u0393\u03A3", "\u03B1\u03B2\u03B3\u03C3", "Greek, no final sigma"},
      {"\u00DF\uFB01", "\u00DF\uFB01", "lower-case letters and ligatures stay"},
      {"\u1F88", "\u1F80", "Greek capital with prosgegrammeni"},
      {"\u0410\u042F", "\u0430\u044F", "Cyrillic"},
      {"\U00010400", "\U00010428", "Deseret, four bytes"},
      {"\U0001E900", "\U0001E922", "Adlam"},
      {"A\u0301", "a\u0301", "combining marks stay"},
      {"A\xff"
       "B\xc3",
       "a\xff"
       "b\xc3",
       "bytes of invalid sequences kept"},
      {"\xed\xa0\x80Z", "\xed\xa0\x80z", "an encoded surrogate is invalid"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Both sides come from C strings, so a row cannot contain a NUL character.
    EXPECT_EQ(fenko::to_lower(c.text), c.lower);
  }
}

}  // namespace
