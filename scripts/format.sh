#!/usr/bin/env bash
# Formats every C++ source of the project in place, and its JavaScript with
# the prettier that scripts/setup.sh --tests installed.
cd "$(dirname "$0")/.." || exit 1
git ls-files '*.cpp' '*.h' | xargs clang-format -i
if [ -x node_modules/.bin/prettier ]; then
  node_modules/.bin/prettier --write --log-level warn .
else
  echo "format: no prettier in node_modules/ (scripts/setup.sh --tests installs it); the JavaScript is left as it is" >&2
fi
