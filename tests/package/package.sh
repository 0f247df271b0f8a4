#!/bin/sh
# The game as a packager and a user see it.
#   package.sh install BUILD DESTDIR ID VERSION   cmake --install into DESTDIR
#                                                 (prefix /usr), every file in
#                                                 its place, --version, the
#                                                 Finnish help from the
#                                                 installed catalogue
#   package.sh deb BUILD OUTDIR                   cpack -G DEB, its dependencies,
#                                                 its program's --version,
#                                                 lintian without errors or
#                                                 warnings but the overridden
#   package.sh hardening PROGRAM                  readelf: bind-now, RELRO, PIE,
#                                                 stack protector, fortified calls
#   package.sh metainfo FILE HOMEPAGE BUGS SOURCE appstreamcli --pedantic clean,
#                                                 the URLs as configured
#   package.sh options DESTDIR                    every option the installed
#                                                 --help lists is in both
#                                                 manual pages and the README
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
  for f in games/visamestari bin/visamestari libexec/visamestari/visamestari-game share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
    share/man/man6/visamestari.6.gz share/man/fi/man6/visamestari.6.gz \
    share/locale/fi/LC_MESSAGES/visamestari.mo share/doc/visamestari/copyright \
    share/doc/visamestari/changelog.gz share/lintian/overrides/visamestari; do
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
  # The program finds its catalogue where it is installed, whatever prefix
  # the build was configured with.
  usage=$(env -u TEXTDOMAINDIR LANGUAGE=fi LC_ALL=C.UTF-8 "$dest/usr/bin/visamestari" --help | head -n1)
  [ "$usage" = "Käyttö: visamestari [VALITSIN]..." ] || { echo "--help under fi says '$usage'" >&2; exit 1; }
  # The command does the answer tools without the libraries of the window,
  # the printer, the rooms and the workbook, and hands the game's command
  # lines to the game, which speaks the catalogue's Finnish from its folder.
  needed=$(readelf -dW "$dest/usr/games/visamestari" | grep NEEDED)
  case "$needed" in *SDL* | *cups* | *curl* | *xlsxwriter* | *qrencode*) echo "the command loads: $needed" >&2; exit 1 ;; esac
  game=$(env -u DISPLAY -u WAYLAND_DISPLAY -u TEXTDOMAINDIR LANGUAGE=fi LC_ALL=C.UTF-8 \
    "$dest/usr/bin/visamestari" --data-dir "$dest" 2>&1 || true)
  case "$game" in *"ei näyttöä"*) ;; *) echo "the game's command line says '$game'" >&2; exit 1 ;; esac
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
  for lib in libsdl2 libcups2 libcurl4 libqrencode4 libc6; do
    case "$depends" in *"$lib"*) ;; *) echo "no dependency on $lib" >&2; exit 1 ;; esac
  done
  # What the package holds runs: its own (stripped) program, found through
  # the link in bin/.
  dpkg-deb -x "$deb" "$out/root"
  packaged=$("$out/root/usr/bin/visamestari" --version) || { echo "the packaged program fails" >&2; exit 1; }
  echo "packaged: ${packaged%%
*}"
  # No error and no warning: the one accepted warning is overridden in the
  # package, with its reason, and must be seen as overridden (an override
  # that no longer matches is a fault too).
  # lintian exits 1 when it reports an error and 2 when it could not check
  # the package at all; either fails the test.
  lintian_status=0
  lintian --tag-display-limit 0 --show-overrides "$deb" >"$out/lintian.log" 2>&1 || lintian_status=$?
  cat "$out/lintian.log"
  if [ "$lintian_status" -ne 0 ] || grep -q '^[EW]: ' "$out/lintian.log"; then
    echo "lintian found errors or warnings, or did not run (status $lintian_status)" >&2
    exit 1
  fi
  grep -q '^O: visamestari: package-section-games-but-has-usr-bin' "$out/lintian.log" ||
    { echo "the lintian override was not used" >&2; exit 1; }
  sh "$0" hardening "$out/root/usr/games/visamestari"
  ;;
hardening)
  program=$2
  dynamic=$(readelf -dW "$program")
  symbols=$(readelf --dyn-syms -W "$program")
  headers=$(readelf -lW "$program")
  fail=0
  check() { # what, then a command that succeeds when it is there
    what=$1
    shift
    if "$@"; then echo "hardening: $what"; else echo "hardening: NO $what (packages come from a Release build)" >&2; fail=1; fi
  }
  check "bind-now (BIND_NOW)" sh -c 'printf "%s\n" "$1" | grep -q "(FLAGS).*BIND_NOW"' sh "$dynamic"
  check "RELRO (GNU_RELRO)" sh -c 'printf "%s\n" "$1" | grep -q GNU_RELRO' sh "$headers"
  check "PIE" sh -c 'printf "%s\n" "$1" | grep -q "(FLAGS_1).*PIE"' sh "$dynamic"
  check "stack protector (__stack_chk_fail)" sh -c 'printf "%s\n" "$1" | grep -q " __stack_chk_fail"' sh "$symbols"
  fortified=$(printf '%s\n' "$symbols" | grep -oE ' __[a-z]+_chk@[A-Z_0-9.]+' | sort -u | tr -d ' ' | tr '\n' ' ')
  check "_FORTIFY_SOURCE (${fortified% })" test -n "$fortified"
  exit $fail
  ;;
metainfo)
  file=$2
  # appstreamcli exits 0 with infos and pedantic notes; none may be there.
  # The validator of Debian 12 (AppStream 0.16) predates the <developer>
  # element of AppStream 1.0, which replaced developer_name: its
  # "unknown-tag developer" is the one note taken.
  report=$(appstreamcli validate --no-net --pedantic "$file" 2>&1) || { echo "$report" >&2; exit 1; }
  echo "$report"
  notes=$(printf '%s\n' "$report" | grep -E '^[EWIP]: ' | grep -v ': unknown-tag developer$' || true)
  [ -z "$notes" ] || { echo "appstreamcli notes: $notes" >&2; exit 1; }
  for url in "homepage\">$3<" "bugtracker\">$4<" "vcs-browser\">$5<"; do
    grep -qF "<url type=\"$url/url>" "$file" || { echo "no <url type=\"$url/url>" >&2; exit 1; }
  done
  ;;
options)
  dest=$2
  readme=$(dirname "$0")/../../README.md
  options=$(LC_ALL=C.UTF-8 "$dest/usr/bin/visamestari" --help | grep -oE '^ +(-[a-z], )?--[a-z-]+' | sed 's/.*--/--/' | sort -u)
  [ -n "$options" ] || { echo "--help lists no options" >&2; exit 1; }
  missing=0
  for page in "$dest/usr/share/man/man6/visamestari.6.gz" "$dest/usr/share/man/fi/man6/visamestari.6.gz"; do
    text=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null)
    for o in $options; do
      printf '%s\n' "$text" | grep -qe "$o\([^a-z-]\|$\)" || { echo "$page does not name $o" >&2; missing=1; }
    done
  done
  for o in $options; do
    grep -qe "\`$o[ \`]" "$readme" || { echo "README.md does not name $o" >&2; missing=1; }
  done
  exit $missing
  ;;
*)
  echo "usage: package.sh install BUILD DESTDIR ID VERSION | deb BUILD OUTDIR |" \
    "hardening PROGRAM | metainfo FILE HOMEPAGE BUGS SOURCE | options DESTDIR" >&2
  exit 2
  ;;
esac
