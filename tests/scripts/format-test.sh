#!/usr/bin/env bash
# format-test.sh <path to format.sh> <path to .clang-format>: the formatter
# touches only the files it is given, formats the whole tree when given none,
# and refuses an option it does not know instead of formatting everything.
# Runs on a small tree of its own, a git checkout with two unformatted files.
set -uo pipefail
if ! command -v clang-format-16 >/dev/null; then
  echo "clang-format-16 is not installed: nothing to check"
  exit 0
fi
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/scripts" "$tree/src"
cp "$1" "$tree/scripts/format.sh"
cp "$2" "$tree/.clang-format"
messy='int   f( ){return 1;}'
reset() {
  for f in a b; do echo "$messy" > "$tree/src/$f.cpp"; done
}
is_messy() { [[ "$(cat "$tree/src/$1.cpp")" == "$messy" ]]; }
reset
git -C "$tree" init -q && git -C "$tree" add -A

# One file named, from another folder: only it changes.
(cd "$tree/src" && bash ../scripts/format.sh a.cpp) || fail "formatting a.cpp failed"
is_messy a && fail "a.cpp was not formatted"
is_messy b || fail "b.cpp changed though it was not named"

# The check lists only what it is given and changes nothing.
listed=$(bash "$tree/scripts/format.sh" --check "$tree/src/a.cpp" "$tree/src/b.cpp")
[[ $? -eq 1 ]] || fail "--check of an unformatted file did not exit 1"
[[ "$listed" == "$tree/src/b.cpp" ]] || fail "--check listed '$listed'"
is_messy b || fail "--check changed b.cpp"

# A named file that is not C++ is left alone; the C++ file beside it is not.
reset
shell='x=( a  b )'
echo "$shell" > "$tree/src/CMakeLists.txt"
echo "$shell" > "$tree/src/run.sh"
(cd "$tree/src" && bash ../scripts/format.sh CMakeLists.txt run.sh a.cpp 2>/dev/null) ||
  fail "formatting a list with other files in it failed"
[[ "$(cat "$tree/src/CMakeLists.txt")" == "$shell" ]] || fail "CMakeLists.txt was formatted"
[[ "$(cat "$tree/src/run.sh")" == "$shell" ]] || fail "run.sh was formatted"
is_messy a && fail "a.cpp beside them was not formatted"
(cd "$tree/src" && bash ../scripts/format.sh --check run.sh >/dev/null 2>&1) ||
  fail "--check of a file that is not C++ did not pass it by"
rm "$tree/src/CMakeLists.txt" "$tree/src/run.sh"

# Unknown options and missing files are refused, with nothing formatted.
reset
for args in "--help" "a.cpp -x" "--check --help" "no-such.cpp"; do
  # shellcheck disable=SC2086
  (cd "$tree/src" && bash ../scripts/format.sh $args >/dev/null 2>&1)
  [[ $? -eq 2 ]] || fail "'$args' was not refused"
  is_messy a && is_messy b || fail "'$args' formatted something"
done

# Nothing named: every tracked file of the tree.
bash "$tree/scripts/format.sh" || fail "formatting the tree failed"
is_messy a || is_messy b && fail "the tree was not formatted whole"
[[ $failures -eq 0 ]] && echo "all passed"
exit $((failures > 0))
