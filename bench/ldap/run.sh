#!/usr/bin/env bash
# Runs the LDAP benchmark by hand: starts the test slapd (tests/run/service_slapd.sh) in a
# folder of its own, runs the benchmark with the arguments given, and stops the server.
# With --stall first it runs the directory part of the stall benchmark (bench/stall/) instead.
#   bench/ldap/run.sh BUILD_FOLDER [--stall] [--runs N] [--smoke]
set -uo pipefail
cd "$(dirname "$0")/../.."
ROOT=$(pwd)
BUILD=${1:?usage: bench/ldap/run.sh BUILD_FOLDER [arguments]}
shift
STATE=$(mktemp -d /tmp/quillbox-bench.XXXXXX)
PIDS=()
cleanup() {
  local pid
  for pid in "${PIDS[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${PIDS[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$STATE"
}
trap cleanup EXIT
# shellcheck disable=SC1091
. tests/run/service_slapd.sh || exit 1
PROGRAM="$BUILD/bench/ldap/qb_bench_ldap"
if [ "${1:-}" = --stall ]; then
  PROGRAM="$BUILD/bench/stall/qb_bench_stall_directory"
  shift
fi
"$PROGRAM" "$@"
