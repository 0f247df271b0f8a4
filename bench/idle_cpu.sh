#!/usr/bin/env bash
# Processor use of the game while it waits, on every kind of screen, beside
# the least an SDL2 program does to show a window and wait
# (build/bench/visamestari_minimal_window): asleep in SDL_WaitEvent for the
# screens that only wait for a key or a deadline, and changing its picture
# every 0.4 s for the two screens whose arrows blink. Each screen is measured
# over SECONDS (default 4) from the processor time of all the process's
# threads, as a percentage of one core, with the number of times per second
# the process woke up. Runs against an Xvfb of its own.
#   bench/idle_cpu.sh [GAME [MINIMAL]]
#     (default: build/visamestari, build/bench/visamestari_minimal_window)
# With SCREEN_SIZE=WxH the screen has that size and the game starts with
# --fullscreen and is given all of it, as a window manager would.
# Exit status 1 when a screen uses 2 % or more.
set -euo pipefail
cd "$(dirname "$0")/.."
game=$(realpath "${1:-build/visamestari}")
minimal=$(realpath "${2:-build/bench/visamestari_minimal_window}")
seconds=${SECONDS_PER_SCREEN:-4}
goal=2

. bench/own_xvfb.sh

# Processor nanoseconds of every thread of process $1, and its wake-ups
# (voluntary context switches).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'; }
wakeups() {
  cat /proc/"$1"/task/*/status 2>/dev/null |
    awk '/^voluntary_ctxt_switches/ { s += $2 } END { print s + 0 }'
}

# Sets $pct and $rate: the use of process $1 over $seconds.
sample() {
  local c0 c1 w0 w1
  c0=$(cpu_ns "$1")
  w0=$(wakeups "$1")
  sleep "$seconds"
  c1=$(cpu_ns "$1")
  w1=$(wakeups "$1")
  pct=$(awk -v d=$((c1 - c0)) -v s="$seconds" 'BEGIN { printf "%.3f", 100 * d / 1e9 / s }')
  rate=$(awk -v d=$((w1 - w0)) -v s="$seconds" 'BEGIN { printf "%.1f", d / s }')
}

# The yardstick, asleep and blinking.
declare -A base_pct base_rate
for mode in wait blink; do
  args=()
  [ "$mode" = blink ] && args=(--blink)
  "$minimal" "${args[@]}" 2>/dev/null &
  game_pid=$!
  xdotool search --sync --onlyvisible --pid "$game_pid" >/dev/null
  sleep 1
  sample "$game_pid"
  base_pct[$mode]=$pct
  base_rate[$mode]=$rate
  kill -TERM "$game_pid"
  wait "$game_pid" || true
  game_pid=""
done

# Three stored surveys, so that the browser has something to show.
for r in 1 2 3; do
  for q in $(seq 100); do
    if [ "$q" = 1 ]; then printf 'Pelaaja%s\r\n' "$r"; else printf 'vastaus %s\r\n' "$q"; fi
  done
done >"$work/vastot.dat"
printf '\r\n' >>"$work/vastot.dat"

printf '%-34s %9s %10s   %-24s %9s %7s\n' screen "% of core" "wakeups/s" "beside the minimal program" "% of core" ratio
over=0
# measure LABEL YARDSTICK (wait or blink)
measure() {
  sleep 0.7 # let the screen settle
  sample "$game_pid"
  local b=${base_pct[$2]} ratio
  ratio=$(awk -v a="$pct" -v b="$b" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')
  printf '%-34s %9s %10s   %-24s %9s %7s\n' "$1" "$pct" "$rate" \
    "$([ "$2" = blink ] && echo "blinking, ${base_rate[$2]}/s" || echo "asleep, ${base_rate[$2]}/s")" \
    "$b" "$ratio"
  awk -v p="$pct" -v g="$goal" 'BEGIN { exit !(p >= g) }' && over=1
  return 0
}

game_args=()
[ -n "${SCREEN_SIZE:-}" ] && game_args=(--fullscreen)
(cd "$work" && exec "$game" "${game_args[@]}" 2>"$work/stderr") &
game_pid=$!
started=$(date +%s.%N)
window=$(xdotool search --sync --onlyvisible --pid "$game_pid" | head -n1)
if [ -n "${SCREEN_SIZE:-}" ]; then
  xdotool windowmove "$window" 0 0 windowsize "$window" "${SCREEN_SIZE%x*}" "${SCREEN_SIZE#*x}"
  echo "full screen at $SCREEN_SIZE"
fi
xdotool windowfocus "$window"
seconds_save=$seconds
seconds=2
measure "intro: a pause" wait
seconds=$seconds_save
# The intro's pauses and drawing take about 12 s; keys before its title are
# thrown away.
sleep "$(awk -v s="$started" -v n="$(date +%s.%N)" 'BEGIN { d = 13 - (n - s); print (d > 0 ? d : 0) }')"
measure "intro: the title" wait
xdotool key Return
measure "welcome" wait
xdotool key Return
measure "main menu" wait
xdotool key 2 Return
measure "answers by player (arrows blink)" blink
xdotool key Return
measure "a player's answers" wait
xdotool key Escape
sleep 0.3
xdotool key Escape
sleep 0.3
xdotool key 3 Return
measure "answers by question (arrows blink)" blink
xdotool key Escape
sleep 0.3
xdotool key 1 Return
measure "survey question" wait
xdotool key Escape
measure "abort dialog" wait
xdotool key Escape
sleep 0.3
xdotool key 1 Return
measure "continue prompt" wait
# Any key but Enter starts again; then a whole survey, one letter an answer.
keys=(x M i t t a r i Return)
for _ in $(seq 99); do keys+=(a Return); done
xdotool key --delay 3 "${keys[@]}"
for _ in $(seq 100); do [ "$(wc -l <"$work/vastot.dat")" -gt 301 ] && break; sleep 0.05; done
seconds_save=$seconds
seconds=3
measure "analysis being prepared (5 s)" wait
seconds=$seconds_save
sleep 2
measure "analysis" wait
xdotool key Return
sleep 0.3
# The browser finds no answer file.
mv "$work/vastot.dat" "$work/vastot.kept"
xdotool key 2 Return
measure "message \"Ei vastauksia!\"" wait
xdotool key Return
sleep 0.3
escape_until_end 2
[ "$over" = 0 ] || { echo "a screen used ${goal} % or more" >&2; exit 1; }
