#!/usr/bin/env bash
# The house check: patterns that the code base keeps out once they are gone.
# Each finding is printed as FILE:LINE: what: text; the check fails when
# there is any. Run from the top of a checkout, or give the top as $1.
#
#   tests          no #define, no hand-written root skip (skip_unless_root)
#   program code   no private descriptor class, no raw open(2)/read(2) outside
#                  the readers listed in tools/house_check.allow
#   all code       no C number parsers outside the platform's value grammar
#   all code       no hand-written "if (!x) fenko::fail(\"{}\", x.error())"
#   group headers  the outermost namespace is fenko::GROUP
set -u
top=${1:-.}
cd "$top" || exit 2

groups="disk-utils misc-utils sys-utils schedutils login-utils text-utils term-utils"
found=0

# report WHAT: reads grep -n output (FILE:LINE:TEXT) and prints each finding.
report() {
  local what=$1 file line text
  while IFS=: read -r file line text; do
    printf '%s:%s: %s: %s\n' "$file" "$line" "$what" "${text#"${text%%[![:space:]]*}"}"
    found=1
  done
}

# files PATTERN...: the tracked files (or, outside a checkout, the files on disk)
# matching the shell patterns, one per line.
files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files -- "$@"
  else
    local f p
    while IFS= read -r f; do
      for p in "$@"; do
        # shellcheck disable=SC2053
        if [[ $f == $p ]]; then echo "$f"; break; fi
      done
    done < <(find . -type f | sed 's|^\./||' | sort)
  fi
}

# scan ID WHAT REGEX GLOB...: every line of the C++ files under GLOB that
# matches REGEX, except in the files the allow-list excuses from ID.
scan() {
  local id=$1 what=$2 regex=$3
  shift 3
  local list
  list=$(files "$@" | grep -E '\.(cpp|hpp)$' | grep -vxF -f <(allowed "$id") || true)
  [ -n "$list" ] || return 0
  # shellcheck disable=SC2086
  report "$what" < <(grep -nHE "$regex" $list)
}

# allowed ID: the files that tools/house_check.allow excuses from ID.
allowed() {
  local file=tools/house_check.allow
  [ -f "$file" ] && awk -F'\t' -v id="$1" '!/^#/ && $2 == id { print $1 }' "$file"
  echo /dev/null
}

src_globs=()
for g in $groups common irq-utils; do src_globs+=("$g/src/*"); done
test_globs=()
for g in $groups common irq-utils platform testing; do test_globs+=("$g/tests/*"); done

scan test-define "#define in a test" '^[[:space:]]*#[[:space:]]*define\b' "${test_globs[@]}"
scan root-skip "root skip by hand (use skip_unless_root)" 'have_root\(\)\)[[:space:]]*GTEST_SKIP' "${test_globs[@]}"
scan fd-class "private descriptor class (use UniqueFd)" '\bclass Fd\b' "${src_globs[@]}"
scan raw-open "raw open (use the platform's files.hpp)" '(^|[^[:alnum:]_>.])::open\(' "${src_globs[@]}"
scan raw-read "raw read (use the platform's files.hpp)" '(^|[^[:alnum:]_>.])::read\(' "${src_globs[@]}"
scan number-parser "C number parser (use the platform's strict parsers)" \
  '(^|[^[:alnum:]_.>])(std::)?(strto(l|ul|ll|ull|d|f|ld|imax|umax)|ato(i|l|ll|f)|sto(i|l|ul|ll|ull|f|d|ld))\(' \
  "${src_globs[@]}" 'platform/src/*'
scan fail-by-hand "hand-written failure (use or_fail)" 'if \(!([[:alnum:]_]+)\) fenko::fail\("\{\}", \1\.error\(\)\)' \
  "${src_globs[@]}" "${test_globs[@]}" 'platform/src/*' 'testing/src/*' 'fuzz/*' 'bench/*'

# The first namespace a group header opens must be fenko::GROUP ("-" read as "_").
for g in $groups; do
  want="fenko::${g//-/_}"
  while IFS= read -r header; do
    first=$(grep -nE '^[[:space:]]*namespace[[:space:]]+[[:alnum:]_:]+[[:space:]]*\{' "$header" | head -n 1)
    name=$(sed -E 's/^[0-9]+:[[:space:]]*namespace[[:space:]]+([[:alnum:]_:]+).*/\1/' <<<"$first")
    case "$name" in
      "$want" | "$want"::*) ;;
      *) printf '%s:%s: namespace not %s: %s\n' "$header" "${first%%:*}" "$want" "${name:-none}"; found=1 ;;
    esac
  done < <(files "$g/include/$g/*" | grep -E '\.hpp$')
done

exit "$found"
