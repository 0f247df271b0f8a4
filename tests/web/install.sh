#!/bin/sh
# Installs the browser tests' npm packages (puppeteer-core, as locked) into
# the given folder of the build, unless they are there already.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
dest=$1
mkdir -p "$dest"
if cmp -s "$here/package-lock.json" "$dest/package-lock.json" && [ -d "$dest/node_modules/puppeteer-core" ]; then
  echo "puppeteer-core is installed in $dest"
  exit 0
fi
cp "$here/package.json" "$here/package-lock.json" "$dest/"
cd "$dest"
npm ci --no-audit --no-fund --loglevel=error
