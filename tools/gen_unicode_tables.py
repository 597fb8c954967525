#!/usr/bin/env python3
"""Writes platform/src/unicode_tables.cpp from the Unicode character database.

Usage: tools/gen_unicode_tables.py [UCD_DIR] > platform/src/unicode_tables.cpp

UCD_DIR holds UnicodeData.txt, DerivedCoreProperties.txt and SpecialCasing.txt
(default /usr/share/unicode, from the unicode-data package). The output is committed so that building needs neither
network access nor the data files.

Tables:
  kNotPrintable   code points of General_Category Cc, Cf, Cs, Co, Cn, Zl, Zp,
                  and Zs other than U+0020 (unassigned code points are Cn)
  kGraphemeExtend code points with Grapheme_Extend=Yes
Both are sorted lists of inclusive ranges.
  kLower          the full lower-case mapping: the simple lower-case field of
                  UnicodeData, replaced by the lower-case field of the
                  unconditional entries of SpecialCasing (no condition field);
                  one to three code points, sorted by code point, identity
                  mappings left out
"""

import os
import sys

MAX_CODE_POINT = 0x10FFFF
NOT_PRINTABLE = {"Cc", "Cf", "Cs", "Co", "Cn", "Zl", "Zp", "Zs"}


def read_categories(path):
    """General_Category of every code point; Cn where the file lists none."""
    categories = ["Cn"] * (MAX_CODE_POINT + 1)
    range_start = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split(";")
            if len(fields) < 3:
                continue
            code = int(fields[0], 16)
            name, category = fields[1], fields[2]
            if name.endswith(", First>"):
                range_start = code
                continue
            if name.endswith(", Last>"):
                for c in range(range_start, code + 1):
                    categories[c] = category
                range_start = None
                continue
            categories[code] = category
    return categories


def read_simple_lower(path):
    """The simple lower-case field (14th) of UnicodeData, where it is set."""
    lower = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split(";")
            if len(fields) >= 14 and fields[13]:
                lower[int(fields[0], 16)] = [int(fields[13], 16)]
    return lower


def read_special_lower(path):
    """Lower-case fields of the SpecialCasing entries without a condition."""
    lower = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            fields = [p.strip() for p in line.split(";")]
            # code; lower; title; upper; [condition;] -> a fifth field only
            # when the entry has a condition.
            if len(fields) > 4 and fields[4]:
                continue
            lower[int(fields[0], 16)] = [int(c, 16) for c in fields[1].split()]
    return lower


def read_property(path, wanted):
    """Code points that have the binary property `wanted`."""
    result = set()
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.split("#", 1)[0].strip()
            if not line:
                continue
            points, prop = [p.strip() for p in line.split(";")[:2]]
            if prop != wanted:
                continue
            if ".." in points:
                first, last = (int(p, 16) for p in points.split(".."))
            else:
                first = last = int(points, 16)
            result.update(range(first, last + 1))
    return result


def ranges(predicate):
    out = []
    start = None
    for c in range(MAX_CODE_POINT + 2):
        inside = c <= MAX_CODE_POINT and predicate(c)
        if inside and start is None:
            start = c
        elif not inside and start is not None:
            out.append((start, c - 1))
            start = None
    return out


def emit_table(name, table):
    lines = [f"constexpr Range {name}[] = {{"]
    for first, last in table:
        lines.append(f"    {{0x{first:04X}, 0x{last:04X}}},")
    lines.append("};")
    return "\n".join(lines)


def emit_lower(mapping):
    lines = ["constexpr LowerMapping kLower[] = {"]
    for code in sorted(mapping):
        target = mapping[code]
        if target == [code]:
            continue
        if not 1 <= len(target) <= 3:
            raise SystemExit(f"lower-case mapping of {code:04X} has {len(target)} code points")
        padded = target + [0] * (3 - len(target))
        parts = ", ".join(f"0x{c:04X}" for c in padded)
        lines.append(f"    {{0x{code:04X}, {{{parts}}}}},")
    lines.append("};")
    return "\n".join(lines)


def main():
    ucd = sys.argv[1] if len(sys.argv) > 1 else "/usr/share/unicode"
    categories = read_categories(os.path.join(ucd, "UnicodeData.txt"))
    extend = read_property(os.path.join(ucd, "DerivedCoreProperties.txt"), "Grapheme_Extend")
    version = "unknown"
    with open(os.path.join(ucd, "DerivedCoreProperties.txt"), encoding="utf-8") as f:
        first = f.readline().strip()
        if first.startswith("# DerivedCoreProperties-"):
            version = first[len("# DerivedCoreProperties-"):].removesuffix(".txt")

    lower = read_simple_lower(os.path.join(ucd, "UnicodeData.txt"))
    lower.update(read_special_lower(os.path.join(ucd, "SpecialCasing.txt")))

    not_printable = ranges(lambda c: categories[c] in NOT_PRINTABLE and c != 0x20)
    grapheme_extend = ranges(lambda c: c in extend)

    print(f"""// Generated by tools/gen_unicode_tables.py from the Unicode {version} character
// database. Do not edit; run the script again instead.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include "fenko/text.hpp"
#include "fenko/unicode.hpp"

namespace fenko {{
namespace {{

struct Range {{
  char32_t first;
  char32_t last;
}};

{emit_table("kNotPrintable", not_printable)}

{emit_table("kGraphemeExtend", grapheme_extend)}

// A character and what it becomes in lower case: up to three code points,
// the unused ones 0.
struct LowerMapping {{
  char32_t code;
  char32_t lower[3];
}};

{emit_lower(lower)}

template <std::size_t N>
bool in_table(const Range (&table)[N], char32_t c) {{
  auto it = std::upper_bound(std::begin(table), std::end(table), c,
                             [](char32_t v, const Range& r) {{ return v < r.first; }});
  return it != std::begin(table) && c <= std::prev(it)->last;
}}

}}  // namespace

std::string_view unicode_version() {{ return "{version}"; }}

bool is_printable(char32_t c) {{ return c <= 0x10FFFF && !in_table(kNotPrintable, c); }}

bool is_grapheme_extend(char32_t c) {{ return in_table(kGraphemeExtend, c); }}

std::string to_lower(std::string_view text) {{
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {{
    const std::size_t length = utf8_char_length(text.substr(i));
    const std::string_view one = text.substr(i, length);
    i += length;
    // A byte of an invalid sequence, and every ASCII character but A-Z, stays
    // as it is.
    if (length == 1) {{
      const char b = one[0];
      out.push_back(b >= 'A' && b <= 'Z' ? static_cast<char>(b - 'A' + 'a') : b);
      continue;
    }}
    const char32_t c = utf8_decode(one)[0];
    auto it = std::lower_bound(std::begin(kLower), std::end(kLower), c,
                               [](const LowerMapping& m, char32_t v) {{ return m.code < v; }});
    if (it == std::end(kLower) || it->code != c) {{
      out.append(one);
      continue;
    }}
    for (char32_t lower : it->lower)
      if (lower != 0) utf8_append(out, lower);
  }}
  return out;
}}

}}  // namespace fenko""")


if __name__ == "__main__":
    main()
