#!/usr/bin/env bash
# Shows that tools/house_check.sh passes a clean tree and names file and line
# for each pattern it keeps out.
set -u
check=$(cd "$(dirname "$0")" && pwd)/house_check.sh
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

put() { mkdir -p "$tree/$(dirname "$1")" && printf '%b' "$2" >"$tree/$1"; }

# A clean tree: a group header in its namespace, a program, a test.
put disk-utils/include/disk-utils/ok.hpp '#pragma once\nnamespace fenko::disk_utils::mbr {\n}\n'
put disk-utils/src/bin/qzok.cpp 'int main() { return fenko::parse_u64("1").value(); }\n'
put disk-utils/tests/qzok_test.cpp 'TEST(Ok, Runs) { fenko::testing::skip_unless_root(); }\n'
if ! out=$(bash "$check" "$tree" 2>&1); then
  echo "a clean tree fails: $out"; failures=1
fi

# One finding per line below, each expected as FILE:LINE.
put sys-utils/tests/qzbad_test.cpp '#include <x>\n#define SKIP() x\nTEST(A, B) {\n  if (!fenko::testing::have_root()) GTEST_SKIP();\n}\n'
put misc-utils/src/lib/bad.cpp 'class Fd {};\nint a = ::open("x", 0);\nlong b = ::read(0, p, 1);\nlong c = std::strtoul(s, nullptr, 10);\nint d = atoi(s);\n'
put misc-utils/src/bin/qzbad.cpp 'auto e = fenko::term::EventSource::open();\nif (!r) fenko::fail("{}", r.error());\n'
put text-utils/include/text-utils/bad.hpp '#pragma once\nnamespace fenko {\n}\n'
put schedutils/include/schedutils/bad.hpp '#pragma once\nnamespace schedutils {\n}\n'
want="sys-utils/tests/qzbad_test.cpp:2:
sys-utils/tests/qzbad_test.cpp:4:
misc-utils/src/lib/bad.cpp:1:
misc-utils/src/lib/bad.cpp:2:
misc-utils/src/lib/bad.cpp:3:
misc-utils/src/lib/bad.cpp:4:
misc-utils/src/lib/bad.cpp:5:
misc-utils/src/bin/qzbad.cpp:2:
text-utils/include/text-utils/bad.hpp:2:
schedutils/include/schedutils/bad.hpp:2:"
out=$(bash "$check" "$tree" 2>&1)
status=$?
if [ "$status" != 1 ]; then echo "expected status 1, got $status"; failures=1; fi
got=$(sed -E 's/^([^:]+:[0-9]+:).*/\1/' <<<"$out" | sort)
if [ "$got" != "$(sort <<<"$want")" ]; then
  printf 'findings differ\nexpected:\n%s\ngot:\n%s\n' "$(sort <<<"$want")" "$out"
  failures=1
fi
[ "$failures" = 0 ] && echo "house check: ok"
exit "$failures"
