#!/usr/bin/env bash
# The long run of the stress tests, apart from the test command: the saves
# against random kills and the four programs saving at once, at N times
# their full size (default 1: 1000 kills, 20 rounds of 4 x 250 saves). The
# test command runs a smaller size of the same tests.
#   scripts/soak.sh [N]
# Runs the tests of build-ci-asan (or $SOAK_BUILD_DIR); build first with:
#   cmake --preset ci-asan && cmake --build build-ci-asan -j2 --target unit_tests
set -euo pipefail
cd "$(dirname "$0")/.."

FACTOR="${1:-1}"
BUILD="${SOAK_BUILD_DIR:-build-ci-asan}"
bin="$BUILD/tests/unit_tests"
if [ ! -x "$bin" ]; then
  echo "soak: missing $bin; build $BUILD first"
  exit 1
fi
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
VISAMESTARI_SOAK="$FACTOR" exec "$bin" --gtest_filter='SaveStress.*'
