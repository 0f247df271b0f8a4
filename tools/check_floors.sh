#!/bin/sh
# The floors of the rooms, checked on the includes of every source file of
# the program and the replay runner. A file may include its own room and the
# rooms of lower floors, never a room beside it or above it:
#
#   0 platform
#   1 game, store
#   2 survey, results, browser
#   3 answers
#   4 shell
#   5 replay
#   6 main
#
# The libraries of the machine stay in the one backend file that wraps each
# of them: SDL, CUPS, libpng, libcurl, the POSIX file calls and the browser's.
#   tools/check_floors.sh [SOURCE_ROOT]
set -u
cd "${1:-.}" || exit 2

floor() {
  case "$1" in
    platform) echo 0 ;;
    game | store) echo 1 ;;
    survey | results | browser) echo 2 ;;
    answers) echo 3 ;;
    shell) echo 4 ;;
    replay) echo 5 ;;
    main) echo 6 ;;
    *) echo "" ;;
  esac
}

# The one file (or files) that may include a library of the machine.
library_allowed() {
  header="$1"
  file="$2"
  case "$header" in
    SDL*) [ "$file" = src/platform/sdl/sdl_backend.cpp ] ;;
    cups/*) [ "$file" = src/platform/cups/cups_printer.cpp ] ;;
    png.h) [ "$file" = src/platform/headless/shot.cpp ] ;;
    curl/*) [ "$file" = src/platform/dav/dav_room.cpp ] ;;
    emscripten*)
      [ "$file" = src/platform/web/web_backend.cpp ] || [ "$file" = src/platform/web/web_printer.cpp ] ||
        [ "$file" = src/platform/web/web_store.cpp ]
      ;;
    unistd.h | fcntl.h)
      # The window's sleep is woken through a pipe when a signal comes; the
      # answer tools ask whether standard input is a terminal; the printing
      # runs in a child process that it talks to through pipes.
      [ "$file" = src/platform/posix/posix_file_system.cpp ] || [ "$file" = src/platform/posix/data_folder.cpp ] ||
        [ "$file" = src/platform/sdl/sdl_backend.cpp ] || [ "$file" = src/platform/posix/terminal.cpp ] ||
        [ "$file" = src/platform/cups/cups_printer.cpp ]
      ;;
    sys/*)
      [ "$file" = src/platform/posix/posix_file_system.cpp ] || [ "$file" = src/platform/posix/data_folder.cpp ] ||
        [ "$file" = src/platform/cups/cups_printer.cpp ]
      ;;
    *) true ;;
  esac
}

dirs=src
[ -d replay ] && dirs="src replay"
files=$(find $dirs -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
[ -n "$files" ] || { echo "no sources under $(pwd)/src"; exit 2; }

bad=0
checked=0
for file in $files; do
  case "$file" in
    src/*) room=$(echo "$file" | cut -d/ -f2) ;;
    *) room=$(echo "$file" | cut -d/ -f1) ;;
  esac
  own=$(floor "$room")
  if [ -z "$own" ]; then
    echo "$file: room '$room' has no floor: add it to tools/check_floors.sh"
    bad=1
    continue
  fi
  includes=$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*\([<"][^>"]*[>"]\).*/\1/p' "$file")
  for inc in $includes; do
    checked=$((checked + 1))
    name=$(echo "$inc" | cut -c2- | sed 's/.$//')
    case "$inc" in
      \<*)
        if ! library_allowed "$name" "$file"; then
          echo "$file: includes <$name>, which only its backend file may use"
          bad=1
        fi
        continue
        ;;
    esac
    case "$name" in
      */*) target=$(echo "$name" | cut -d/ -f1) ;;
      *)
        echo "$file: includes \"$name\" without its room"
        bad=1
        continue
        ;;
    esac
    [ "$target" = "$room" ] && continue
    other=$(floor "$target")
    if [ -z "$other" ]; then
      echo "$file: includes \"$name\" from '$target', which is no room of the program"
      bad=1
    elif [ "$other" -ge "$own" ]; then
      echo "$file: $room (floor $own) includes \"$name\" from $target (floor $other)"
      bad=1
    fi
  done
done
[ "$checked" -gt 0 ] || { echo "no includes found"; exit 2; }
[ "$bad" -eq 0 ] && echo "floors hold: $checked includes checked"
exit "$bad"
