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
# Only the test command needs these (it sets VISAMESTARI_SETUP_TESTS=1): the
# export is read back by Python's csv and json modules and by LibreOffice.
TEST_PACKAGES=(python3 libreoffice-calc)
if [ "${VISAMESTARI_SETUP_TESTS:-0}" = 1 ]; then
  PACKAGES+=("${TEST_PACKAGES[@]}")
fi

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
}

install_missing

BUILD_DIR="${1:-build}"
shift || true
JOBS="$(nproc 2>/dev/null || echo 2)"
cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$BUILD_DIR" -j"$JOBS"
