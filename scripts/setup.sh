#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need (only the
# missing ones), then configures and builds into the given folder.
#   scripts/setup.sh [BUILD_DIR [extra cmake options...]]
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake pkg-config
  libsdl2-dev libpng-dev zlib1g-dev libcups2-dev console-data
  libgtest-dev libgmock-dev libbenchmark-dev
  cups cups-client xvfb xdotool x11-xkb-utils x11-utils
  clang libclang-rt-14-dev clang-format
)

# The browser tests: Chromium, and Node.js with npm for puppeteer-core where
# the machine has no Node.js of its own. The browser build installs its own
# compiler (scripts/web.sh).
if [ "${VISAMESTARI_WEB_TESTS:-0}" = 1 ]; then
  PACKAGES+=(chromium)
  command -v npm >/dev/null || PACKAGES+=(nodejs npm)
fi

scripts/install_missing.sh "${PACKAGES[@]}"

BUILD_DIR="${1:-build}"
shift || true
JOBS="$(nproc 2>/dev/null || echo 2)"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$BUILD_DIR" -j"$JOBS"
