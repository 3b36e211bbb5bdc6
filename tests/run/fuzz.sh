#!/usr/bin/env bash
# Runs every libFuzzer target of a fuzz build for a fixed time on a copy of its seed corpus,
# all at once; a crash, a leak or a time-out fails it, and the input is kept in
# BUILD/crashes/.  Usage: tests/run/fuzz.sh FUZZ_BUILD SECONDS WORK_FOLDER
set -uo pipefail
cd "$(dirname "$0")/../.."
ROOT=$(pwd)
FUZZ_BUILD=$1
FUZZ_SECONDS=$2
WORK=$3

compgen -G "$FUZZ_BUILD/fuzz/fuzz_*" >/dev/null || { echo "no fuzz targets in $FUZZ_BUILD"; exit 1; }
echo "== fuzzing, ${FUZZ_SECONDS} s per target"
fpids=()
names=()
for exe in "$FUZZ_BUILD"/fuzz/fuzz_*; do
  name=$(basename "$exe")
  corpus_src="tests/fuzz/corpus/${name#fuzz_}"
  work="$WORK/$name"
  mkdir -p "$work/corpus"
  [ -d "$corpus_src" ] && cp -r "$corpus_src/." "$work/corpus/"
  (cd "$work" && ASAN_OPTIONS="detect_leaks=1" timeout $((FUZZ_SECONDS + 60)) "$ROOT/$exe" \
    -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 corpus \
    >"$work/log" 2>&1) &
  fpids+=($!)
  names+=("$name")
done
pass=0
fail=0
for i in "${!fpids[@]}"; do
  if wait "${fpids[$i]}"; then
    pass=$((pass + 1))
    echo "fuzz ${names[$i]}: ok"
  else
    fail=$((fail + 1))
    echo "fuzz ${names[$i]}: FAILED"
    tail -n 60 "$WORK/${names[$i]}/log"
    mkdir -p "$ROOT/$FUZZ_BUILD/crashes"
    cp "$WORK/${names[$i]}"/crash-* "$WORK/${names[$i]}"/timeout-* "$WORK/${names[$i]}"/oom-* \
      "$ROOT/$FUZZ_BUILD/crashes/" 2>/dev/null
  fi
done
echo "fuzz: $pass passed, $fail failed"
[ "$fail" -eq 0 ]
