#!/bin/sh
# Writes the template of the command line's messages (every text the sources
# mark with message(), messageFor() or messageId()) to OUT.pot. A new or
# changed message goes into a catalogue with
#   po/extract.sh /tmp/visamestari.pot && msgmerge -U po/fi.po /tmp/visamestari.pot
# and then its translation.
#   po/extract.sh OUT.pot
set -eu
out=$1
case $out in /*) ;; *) out=$(pwd)/$out ;; esac
cd "$(dirname "$0")/.."
# shellcheck disable=SC2046
xgettext --from-code=UTF-8 --language=C++ --keyword= --keyword=message --keyword=messageId \
  --keyword=messageFor:2,3 --package-name=visamestari --sort-by-file --no-location \
  -o "$out" $(find src -name '*.cpp' | sort)
