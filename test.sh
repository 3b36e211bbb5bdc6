#!/usr/bin/env bash
# Installs what is missing, builds the tests with AddressSanitizer and UBSan, starts the
# services the tests need (tests/run/service_*.sh), runs every test through CTest and every
# fuzz target for a short fixed time (tests/run/fuzz.sh), stops the services, and exits
# non-zero on any failure.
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
# The second pass of the text-fit tests fails, not skips, when its font family is missing.
export QB_TEST_FONT_REQUIRED=1

echo "== services"
# Each tests/run/service_*.sh starts one service the tests need (its processes go to PIDS,
# stopped on exit) and exports where the tests find it; one that cannot start fails the run.
for svc in tests/run/service_*.sh; do
  # shellcheck disable=SC1090
  . "$svc" || { echo "service $(basename "$svc" .sh) could not be started"; status=1; }
done

echo "== tests"
(cd "$BUILD" && ctest -j "$JOBS" --output-on-failure --timeout 600) || status=1

if [ $fuzz_ok -eq 1 ]; then
  tests/run/fuzz.sh "$FUZZ_BUILD" "$FUZZ_SECONDS" "$STATE/fuzz" || status=1
fi

if [ $status -eq 0 ]; then echo "== all tests passed"; else echo "== FAILURES (see above)"; fi
exit $status
