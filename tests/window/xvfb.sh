#!/bin/sh
# Starts or stops the X server that the window tests run against.
#   xvfb.sh start PIDFILE DISPLAYFILE [WxH]
#                                       starts an Xvfb (of a screen of WxH,
#                                       default 1280x1024) on a display that no
#                                       other server has, writes its name
#                                       (":N") to DISPLAYFILE once it answers
#   xvfb.sh stop PIDFILE                stops the server started that way
set -u

case "${1:-}" in
start)
  pidfile=$2
  displayfile=$3
  size=${4:-1280x1024}
  command -v Xvfb >/dev/null || { echo "Xvfb is not installed (package xvfb)" >&2; exit 1; }
  rm -f "$displayfile"
  # There before the server starts, so that the wait below can read it.
  : >"$pidfile.number"
  # -displayfd: the server takes the first free display itself, so servers
  # of other build folders or other people never collide with this one, and
  # writes its number to the descriptor once it accepts clients.
  # Detached and silent, so that the test run does not wait for its output.
  # -noreset: by default the server starts afresh whenever its last client
  # leaves, which would undo a keyboard layout that a test has just set.
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset \
    </dev/null >"$pidfile.log" 2>&1 3>"$pidfile.number" &
  echo $! >"$pidfile"
  # Only a hang takes 60 s.
  i=0
  while [ $i -lt 600 ]; do
    # The number is whole once its line has ended.
    if [ "$(wc -l <"$pidfile.number")" -ge 1 ]; then
      number=$(tr -dc 0-9 <"$pidfile.number")
      echo ":$number" >"$displayfile"
      echo "Xvfb (pid $(cat "$pidfile")) on :$number"
      exit 0
    fi
    if ! kill -0 "$(cat "$pidfile")" 2>/dev/null; then
      echo "Xvfb ended at once:" >&2
      cat "$pidfile.log" >&2
      exit 1
    fi
    sleep 0.1
    i=$((i + 1))
  done
  echo "Xvfb did not start within 60 s" >&2
  exit 1
  ;;
stop)
  pidfile=$2
  [ -f "$pidfile" ] || exit 0
  pid=$(cat "$pidfile")
  # Only the process recorded at start, and only while it is still an Xvfb.
  if grep -q Xvfb "/proc/$pid/cmdline" 2>/dev/null; then
    kill "$pid" 2>/dev/null
    # Ended once it is no Xvfb any more: a server that has exited has no
    # command line, even before whoever inherited it from the start's shell
    # has reaped it (which may take a while).
    i=0
    while grep -q Xvfb "/proc/$pid/cmdline" 2>/dev/null && [ $i -lt 100 ]; do
      sleep 0.1
      i=$((i + 1))
    done
    grep -q Xvfb "/proc/$pid/cmdline" 2>/dev/null && kill -KILL "$pid" 2>/dev/null
  fi
  rm -f "$pidfile" "$pidfile.number"
  ;;
*)
  echo "usage: xvfb.sh start PIDFILE DISPLAYFILE [WxH] | stop PIDFILE" >&2
  exit 2
  ;;
esac
