#!/bin/sh
# Starts or stops the X server that the window tests run against.
#   xvfb.sh start :N PIDFILE   starts Xvfb on :N, returns once it answers
#   xvfb.sh stop PIDFILE       stops the server started that way
set -u

case "${1:-}" in
start)
  display=$2
  pidfile=$3
  number=${display#:}
  if [ -e "/tmp/.X${number}-lock" ] && kill -0 "$(tr -d ' ' <"/tmp/.X${number}-lock")" 2>/dev/null; then
    echo "display $display is taken by another X server (pid $(tr -d ' ' <"/tmp/.X${number}-lock"))" >&2
    exit 1
  fi
  command -v Xvfb >/dev/null || { echo "Xvfb is not installed (package xvfb)" >&2; exit 1; }
  command -v xdpyinfo >/dev/null || { echo "xdpyinfo is not installed (package x11-utils)" >&2; exit 1; }
  # Detached and silent, so that the test run does not wait for its output.
  # -noreset: by default the server starts afresh whenever its last client
  # leaves, which would undo a keyboard layout that a test has just set.
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp -noreset </dev/null >"$pidfile.log" 2>&1 &
  echo $! >"$pidfile"
  i=0
  while [ $i -lt 100 ]; do
    if xdpyinfo -display "$display" >/dev/null 2>&1; then exit 0; fi
    if ! kill -0 "$(cat "$pidfile")" 2>/dev/null; then
      echo "Xvfb on $display ended at once:" >&2
      cat "$pidfile.log" >&2
      exit 1
    fi
    sleep 0.1
    i=$((i + 1))
  done
  echo "Xvfb on $display did not answer within 10 s" >&2
  exit 1
  ;;
stop)
  pidfile=$2
  [ -f "$pidfile" ] || exit 0
  pid=$(cat "$pidfile")
  kill "$pid" 2>/dev/null
  i=0
  while kill -0 "$pid" 2>/dev/null && [ $i -lt 50 ]; do
    sleep 0.1
    i=$((i + 1))
  done
  rm -f "$pidfile"
  ;;
*)
  echo "usage: xvfb.sh start :N PIDFILE | stop PIDFILE" >&2
  exit 2
  ;;
esac
