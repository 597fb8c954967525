#!/usr/bin/env bash
# Runs every fuzz target of the fuzz build for SECONDS each, as many at a time
# as there are processors (FUZZ_JOBS to choose). Each target runs on a fresh
# copy of its seeds in BUILD/corpus/NAME, its output in BUILD/logs/NAME.log. A
# finding is shown with the end of its log, its reproducer left as
# BUILD/artifacts/NAME-*; once every target has run, any finding ends the run
# with status 1. A target's libFuzzer flags (one per line, "-max_len=65608")
# live beside its seeds in fuzz/corpus/NAME.options, its dictionary in
# fuzz/corpus/NAME.dict. Each target's line gives its runs and final coverage.
#
#   tools/run_fuzz.sh SECONDS [BUILD]     (BUILD: build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?usage: tools/run_fuzz.sh SECONDS [BUILD]}
build=${2:-build-fuzz}
jobs=${FUZZ_JOBS:-$(nproc)}

mkdir -p "$build/artifacts" "$build/logs"
names=()
for src in fuzz/*_fuzz.cpp; do
  names+=("$(basename "$src" _fuzz.cpp)")
done
# FUZZ_TARGETS="a b" runs only those targets.
if [ -n "${FUZZ_TARGETS:-}" ]; then read -ra names <<<"$FUZZ_TARGETS"; fi

# One target; its exit status is left in BUILD/logs/NAME.status.
run_one() {
  local name=$1 status=0
  rm -rf "$build/corpus/$name" "$build/logs/$name.status"
  mkdir -p "$build/corpus/$name"
  if [ -d "fuzz/corpus/$name" ]; then cp -R "fuzz/corpus/$name/." "$build/corpus/$name/"; fi
  local flags=()
  if [ -f "fuzz/corpus/$name.options" ]; then mapfile -t flags < <(grep -v '^[[:space:]]*\(#\|$\)' "fuzz/corpus/$name.options"); fi
  if [ -f "fuzz/corpus/$name.dict" ]; then flags+=("-dict=fuzz/corpus/$name.dict"); fi
  "./$build/fuzz/${name}_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=512 "${flags[@]}" \
    -artifact_prefix="$build/artifacts/$name-" "$build/corpus/$name" >"$build/logs/$name.log" 2>&1 || status=$?
  echo "$status" >"$build/logs/$name.status"
}

echo "fuzz: ${#names[@]} targets, $seconds s each, $jobs at a time"
running=0
for name in "${names[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_one "$name" &
  running=$((running + 1))
done
wait

found=0
for name in "${names[@]}"; do
  log=$build/logs/$name.log
  if [ "$(cat "$build/logs/$name.status" 2>/dev/null)" != 0 ]; then
    tail -n 60 "$log"
    echo "fuzz $name: finding, see $log and $build/artifacts/"
    found=1
  else
    runs=$(grep -Eo '^Done [0-9]+ runs in [0-9]+ second' "$log" | tail -n 1)
    cov=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1)
    echo "fuzz $name: ${runs:-no summary}, ${cov:-no coverage line}"
  fi
done
exit "$found"
