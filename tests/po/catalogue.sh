#!/bin/sh
# Every message of the sources has its translation in each catalogue, and
# each catalogue compiles with its formats checked.
#   tests/po/catalogue.sh SOURCE_ROOT LANG...
set -eu
root=$1
shift
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sh "$root/po/extract.sh" "$tmp/visamestari.pot"
status=0
for lang in "$@"; do
  msgfmt --check -o /dev/null "$root/po/$lang.po" || status=1
  # Untranslated and fuzzy entries count as missing.
  msgcmp "$root/po/$lang.po" "$tmp/visamestari.pot" || status=1
done
exit $status
