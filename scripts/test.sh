#!/usr/bin/env bash
# Sets everything up and runs every test (the README's test command):
# installs the missing Debian packages, checks the format, makes three builds
# with warnings as errors and runs CTest in each. The tests start and stop
# the servers they need themselves: the window tests an Xvfb each, the
# printing tests a cupsd, the room tests an Apache httpd, each browser test a
# static file server and its browsers.
#
#   build-web       the browser build (preset web, scripts/web.sh), for the
#                   web tests
#   build-ci        GCC, Release (preset ci): every test, whatever its label,
#                   the web tests against build-web in headless Chromium
#   build-ci-asan   ASan + UBSan with clang (preset ci-asan): the C++ suites
#                   again, only their programs and the fuzzers built, and a
#                   short run of each fuzzer; a second compiler's warnings
#                   come with it
#
# A new suite is a CTest test with a label of its own in the normal build:
# it runs there without any change here. Its Debian packages go into
# scripts/test-packages.txt.
set -uo pipefail
cd "$(dirname "$0")/.."
JOBS="${VISAMESTARI_JOBS:-$(nproc 2>/dev/null || echo 2)}"
status=0
failed=()
started=$SECONDS

# Labels of the suites that the sanitizer build runs as well; it builds only
# the test programs (the target test_programs), what they run and the
# fuzzers.
SANITIZED_LABELS='unit|stress|fuzz|window|cups|room'
SANITIZED_TARGETS=(test_programs fuzz_answer_file fuzz_browser fuzz_script)

elapsed() { echo "$(((SECONDS - started) / 60)) min $(((SECONDS - started) % 60)) s"; }

scripts/setup.sh --tests --web - || exit 1
# Everything is installed now: the builds below need not look again.
export VISAMESTARI_NO_INSTALL=1

echo "== format check"
if ! git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror; then
  echo "format check failed: run scripts/format.sh"
  failed+=("format")
fi

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:${ASAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"

# run NAME PRESET LABELS [TARGETS...]: builds, then runs the tests of LABELS
# (all when empty).
run() {
  local dir=$1 preset=$2 labels=$3
  shift 3
  local targets=()
  for t in "$@"; do targets+=(--target "$t"); done
  echo "== $dir (preset $preset), $(elapsed) in"
  if ! scripts/setup.sh --tests ${targets[@]:+"${targets[@]}"} "$dir" --preset "$preset"; then
    failed+=("$dir: build")
    return
  fi
  echo "testing $dir${labels:+ (labels $labels)}"
  if ! ctest --test-dir "$dir" -j"$JOBS" --output-on-failure ${labels:+-L "$labels"}; then
    failed+=("$dir: tests")
  fi
}

# The browser build comes first: the normal build's web tests (preset ci)
# play its page in Chromium.
echo "== build-web (emscripten), $(elapsed) in"
scripts/web.sh build-web -DVISAMESTARI_WERROR=ON >/dev/null || failed+=("build-web: build")
run build-ci ci ""
run build-ci-asan ci-asan "$SANITIZED_LABELS" "${SANITIZED_TARGETS[@]}"

echo "== done in $(elapsed)"
if [ ${#failed[@]} -gt 0 ]; then
  printf 'FAILED: %s\n' "${failed[@]}"
  status=1
fi
exit $status
