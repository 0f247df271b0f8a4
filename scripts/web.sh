#!/usr/bin/env bash
# Builds the browser version of the game into build-web/ (installing Debian's
# emscripten and the rest of the build when missing) and tells how to serve
# it. The page needs no server of its own: any static file server will do.
#   scripts/web.sh [BUILD_DIR [extra cmake options...]]   (default build-web)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR="${1:-build-web}"
shift || true
JOBS="${VISAMESTARI_JOBS:-$(nproc 2>/dev/null || echo 2)}"

scripts/setup.sh --web -

# Debian's emcc loads its JavaScript helpers from Debian's Node.js folder; a
# Node.js installed elsewhere does not look there by itself.
if [ -d /usr/share/nodejs ]; then
  export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
fi

echo "configuring $BUILD_DIR" >&2
# The web preset (Release, emscripten's toolchain), in BUILD_DIR.
emcmake cmake --preset web -B "$BUILD_DIR" "$@" >"$BUILD_DIR.configure.log" 2>&1 || {
  cat "$BUILD_DIR.configure.log" >&2
  exit 1
}
rm -f "$BUILD_DIR.configure.log"
echo "building $BUILD_DIR" >&2
cmake --build "$BUILD_DIR" -j"$JOBS"

cat <<END

The page is in $BUILD_DIR/site. Serve it, for example with
    python3 -m http.server -d $BUILD_DIR/site 8000
and open http://localhost:8000/ in a browser. To put it online, see "Putting the
browser version online" in docs/hosting.md.
END
