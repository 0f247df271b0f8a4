#!/bin/sh
# Fails when the executable BINARY needs a shared library whose name contains
# one of the given words (case-insensitive), or when it needs none at all
# (then it could not be read).
#   tools/check_linked.sh BINARY WORD...
set -u
binary="$1"
shift
needed=$(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
if [ -z "$needed" ]; then
  echo "$binary: no needed libraries could be read"
  exit 2
fi
bad=0
for word in "$@"; do
  for lib in $needed; do
    if echo "$lib" | grep -qi -- "$word"; then
      echo "$binary needs $lib"
      bad=1
    fi
  done
done
[ "$bad" -eq 0 ] && echo "$binary needs only:" $needed
exit "$bad"
