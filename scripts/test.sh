#!/usr/bin/env bash
# Sets everything up and runs every test: the format check, a normal build
# and an AddressSanitizer + UndefinedBehaviorSanitizer build, each through
# CTest (the window tests start and stop their own Xvfb, the printer tests
# their own cupsd), and a short fuzzing run.
set -uo pipefail
cd "$(dirname "$0")/.."
JOBS="$(nproc 2>/dev/null || echo 2)"
status=0

export VISAMESTARI_SETUP_TESTS=1
scripts/setup.sh build -DVISAMESTARI_WERROR=ON || exit 1

echo "== format check"
if ! git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror; then
  echo "format check failed: run scripts/format.sh"
  status=1
fi

echo "== sanitizer build"
scripts/setup.sh build-asan -DVISAMESTARI_WERROR=ON -DVISAMESTARI_SANITIZE=ON || exit 1

if [ -f fuzz/CMakeLists.txt ]; then
  echo "== fuzzing (short run)"
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVISAMESTARI_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null &&
    cmake --build build-fuzz -j"$JOBS" >/dev/null &&
    scripts/fuzz.sh 20 || status=1
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"

echo "== tests (normal build)"
ctest --test-dir build -j"$JOBS" --output-on-failure || status=1
echo "== tests (sanitizer build)"
ctest --test-dir build-asan -j"$JOBS" --output-on-failure || status=1
exit $status
