#!/usr/bin/env bash
# Runs every fuzzer of build-clang (or $FUZZ_BUILD_DIR) for a while, starting from the seed corpus
# in fuzz/corpus/<target>/, and prints what each one did.
#   scripts/fuzz.sh [SECONDS]      (default 60)
# SECONDS is the whole run: each of the three fuzzers gets a third of it.
# New inputs that libFuzzer finds go into a scratch folder, never into the
# repository; a crash or a broken rule leaves its input there too and makes
# the script fail. Build first with:
#   cmake --preset clang && cmake --build build-clang -j2
set -uo pipefail
cd "$(dirname "$0")/.."

SECONDS_TOTAL="${1:-60}"
BUILD="${FUZZ_BUILD_DIR:-build-clang}"
TARGETS=(answer_file browser script)
PER_TARGET=$((SECONDS_TOTAL / ${#TARGETS[@]}))
[ "$PER_TARGET" -ge 1 ] || PER_TARGET=1

SCRATCH="$(mktemp -d "${TMPDIR:-/tmp}/visamestari-fuzz-XXXXXX")"
echo "fuzzing ${PER_TARGET} s per target; new inputs and logs in $SCRATCH"
status=0

for t in "${TARGETS[@]}"; do
  bin="$BUILD/fuzz/fuzz_$t"
  if [ ! -x "$bin" ]; then
    echo "fuzz_$t: missing ($bin); build $BUILD first"
    status=1
    continue
  fi
  mkdir -p "$SCRATCH/$t/corpus" "$SCRATCH/$t/artifacts"
  log="$SCRATCH/$t/log"
  # The scratch folder comes first: libFuzzer writes new inputs into the
  # first corpus folder it is given and only reads the others.
  "$bin" -max_total_time="$PER_TARGET" -print_final_stats=1 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$SCRATCH/$t/artifacts/" "$SCRATCH/$t/corpus" "fuzz/corpus/$t" >"$log" 2>&1
  rc=$?
  execs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')"
  cov="$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')"
  ft="$(grep -o 'ft: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')"
  found="$(find "$SCRATCH/$t/corpus" -type f | wc -l)"
  printf 'fuzz_%-12s executions %-10s coverage %-6s features %-6s new inputs %s\n' \
    "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$found"
  if [ "$rc" -ne 0 ]; then
    echo "fuzz_$t FAILED (status $rc); input and log in $SCRATCH/$t:"
    grep -E 'broken rule|ERROR|SUMMARY|Test unit written' "$log" | head -10
    status=1
  fi
done
exit $status
