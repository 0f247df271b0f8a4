#!/usr/bin/env bash
# Start-up time and peak memory of the game, against an Xvfb of its own.
#   bench/startup_memory.sh [GAME] [RUNS]   (default: build/visamestari, 5)
# Start-up: from the start of the process to its first picture in the window
# (the game reports that moment on stderr when VISAMESTARI_TRACE_STARTUP=1),
# RUNS times. Memory: the peak resident set (VmHWM) of one run that goes
# through the intro and a whole survey typed with xdotool, read just before
# the program ends.
set -euo pipefail
cd "$(dirname "$0")/.."
game=$(realpath "${1:-build/visamestari}")
runs=${2:-5}

. bench/own_xvfb.sh

now() { date +%s.%N; }

echo "start-up to the first frame, $runs runs:"
times=()
for i in $(seq "$runs"); do
  rm -f "$work/stderr"
  start=$(now)
  (cd "$work" && VISAMESTARI_TRACE_STARTUP=1 exec "$game" 2>"$work/stderr") &
  game_pid=$!
  for _ in $(seq 500); do grep -q "first frame at" "$work/stderr" 2>/dev/null && break; sleep 0.01; done
  frame=$(sed -n 's/.*first frame at \([0-9.]*\).*/\1/p' "$work/stderr")
  kill -TERM "$game_pid"
  wait "$game_pid" || { echo "the game did not end cleanly on SIGTERM" >&2; exit 1; }
  game_pid=""
  [ -n "$frame" ] || { echo "no first frame reported" >&2; exit 1; }
  ms=$(awk -v a="$start" -v b="$frame" 'BEGIN { printf "%.1f", (b - a) * 1000 }')
  times+=("$ms")
  echo "  run $i: $ms ms"
done
printf '%s\n' "${times[@]}" | sort -n | awk '{ v[NR] = $1 } END {
  printf "  min %s ms, median %s ms, max %s ms\n", v[1], v[int((NR + 1) / 2)], v[NR] }'

# A whole survey: the name, then 99 answers of 68 characters, the longest the
# editor takes.
(cd "$work" && exec "$game" 2>"$work/stderr") &
game_pid=$!
window=$(xdotool search --sync --onlyvisible --pid "$game_pid" | head -n1)
xdotool windowfocus "$window"
sleep 14 # the intro, until its title waits for a key
xdotool key Return
sleep 0.3
xdotool key Return
sleep 0.3
xdotool key Return
long=$(printf 'abcdefghij%.0s' $(seq 7) | cut -c1-68)
xdotool type --delay 1 "Mittari"
xdotool key Return
for _ in $(seq 99); do
  xdotool type --delay 1 "$long"
  xdotool key Return
done
# The analysis comes more than 5 s after the last answer.
for _ in $(seq 300); do [ -s "$work/vastot.dat" ] && break; sleep 0.1; done
sleep 6
lines=$(wc -l <"$work/vastot.dat")
hwm=$(awk '/VmHWM/ { print $2, $3 }' "/proc/$game_pid/status")
rss=$(awk '/VmRSS/ { print $2, $3 }' "/proc/$game_pid/status")
# Any key leaves the analysis; Esc, Esc ends the program.
escape_until_end 3
echo "whole survey: answer file of $lines lines; peak resident set (VmHWM) $hwm, at the end $rss"
[ "$lines" = 101 ] || { echo "the survey did not reach the answer file" >&2; exit 1; }
