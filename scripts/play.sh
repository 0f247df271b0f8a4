#!/usr/bin/env bash
# Sets everything up, builds, and starts the game in the current directory
# (its answers go to ./vastot.dat).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/setup.sh" "$here/build" >/dev/null
exec "$here/build/visamestari"
