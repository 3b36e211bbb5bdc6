#!/usr/bin/env bash
# Installs what is missing, builds Quillbox in Release and starts it with the given arguments.
set -euo pipefail
cd "$(dirname "$0")"
. tools/packages.sh
# shellcheck disable=SC2086
qb_install_packages $QB_BUILD_PACKAGES
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQB_TESTS=OFF -DQB_BENCH=OFF >/dev/null
cmake --build build-release --target quillbox quillbox_help quillbox_translations
exec ./build-release/quillbox "$@"
