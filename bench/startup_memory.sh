#!/usr/bin/env bash
# Start-up time and peak memory of the game beside the least an SDL2 program
# does to show the same window with SDL's software renderer
# (build/bench/visamestari_minimal_window), against an Xvfb of their own.
#   bench/startup_memory.sh [GAME [RUNS [MINIMAL]]]
#     (default: build/visamestari, 5, build/bench/visamestari_minimal_window)
# Start-up: from the start of the process to its first picture in the window
# (both report that moment on stderr when VISAMESTARI_TRACE_STARTUP=1), RUNS
# times each, in turns. Memory: the peak resident set (VmHWM) of one run of
# the game that goes through the intro and a whole survey typed with xdotool,
# read just before the program ends, beside that of the minimal program once
# it shows its window.
set -euo pipefail
cd "$(dirname "$0")/.."
game=$(realpath "${1:-build/visamestari}")
runs=${2:-5}
minimal=$(realpath "${3:-build/bench/visamestari_minimal_window}")

. bench/own_xvfb.sh

now() { date +%s.%N; }

# Sets $ms to the milliseconds from the start of program $1 to its first
# frame, and $hwm to its peak resident set (kB) a moment later.
first_frame_ms() {
  rm -f "$work/stderr"
  local start frame
  start=$(now)
  (cd "$work" && VISAMESTARI_TRACE_STARTUP=1 exec "$1" 2>"$work/stderr") &
  game_pid=$!
  for _ in $(seq 500); do grep -q "first frame at" "$work/stderr" 2>/dev/null && break; sleep 0.01; done
  frame=$(sed -n 's/.*first frame at \([0-9.]*\).*/\1/p' "$work/stderr")
  sleep 0.2
  hwm=$(awk '/VmHWM/ { print $2 }' "/proc/$game_pid/status")
  kill -TERM "$game_pid"
  wait "$game_pid" || { echo "$1 did not end cleanly on SIGTERM" >&2; exit 1; }
  game_pid=""
  [ -n "$frame" ] || { echo "no first frame reported by $1" >&2; exit 1; }
  ms=$(awk -v a="$start" -v b="$frame" 'BEGIN { printf "%.1f", (b - a) * 1000 }')
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "start-up to the first frame, $runs runs each, in turns:"
game_times=()
minimal_times=()
ratios=()
for i in $(seq "$runs"); do
  first_frame_ms "$game"
  g=$ms
  first_frame_ms "$minimal"
  m=$ms
  minimal_hwm=$hwm
  game_times+=("$g")
  minimal_times+=("$m")
  ratios+=("$(awk -v a="$g" -v b="$m" 'BEGIN { printf "%.2f", a / b }')")
  echo "  run $i: game $g ms, minimal program $m ms, ratio $(printf '%s' "${ratios[-1]}")"
done
gm=$(printf '%s\n' "${game_times[@]}" | median)
mm=$(printf '%s\n' "${minimal_times[@]}" | median)
rm_=$(printf '%s\n' "${ratios[@]}" | median)
echo "  median: game $gm ms, minimal program $mm ms; median ratio $rm_ (goal: at most 1.5)"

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
awk -v g="${hwm%% *}" -v m="$minimal_hwm" 'BEGIN {
  printf "peak resident set: game over a whole survey %.1f MiB, minimal program %.1f MiB, ratio %.2f (goal: under 30 MiB)\n",
    g / 1024, m / 1024, g / m }'
echo "the game at the end: answer file of $lines lines; resident set (VmRSS) $rss"
[ "$lines" = 101 ] || { echo "the survey did not reach the answer file" >&2; exit 1; }
