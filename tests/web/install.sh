#!/bin/sh
# Installs the browser tests' npm packages (puppeteer-core,
# selenium-webdriver and jsQR, as locked) into
# the given folder of the build, unless they are there already, and checks
# that the page to test has been built.
#   install.sh DEST SITE
set -eu
here=$(cd "$(dirname "$0")" && pwd)
dest=$1
site=$2
for f in index.html service-worker.js; do
  if [ ! -f "$site/$f" ]; then
    echo "no $site/$f: build the page first (scripts/web.sh)" >&2
    exit 1
  fi
done
mkdir -p "$dest"
if cmp -s "$here/package-lock.json" "$dest/package-lock.json" && [ -d "$dest/node_modules/puppeteer-core" ] &&
  [ -d "$dest/node_modules/selenium-webdriver" ]; then
  echo "puppeteer-core and selenium-webdriver are installed in $dest"
  exit 0
fi
cp "$here/package.json" "$here/package-lock.json" "$dest/"
cd "$dest"
npm ci --no-audit --no-fund --loglevel=error
