#!/usr/bin/env bash
# Installs what building and playing need (only the missing packages), builds
# the game into build/ and starts it in the current directory (its answers go
# to ./vastot.dat). Arguments go to the game (scripts/play.sh --help). Its
# own lines go to standard error: standard output is the game's
# (scripts/play.sh --export csv > answers.csv).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
options=()
# A first build needs no test libraries; a folder that scripts/test.sh set up
# keeps its tests.
[ -f "$here/build/CMakeCache.txt" ] || options=(-DBUILD_TESTING=OFF)
"$here/scripts/setup.sh" --target visamestari build ${options[@]:+"${options[@]}"}
echo "starting $here/build/visamestari" >&2
exec "$here/build/visamestari" "$@"
