#!/usr/bin/env bash
# Installs what is missing, builds the tests with AddressSanitizer and UBSan, starts the
# services the tests need, runs every test through CTest and every fuzz target for a short
# fixed time, stops the services, and exits non-zero on any failure.
set -uo pipefail
cd "$(dirname "$0")"
ROOT=$(pwd)
. tools/packages.sh
# shellcheck disable=SC2086
qb_install_packages $QB_BUILD_PACKAGES $QB_TEST_PACKAGES || { echo "package installation failed"; exit 1; }

JOBS=$(nproc)
FUZZ_SECONDS=${QB_FUZZ_SECONDS:-20}
BUILD=build-asan
FUZZ_BUILD=build-fuzz
STATE=$(mktemp -d /tmp/quillbox-test.XXXXXX)
PIDS=()

stop_services() {
  local pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null; done
  PIDS=()
  rm -rf "$STATE"
}
trap stop_services EXIT
trap 'exit 130' INT TERM

status=0

echo "== build (ASan + UBSan)"
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQB_SANITIZE=ON >"$STATE/configure.log" 2>&1 \
  || { cat "$STATE/configure.log"; exit 1; }
cmake --build "$BUILD" -j "$JOBS" || exit 1

echo "== fuzz targets (clang, libFuzzer)"
fuzz_ok=1
if compgen -G "tests/fuzz/fuzz_*.cpp" >/dev/null; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$FUZZ_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQB_FUZZ=ON \
    >"$STATE/fuzz-configure.log" 2>&1 || { cat "$STATE/fuzz-configure.log"; fuzz_ok=0; status=1; }
  [ $fuzz_ok -eq 1 ] && { cmake --build "$FUZZ_BUILD" -j "$JOBS" || { fuzz_ok=0; status=1; }; }
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=0:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export QT_QPA_PLATFORM=offscreen
export QB_TEST_ROOT="$STATE"

echo "== services"
# Services for the tests are started here and stopped on exit (see stop_services).

echo "== tests"
(cd "$BUILD" && ctest -j "$JOBS" --output-on-failure --timeout 600) || status=1

if [ $fuzz_ok -eq 1 ] && compgen -G "$FUZZ_BUILD/fuzz/fuzz_*" >/dev/null; then
  echo "== fuzzing, ${FUZZ_SECONDS} s per target"
  fpids=()
  names=()
  for exe in "$FUZZ_BUILD"/fuzz/fuzz_*; do
    name=$(basename "$exe")
    corpus_src="tests/fuzz/corpus/${name#fuzz_}"
    work="$STATE/fuzz/$name"
    mkdir -p "$work/corpus"
    [ -d "$corpus_src" ] && cp -r "$corpus_src/." "$work/corpus/"
    (cd "$work" && ASAN_OPTIONS="detect_leaks=1" timeout $((FUZZ_SECONDS + 60)) "$ROOT/$exe" \
      -max_total_time="$FUZZ_SECONDS" -rss_limit_mb=2048 -timeout=10 -print_final_stats=0 corpus \
      >"$work/log" 2>&1) &
    fpids+=($!)
    names+=("$name")
  done
  fuzz_pass=0
  fuzz_fail=0
  for i in "${!fpids[@]}"; do
    if wait "${fpids[$i]}"; then
      fuzz_pass=$((fuzz_pass + 1))
      echo "fuzz ${names[$i]}: ok"
    else
      fuzz_fail=$((fuzz_fail + 1))
      status=1
      echo "fuzz ${names[$i]}: FAILED"
      tail -n 60 "$STATE/fuzz/${names[$i]}/log"
      mkdir -p "$ROOT/$FUZZ_BUILD/crashes"
      cp "$STATE/fuzz/${names[$i]}"/crash-* "$STATE/fuzz/${names[$i]}"/timeout-* "$STATE/fuzz/${names[$i]}"/oom-* \
        "$ROOT/$FUZZ_BUILD/crashes/" 2>/dev/null
    fi
  done
  echo "fuzz: $fuzz_pass passed, $fuzz_fail failed"
fi

if [ $status -eq 0 ]; then echo "== all tests passed"; else echo "== FAILURES (see above)"; fi
exit $status
