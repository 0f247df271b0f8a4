#!/usr/bin/env bash
# Installs the Debian packages that are missing, then configures and builds.
#   scripts/setup.sh [--tests] [--web] [--target T]... [BUILD_DIR [cmake options...]]
# The packages are those of scripts/play-packages.txt, with --tests those of
# scripts/test-packages.txt as well, with --web those of the browser build
# (scripts/web-packages.txt) and npm. With BUILD_DIR "-" it only installs;
# with --target it builds only those targets. With --tests it also installs
# the JavaScript checks (eslint, prettier) from npm into node_modules/, as
# package-lock.json pins them. One line per step; make's
# progress is kept to one line. All of it goes to standard error, so that
# standard output is left to what is run after it (scripts/play.sh).
# Where there is no apt-get (not Debian or a relative of it) nothing is
# installed: it names the packages and stops. VISAMESTARI_NO_INSTALL=1 skips
# the installing where the packages come some other way.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
cd "$here"

lists=(scripts/play-packages.txt)
targets=()
js_tools=0
needs_npm=0
while [ $# -gt 0 ]; do
  case "$1" in
    --tests) lists+=(scripts/test-packages.txt); js_tools=1; needs_npm=1; shift ;;
    --web) lists+=(scripts/web-packages.txt); needs_npm=1; shift ;;
    --target) targets+=("$2"); shift 2 ;;
    *) break ;;
  esac
done
BUILD_DIR="${1:-build}"
shift || true

packages=()
for list in "${lists[@]}"; do
  while read -r p _; do
    case "$p" in "" | "#"*) continue ;; esac
    packages+=("$p")
  done <"$list"
done
# npm comes with Debian's package of that name or inside another Node.js
# (which conflicts with Debian's): only a missing command is installed. The
# JavaScript checks and the page's own packages (the browser build) come
# through it.
if [ "$needs_npm" = 1 ] && ! command -v npm >/dev/null; then packages+=(npm); fi

install_missing() {
  [ "${VISAMESTARI_NO_INSTALL:-0}" = 1 ] && return 0
  if ! command -v apt-get >/dev/null || ! command -v dpkg-query >/dev/null; then
    echo "setup: this system has no apt-get, so nothing can be installed from here." >&2
    echo "setup: install these (Debian's names; your system's may differ), then run again" >&2
    echo "setup: with VISAMESTARI_NO_INSTALL=1:" >&2
    echo "  ${packages[*]}" >&2
    exit 1
  fi
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}" >&2
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || {
      echo "setup: installing needs root or sudo; install these as root: ${missing[*]}" >&2
      exit 1
    }
    sudo=(sudo)
  fi
  # Another apt-get (an update running in the background, another build)
  # may hold the package lock for a while: wait for it rather than fail.
  local apt=(apt-get -o DPkg::Lock::Timeout=900 -o APT::Get::Assume-Yes=true -qq)
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "${apt[@]}" update >/dev/null
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "${apt[@]}" install --no-install-recommends \
    "${missing[@]}" >/dev/null
}

# make's "[ 42%] Building ..." lines become one line that counts up (on a
# terminal; elsewhere one line at each quarter); its other lines (the
# compiler's warnings and errors) pass through.
progress() {
  local label=$1 shown=-1 line pct
  while IFS= read -r line; do
    if [[ $line =~ ^\[\ *([0-9]+)%\] ]]; then
      pct=${BASH_REMATCH[1]}
      if [ -t 2 ]; then
        printf '\r%s: %3d%%' "$label" "$pct" >&2
        shown=$pct
      elif [ $((pct / 25)) -gt $((shown < 0 ? -1 : shown / 25)) ]; then
        echo "$label: $pct%" >&2
        shown=$pct
      fi
    elif [[ $line != "Consolidate compiler generated dependencies"* ]]; then
      [ -t 2 ] && [ "$shown" -ge 0 ] && printf '\r\033[K' >&2
      echo "$line" >&2
    fi
  done
  [ -t 2 ] && [ "$shown" -ge 0 ] && printf '\n' >&2
  return 0
}

# The locked npm packages, unless the same lock was installed last time. No
# terminal is needed, and root may install them (as in CI).
install_js_tools() {
  [ "${VISAMESTARI_NO_INSTALL:-0}" = 1 ] && return 0
  [ "$js_tools" = 1 ] || return 0
  local stamp=node_modules/.visamestari-lock
  cmp -s package-lock.json "$stamp" && return 0
  echo "installing the JavaScript checks from npm" >&2
  npm ci --no-audit --no-fund --no-progress --loglevel=error >&2
  cp package-lock.json "$stamp"
}

install_missing
install_js_tools
[ "$BUILD_DIR" = "-" ] && exit 0

JOBS="${VISAMESTARI_JOBS:-$(nproc 2>/dev/null || echo 2)}"
echo "configuring $BUILD_DIR${*:+ ($*)}" >&2
cmake -S . -B "$BUILD_DIR" "$@" >"$BUILD_DIR.configure.log" 2>&1 || {
  cat "$BUILD_DIR.configure.log" >&2
  exit 1
}
rm -f "$BUILD_DIR.configure.log"
echo "building $BUILD_DIR${targets[*]:+ (${targets[*]})}" >&2
cmake --build "$BUILD_DIR" -j"$JOBS" ${targets[@]:+--target "${targets[@]}"} 2>&1 |
  progress "building $BUILD_DIR"
exit "${PIPESTATUS[0]}"
