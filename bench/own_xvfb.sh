# Sourced by the measurement scripts: a scratch folder in $work, an Xvfb of
# their own (DISPLAY set to it; its screen $SCREEN_SIZE, default 1280x1024),
# and a cleanup that stops it and the game
# ($game_pid) when the script ends.
work=$(mktemp -d)
xvfb_pid=""
game_pid=""
cleanup() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The server picks a free display number and tells it on descriptor 3.
Xvfb -displayfd 3 -screen 0 "${SCREEN_SIZE:-1280x1024}x24" -nolisten tcp -noreset 3>"$work/display" \
  </dev/null >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"

# Presses Escape N times, a moment apart, then waits for the game to end and
# fails the script unless it ended with status 0.
escape_until_end() {
  local i
  for i in $(seq "$1"); do
    [ "$i" -gt 1 ] && sleep 0.3
    xdotool key Escape
  done
  local status=0
  wait "$game_pid" || status=$?
  game_pid=""
  [ "$status" = 0 ] || { echo "the game ended with status $status" >&2; exit 1; }
}
