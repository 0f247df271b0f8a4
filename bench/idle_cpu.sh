#!/usr/bin/env bash
# Processor use of the game while it waits for a key, on three screens: the
# main menu, the answers by question (its arrows blink) and a question of the
# survey. Each is measured over 10 s from the process's own user+system time
# and given as a percentage of one core. Runs against an Xvfb of its own.
#   bench/idle_cpu.sh [GAME]        (default: build/visamestari)
# Exit status 1 when a screen uses 2 % or more.
set -euo pipefail
cd "$(dirname "$0")/.."
game=$(realpath "${1:-build/visamestari}")
goal=2
seconds=10

. bench/own_xvfb.sh

# Three stored surveys, so that the answers by question have something to show.
for r in 1 2 3; do
  for q in $(seq 100); do
    if [ "$q" = 1 ]; then printf 'Pelaaja%s\r\n' "$r"; else printf 'vastaus %s\r\n' "$q"; fi
  done
done >"$work/vastot.dat"
printf '\r\n' >>"$work/vastot.dat"

(cd "$work" && exec "$game" 2>"$work/stderr") &
game_pid=$!
window=$(xdotool search --sync --onlyvisible --pid "$game_pid" | head -n1)
xdotool windowfocus "$window"

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{print $14 + $15}' "/proc/$game_pid/stat"; }
over=0
measure() {
  sleep 1 # let the screen settle
  local t0 t1 pct
  t0=$(cpu_ticks)
  sleep "$seconds"
  t1=$(cpu_ticks)
  pct=$(awk -v d=$((t1 - t0)) -v hz="$ticks" -v s="$seconds" 'BEGIN { printf "%.2f", 100 * d / hz / s }')
  printf '%-22s %6s %% of one core over %s s\n' "$1:" "$pct" "$seconds"
  awk -v p="$pct" -v g="$goal" 'BEGIN { exit !(p >= g) }' && over=1
  return 0
}

# The intro's pauses and drawing take about 12 s; keys before its title are
# thrown away.
sleep 14
xdotool key Return
sleep 0.5
xdotool key Return
measure "main menu"
xdotool key 3 Return
measure "answers by question"
xdotool key Escape
sleep 0.5
xdotool key 1 Return
measure "survey question"
# Esc, Esc abandons the survey; then Esc, Esc ends the program.
escape_until_end 4
[ "$over" = 0 ] || { echo "a screen used ${goal} % or more" >&2; exit 1; }
