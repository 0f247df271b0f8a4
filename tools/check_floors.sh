#!/bin/sh
# The floors of the layers, checked on the includes of every source file of
# the program and the replay runner. A file may include its own layer and the
# layers of lower floors, never a layer beside it or above it. The floors are
# written once, in the table of docs/architecture.md (a row "| N | `layer` |"
# for each), and the machine folders in the table below it (a row
# "| `platform/NAME/` |" for each): both are read from there.
#
# Beside the portable platform stand the folders of the machine's libraries
# (src/platform/NAME/). Each includes only the portable platform and its own
# files, and only the mains (main/), the replay runner and the tests include
# it, so that no layer depends on a machine. The machine's own headers stay in the folder that wraps them: SDL and X11 in
# sdl/, CUPS in cups/, libpng in headless/, emscripten in web/, libcurl in
# dav/, GNU gettext in gettext/, libqrencode in qrencode/, and the POSIX calls in posix/ and in the two folders that need a pipe
# or a child process of their own (sdl/, cups/).
#   tools/check_floors.sh [SOURCE_ROOT [TABLE]]
# TABLE is docs/architecture.md beside this script unless given.
set -u
table=${2:-$(dirname "$0")/../docs/architecture.md}
[ -r "$table" ] || {
  echo "cannot read the floors from $table"
  exit 2
}
case $table in /*) ;; *) table=$(pwd)/$table ;; esac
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
exec awk -v table="$table" '
# The text between the first pair of backquotes of a table cell.
function quoted(cell) {
  if (!match(cell, /`[^`]+`/)) return ""
  return substr(cell, RSTART + 1, RLENGTH - 2)
}

BEGIN {
  floors = 0
  while ((getline row < table) > 0) {
    if (row !~ /^[ \t]*\|/) continue
    split(row, cell, "|")
    if (cell[2] ~ /^[ \t]*[0-9]+[ \t]*$/ && quoted(cell[3]) ~ /^[a-z_]+$/) {
      floor[quoted(cell[3])] = cell[2] + 0
      floors++
    } else if (quoted(cell[2]) ~ /^platform\/[a-z_]+\/$/) {
      name = quoted(cell[2])
      machine[substr(name, 1, length(name) - 1)] = 1
    }
  }
  close(table)
  if (floors == 0) {
    print "no floors in " table ": its table has no row \"| N | `layer` |\""
    noTable = 1
    exit 2
  }
  # Who may include a machine folder besides itself (the tests are not
  # checked here: they may include every layer).
  includesMachines["main"] = 1
  includesMachines["replay"] = 1
  bad = 0
  checked = 0
}

# The layer of a path below the source root ("src/..." or "replay/...") or of
# an include ("store/answer_file.h"): its first folder, or the machine folder
# for a path under platform/ that has one more folder.
function layerOf(path, n, part) {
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
  if (header == "libintl.h") return " platform/gettext "
  if (header == "qrencode.h") return " platform/qrencode "
  # The window wakes its sleep through a pipe when a signal comes; the
  # printing runs in a child process that it talks to through pipes.
  if (header ~ /^(unistd|fcntl|poll|dirent)\.h$/) return " platform/posix platform/sdl platform/cups "
  if (header ~ /^sys\//) return " platform/posix platform/cups "
  return ""
}

FNR == 1 {
  path = FILENAME
  if (path ~ /^src\//) path = substr(path, 5)
  layer = layerOf(path)
  known = (layer in floor) || (layer in machine)
  if (!known)
    fail("the folder \047" layer "\047 is no layer and no machine folder: add it to a table of docs/architecture.md")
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
    if (owners != "" && index(owners, " " layer " ") == 0)
      fail("includes <" name ">, which only" owners "may use")
    next
  }
  if (index(name, "/") == 0) {
    fail("includes \"" name "\" without its layer")
    next
  }
  target = layerOf(name)
  if (target == layer) next
  if (target in machine) {
    if (!(layer in includesMachines))
      fail("includes \"" name "\" from the machine folder " target \
           ", which only main, replay, the tests and " target " itself may include")
    next
  }
  if (!(target in floor)) {
    fail("includes \"" name "\" from \047" target "\047, which is no layer of the program")
    next
  }
  if (layer in machine) {
    if (target != "platform")
      fail("the machine folder " layer " includes \"" name "\" from " target \
           ": it includes only the portable platform and its own files")
    next
  }
  if (floor[target] >= floor[layer])
    fail(layer " (floor " floor[layer] ") includes \"" name "\" from " target \
         " (floor " floor[target] ")")
}

END {
  if (noTable) exit 2
  if (checked == 0) {
    print "no includes found"
    exit 2
  }
  if (bad == 0) print "floors hold: " checked " includes checked"
  exit bad
}
' $files
