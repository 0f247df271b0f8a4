#!/bin/sh
# Every source file of the program and the replay runner is named in the
# explicit source lists of the CMake files, so that none lies unbuilt.
#   tools/check_sources_listed.sh [SOURCE_ROOT]
set -u
cd "${1:-.}" || exit 2
lists=$(find src replay web -name CMakeLists.txt -o -name '*.cmake' 2>/dev/null)
[ -n "$lists" ] || { echo "no CMake files under $(pwd)"; exit 2; }
bad=0
checked=0
for file in $(find src replay -name '*.cpp' | sort); do
  checked=$((checked + 1))
  # Named relative to the folder of its CMake file: src/ or replay/.
  name=${file#src/}
  name=${name#replay/}
  pattern="(^|[[:space:]/\"])$(echo "$name" | sed 's/[.]/[.]/g')([[:space:]\")]|\$)"
  if ! grep -qE -- "$pattern" $lists; then
    echo "$file is in no source list"
    bad=1
  fi
done
[ "$bad" -eq 0 ] && echo "all $checked source files are listed"
exit "$bad"
