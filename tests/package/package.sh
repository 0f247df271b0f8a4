#!/bin/sh
# The game as a packager and a user see it.
#   package.sh install BUILD DESTDIR ID VERSION   cmake --install into DESTDIR
#                                                 (prefix /usr), every file in
#                                                 its place, --version
#   package.sh deb BUILD OUTDIR                   cpack -G DEB, its dependencies,
#                                                 its program's --version,
#                                                 lintian without errors
set -eu

case "${1:-}" in
install)
  build=$2
  dest=$3
  id=$4
  version=$5
  rm -rf "$dest"
  DESTDIR="$dest" cmake --install "$build" --prefix /usr >/dev/null
  missing=0
  for f in games/visamestari bin/visamestari share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
    share/man/man6/visamestari.6.gz share/doc/visamestari/copyright \
    share/doc/visamestari/changelog.gz; do
    [ -f "$dest/usr/$f" ] || { echo "missing: /usr/$f" >&2; missing=1; }
  done
  for size in 16 22 24 32 48 64 128 256; do
    icon="$dest/usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
    # The PNG header tells the size: width and height at bytes 16..23.
    got=$(od -An -tu1 -j16 -N8 "$icon" 2>/dev/null | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }')
    [ "$got" = "${size}x${size}" ] || { echo "icon $size: $icon is '$got'" >&2; missing=1; }
  done
  [ "$missing" = 0 ] || exit 1
  first=$("$dest/usr/bin/visamestari" --version | head -n1)
  [ "$first" = "visamestari $version" ] || { echo "--version says '$first'" >&2; exit 1; }
  echo "installed into $dest: $(find "$dest" -type f | wc -l) files; $first"
  ;;
deb)
  build=$2
  out=$3
  rm -rf "$out"
  mkdir -p "$out"
  cpack -G DEB -B "$out" --config "$build/CPackConfig.cmake" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log" >&2; exit 1; }
  deb=$(ls "$out"/*.deb)
  depends=$(dpkg-deb -f "$deb" Depends)
  echo "$(basename "$deb"): Depends: $depends"
  for lib in libsdl2 libcups2 libc6; do
    case "$depends" in *"$lib"*) ;; *) echo "no dependency on $lib" >&2; exit 1 ;; esac
  done
  # What the package holds runs: its own (stripped) program, found through
  # the link in bin/.
  dpkg-deb -x "$deb" "$out/root"
  packaged=$("$out/root/usr/bin/visamestari" --version) || { echo "the packaged program fails" >&2; exit 1; }
  echo "packaged: ${packaged%%
*}"
  # The warnings are listed (the README says which are accepted and why);
  # an error fails.
  # lintian exits 1 when it reports an error and 2 when it could not check
  # the package at all; either fails the test.
  lintian_status=0
  lintian --tag-display-limit 0 "$deb" >"$out/lintian.log" 2>&1 || lintian_status=$?
  cat "$out/lintian.log"
  if [ "$lintian_status" -ne 0 ] || grep -q '^E: ' "$out/lintian.log"; then
    echo "lintian found errors or did not run (status $lintian_status)" >&2
    exit 1
  fi
  ;;
*)
  echo "usage: package.sh install BUILD DESTDIR ID VERSION | deb BUILD OUTDIR" >&2
  exit 2
  ;;
esac
