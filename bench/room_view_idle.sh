#!/usr/bin/env bash
# What an open view costs while it looks at a shared room: the game's
# processor use and wake-ups on the view by player and the view by question,
# each over SECONDS (default 60), with the answers in a room of a private
# Apache httpd (started from the shipped configuration, as the room tests
# start it) and, beside it, with the same answers in a local file, where the
# view does not look; the room's requests per minute in the server's log
# meanwhile; and the main menu after the views, where nothing looks. Runs
# against an Xvfb of its own.
#   bench/room_view_idle.sh [GAME]      (default: build/visamestari)
set -euo pipefail
cd "$(dirname "$0")/.."
game=$(realpath "${1:-build/visamestari}")
seconds=${SECONDS_PER_VIEW:-60}

. bench/own_xvfb.sh
server="$work/httpd"
stop_server() { bash tests/room/httpd-fixture stop "$server" >/dev/null 2>&1 || true; }
trap 'stop_server; cleanup' EXIT
bash tests/room/httpd-fixture start "$server" deploy/apache >/dev/null
origin="http://127.0.0.1:$(cat "$server/port")"
room="$origin/huoneet/mittari/"
file="/huoneet/mittari/vastot.dat"

cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'; }
wakeups() {
  cat /proc/"$1"/task/*/status 2>/dev/null |
    awk '/^voluntary_ctxt_switches/ { s += $2 } END { print s + 0 }'
}
log_lines() { grep -c " $file " "$server/logs/access.log" || true; }

# Three stored surveys, in the room and in a folder.
mkdir -p "$work/local"
for r in 1 2 3; do
  for q in $(seq 100); do
    if [ "$q" = 1 ]; then printf 'Pelaaja%s\r\n' "$r"; else printf 'vastaus %s\r\n' "$q"; fi
  done
done >"$work/local/vastot.dat"
printf '\r\n' >>"$work/local/vastot.dat"
curl -sf -X MKCOL "$room" >/dev/null
curl -sf -T "$work/local/vastot.dat" "${room}vastot.dat" >/dev/null

printf '%-30s %-6s %9s %10s %13s\n' view answers "% of core" "wakeups/s" "requests/min"
# measure LABEL WHERE: the view open now, over $seconds.
measure() {
  sleep 3 # the view's start and its first look
  local c0 w0 l0 c1 w1 l1
  c0=$(cpu_ns "$game_pid") w0=$(wakeups "$game_pid") l0=$(log_lines)
  sleep "$seconds"
  c1=$(cpu_ns "$game_pid") w1=$(wakeups "$game_pid") l1=$(log_lines)
  awk -v c=$((c1 - c0)) -v w=$((w1 - w0)) -v l=$((l1 - l0)) -v s="$seconds" -v what="$1" -v where="$2" \
    'BEGIN { printf "%-30s %-6s %9.3f %10.1f %13.1f\n", what, where, 100 * c / 1e9 / s, w / s, 60 * l / s }'
}

for where in room local; do
  args=(--data-dir "$work/local")
  [ "$where" = room ] && args=(--room "$room")
  XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config" VISAMESTARI_TEST_HEADLESS_PACE=1 "$game" --window "${args[@]}" \
    2>"$work/stderr" &
  game_pid=$!
  window=$(xdotool search --sync --onlyvisible --pid "$game_pid" | head -n1)
  xdotool windowfocus "$window"
  sleep 1
  xdotool key Return
  sleep 0.5
  xdotool key Return
  sleep 0.5
  xdotool key 2 Return
  measure "answers by player" "$where"
  xdotool key Escape
  sleep 0.3
  xdotool key 3 Return
  measure "answers by question" "$where"
  xdotool key Escape
  measure "main menu (no view open)" "$where"
  escape_until_end 2
done
