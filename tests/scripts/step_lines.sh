#!/bin/sh
# The scripts say their steps on standard error and leave standard output to
# what they run: `scripts/play.sh --export csv > answers.csv` gives the CSV
# alone. A copy of the scripts runs in a temporary tree with a stand-in for
# cmake (which prints as make does) and for the game.
#   step_lines.sh SOURCE_DIR
set -eu
src=$1
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/scripts" "$tree/bin" "$tree/build"
cp "$src"/scripts/play.sh "$src"/scripts/setup.sh "$src"/scripts/web.sh "$src"/scripts/*-packages.txt \
  "$tree/scripts/"
cat >"$tree/bin/cmake" <<'END'
#!/bin/sh
case " $* " in
  *" --build "*) echo "[ 50%] Building CXX object x.o"; echo "[100%] Built target visamestari" ;;
  *) echo "-- Configuring done" ;;
esac
END
printf '#!/bin/sh\nexec "$@"\n' >"$tree/bin/emcmake"
printf '#!/bin/sh\nprintf "Pelaaja,K2\\r\\np1,a\\r\\n"\n' >"$tree/build/visamestari"
chmod +x "$tree/bin/cmake" "$tree/bin/emcmake" "$tree/build/visamestari"
: >"$tree/build/CMakeCache.txt"
export PATH="$tree/bin:$PATH" VISAMESTARI_NO_INSTALL=1

bad=0
expect() {  # expect WHAT FILE CMP CONTENT
  if ! eval "$3"; then
    echo "FAIL: $1"
    echo "--- $2:"
    cat "$2"
    bad=1
  fi
}

"$tree/scripts/play.sh" --export csv >"$tree/out" 2>"$tree/err"
printf 'Pelaaja,K2\r\np1,a\r\n' >"$tree/csv"
expect "play.sh: standard output is the game's alone" "$tree/out" 'cmp -s "$tree/out" "$tree/csv"'
for step in "configuring build" "building build (visamestari)" "starting $tree/build/visamestari"; do
  expect "play.sh: '$step' on standard error" "$tree/err" 'grep -qxF "$step" "$tree/err"'
done

(cd "$tree" && scripts/web.sh build-web >"$tree/out" 2>"$tree/err")
for step in "configuring build-web" "building build-web"; do
  expect "web.sh: '$step' on standard error" "$tree/err" 'grep -qxF "$step" "$tree/err"'
  expect "web.sh: '$step' not on standard output" "$tree/out" '! grep -qxF "$step" "$tree/out"'
done
[ "$bad" -eq 0 ] && echo "the scripts' step lines are on standard error"
exit "$bad"
