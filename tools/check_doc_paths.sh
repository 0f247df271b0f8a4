#!/bin/sh
# Every link and every path of the tree that the documents name is there:
# the targets of Markdown links (relative to the document) and, in code
# spans and command lines, each word that starts with a folder of the tree
# (relative to the root) or of src/. A name with a placeholder in it (NAME, <target>,
# *) is a pattern, not a path, and is passed over; so are web addresses.
#   tools/check_doc_paths.sh [SOURCE_ROOT]
set -u
cd "${1:-.}" || exit 2

docs=$(ls README.md docs/*.md 2>/dev/null)
[ -n "$docs" ] || {
  echo "no documents under $(pwd)"
  exit 2
}

# One awk reads every document and prints each name with where it stands;
# the names are looked up below.
# shellcheck disable=SC2086
awk '
function dirOf(path) { return path ~ /\// ? substr(path, 1, match(path, /\/[^\/]*$/) - 1) : "." }
function emit(kind, name) { print FILENAME "\t" FNR "\t" kind "\t" name }
# The words of a code span or a command line that name a path of the tree.
function words(text, n, w, i, word) {
  n = split(text, w, /[ \t=(),;:]+/)
  for (i = 1; i <= n; i++) {
    word = w[i]
    sub(/[.,]+$/, "", word)
    if (word ~ /[<>*{}$]|NAME|NxN|\.\.\./) continue
    if (word ~ /^(\.ci|bench|data|deploy|docs|fuzz|replay|scripts|src|tests|tools|web)\//)
      emit("path", word)
    # Sources are often named from their layer, and test helpers from
    # tests/ ("platform/backend.h", "support/golden.h").
    else if (word ~ /^(platform|store|game|survey|results|browser|answers|shell|main)\/./)
      emit("path", "src/" word)
    else if (word ~ /^support\/./)
      emit("path", "tests/" word)
  }
}
FNR == 1 { fence = 0; open = "" }
/^```/ { fence = !fence; next }
fence || /^    / { words($0); next }
/^[ \t]*$/ { open = "" }
{
  # A code span may run on over a line break: the part begun on the line
  # before comes first.
  line = open == "" ? $0 : open " " $0
  open = ""
  # Links and images: [text](target) and ![text](target).
  rest = line
  while (match(rest, /\]\([^)]+\)/)) {
    target = substr(rest, RSTART + 2, RLENGTH - 3)
    rest = substr(rest, RSTART + RLENGTH)
    if (target ~ /^[a-z]+:/ || target ~ /^#/) continue
    sub(/#.*/, "", target)
    emit("link", (dirOf(FILENAME) == "." ? "" : dirOf(FILENAME) "/") target)
  }
  # Code spans.
  rest = line
  while (match(rest, /`[^`]+`/)) {
    words(substr(rest, RSTART + 1, RLENGTH - 2))
    rest = substr(rest, RSTART + RLENGTH)
  }
  if (index(rest, "`")) open = substr(rest, index(rest, "`"))
}
' $docs >"${TMPDIR:-/tmp}/doc_paths.$$"

bad=0
checked=0
while IFS="	" read -r file line kind name; do
  checked=$((checked + 1))
  if [ ! -e "$name" ]; then
    echo "$file:$line: the $kind $name is not in the tree"
    bad=1
  fi
done <"${TMPDIR:-/tmp}/doc_paths.$$"
rm -f "${TMPDIR:-/tmp}/doc_paths.$$"

if [ "$checked" -eq 0 ]; then
  echo "no links or paths found"
  exit 2
fi
[ "$bad" -eq 0 ] && echo "documents hold: $checked links and paths found"
exit $bad
