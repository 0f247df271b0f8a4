#!/bin/sh
# The floors of the rooms, checked on the includes of every source file of
# the program and the replay runner. A file may include its own room and the
# rooms of lower floors, never a room beside it or above it:
#
#   0 platform (the portable layer)
#   1 store
#   2 game
#   3 survey, results, browser
#   4 answers
#   5 shell
#   6 replay
#   7 main
#
# Beside the portable platform stand the folders of the machine's libraries,
# src/platform/posix, sdl, cups, web, headless and dav. Each includes only the
# portable platform and its own files, and only the mains (main/), the replay
# runner and the tests include it, so that no room depends on a machine. The
# machine's own headers stay in the folder that wraps them: SDL and X11 in
# sdl/, CUPS in cups/, libpng in headless/, emscripten in web/, libcurl in
# dav/, and the POSIX calls in posix/ and in the two folders that need a pipe
# or a child process of their own (sdl/, cups/).
#   tools/check_floors.sh [SOURCE_ROOT]
set -u
cd "${1:-.}" || exit 2

dirs=src
[ -d replay ] && dirs="src replay"
files=$(find $dirs -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
[ -n "$files" ] || {
  echo "no sources under $(pwd)/src"
  exit 2
}

# One awk for every file: the check runs in the unit label, and a process
# per include would cost seconds.
# shellcheck disable=SC2086
exec awk '
BEGIN {
  floor["platform"] = 0
  floor["store"] = 1
  floor["game"] = 2
  floor["survey"] = 3; floor["results"] = 3; floor["browser"] = 3
  floor["answers"] = 4
  floor["shell"] = 5
  floor["replay"] = 6
  floor["main"] = 7
  split("posix sdl cups web headless dav", m, " ")
  for (i in m) machine["platform/" m[i]] = 1
  # Who may include a machine folder besides itself (the tests are not
  # checked here: they may include every room).
  includesMachines["main"] = 1
  includesMachines["replay"] = 1
  bad = 0
  checked = 0
}

# The room of a path below the source root ("src/..." or "replay/...") or of
# an include ("store/answer_file.h"): its first folder, or the machine folder
# for a path under platform/ that has one more folder.
function roomOf(path, n, part) {
  n = split(path, part, "/")
  if (part[1] == "platform" && n > 2) return "platform/" part[2]
  return part[1]
}

function fail(text) {
  print FILENAME ": " text
  bad = 1
}

# The machine folder (or folders) whose files alone may include a header of
# the machine; empty for a header that any file may include.
function ownerOf(header) {
  if (header ~ /^SDL/ || header ~ /^X11\//) return " platform/sdl "
  if (header ~ /^cups\//) return " platform/cups "
  if (header == "png.h") return " platform/headless "
  if (header ~ /^curl\//) return " platform/dav "
  if (header ~ /^emscripten/) return " platform/web "
  # The window wakes its sleep through a pipe when a signal comes; the
  # printing runs in a child process that it talks to through pipes.
  if (header ~ /^(unistd|fcntl|poll|dirent)\.h$/) return " platform/posix platform/sdl platform/cups "
  if (header ~ /^sys\//) return " platform/posix platform/cups "
  return ""
}

FNR == 1 {
  path = FILENAME
  if (path ~ /^src\//) path = substr(path, 5)
  room = roomOf(path)
  known = (room in floor) || (room in machine)
  if (!known) fail("room \047" room "\047 has no floor: add it to tools/check_floors.sh")
}

known && /^[ \t]*#[ \t]*include[ \t]*[<"]/ {
  line = $0
  sub(/^[ \t]*#[ \t]*include[ \t]*/, "", line)
  quote = substr(line, 1, 1)
  close_ = quote == "<" ? ">" : "\""
  name = substr(line, 2)
  end = index(name, close_)
  if (end == 0) next
  name = substr(name, 1, end - 1)
  checked++

  if (quote == "<") {
    owners = ownerOf(name)
    if (owners != "" && index(owners, " " room " ") == 0)
      fail("includes <" name ">, which only" owners "may use")
    next
  }
  if (index(name, "/") == 0) {
    fail("includes \"" name "\" without its room")
    next
  }
  target = roomOf(name)
  if (target == room) next
  if (target in machine) {
    if (!(room in includesMachines))
      fail("includes \"" name "\" from the machine folder " target \
           ", which only main, replay, the tests and " target " itself may include")
    next
  }
  if (!(target in floor)) {
    fail("includes \"" name "\" from \047" target "\047, which is no room of the program")
    next
  }
  if (room in machine) {
    if (target != "platform")
      fail("the machine folder " room " includes \"" name "\" from " target \
           ": it includes only the portable platform and its own files")
    next
  }
  if (floor[target] >= floor[room])
    fail(room " (floor " floor[room] ") includes \"" name "\" from " target \
         " (floor " floor[target] ")")
}

END {
  if (checked == 0) {
    print "no includes found"
    exit 2
  }
  if (bad == 0) print "floors hold: " checked " includes checked"
  exit bad
}
' $files
