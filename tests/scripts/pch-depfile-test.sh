#!/usr/bin/env bash
# pch-depfile-test.sh <path to pch-depfile.sh>: a unit compiled against a
# precompiled header made in another checkout names that checkout's generated
# header in its dependency file; the wrapper must name this build folder's
# own instead, and leave every other entry and the compile's outcome alone.
set -uo pipefail
fixer=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

other=/gone/checkout/build/test
pch=src/core/CMakeFiles/fj_core.dir/cmake_pch.hxx
odd=tests/x/CMakeFiles/fj_c++.dir/cmake_pch.hxx

# write_depfile <file> <entry>...: a dependency file as clang writes it.
write_depfile() {
  local file=$1
  shift
  {
    printf 'unit.o: ../../src/Unit.cpp'
    for entry in "$@"; do printf ' \\\n  %s' "$entry"; done
    printf '\n'
  } >"$file"
}

# case <name> <include or -> <entries before> -- <entries expected after>
check() {
  local name=$1 include=$2
  shift 2
  local before=() after=()
  while (($#)) && [[ $1 != -- ]]; do before+=("$1"); shift; done
  shift
  after=("$@")
  write_depfile "$name.d" "${before[@]}"
  write_depfile "$name.want" "${after[@]}"
  local args=(true)
  [[ $include != - ]] && args+=(-Xclang -include -Xclang "$include")
  args+=(-MF "$name.d")
  "$fixer" "${args[@]}" || fail "$name: the wrapper failed"
  diff -u "$name.want" "$name.d" >"$name.diff" || { fail "$name"; cat "$name.diff"; }
}

here=$PWD
check foreign_header_and_source "$pch" \
  "$other/$pch" "$other/$pch.cxx" /usr/include/c++/12/vector \
  -- "$here/$pch" "$here/$pch.cxx" /usr/include/c++/12/vector
check own_and_relative_entries_stay "$pch" \
  "$here/$pch" "$pch.cxx" ../../src/Unit.h \
  -- "$here/$pch" "$pch.cxx" ../../src/Unit.h
check another_targets_header_stays "$pch" \
  "$other/src/core/CMakeFiles/fj_corex.dir/cmake_pch.hxx" "$other/src/core/CMakeFiles/fj_core.dir/cmake_pch.hxx.bak" \
  -- "$other/src/core/CMakeFiles/fj_corex.dir/cmake_pch.hxx" "$other/src/core/CMakeFiles/fj_core.dir/cmake_pch.hxx.bak"
check pattern_characters_in_a_target_name "$odd" \
  "$other/$odd" "$other/tests/x/CMakeFiles/fj_cxx.dir/cmake_pch.hxx" \
  -- "$here/$odd" "$other/tests/x/CMakeFiles/fj_cxx.dir/cmake_pch.hxx"
check absolute_include_of_this_folder "$here/$pch" \
  "$other/$pch" -- "$here/$pch"
check unit_without_a_precompiled_header - \
  "$other/$pch" -- "$other/$pch"

# A failed compile keeps its status and its dependency file as it was.
write_depfile failed.d "$other/$pch"
cp failed.d failed.want
"$fixer" false -Xclang -include -Xclang "$pch" -MF failed.d
status=$?
((status == 1)) || fail "failed compile: status $status, not 1"
cmp -s failed.want failed.d || fail "failed compile: the dependency file changed"

# A compile without a dependency file is left alone.
"$fixer" true -Xclang -include -Xclang "$pch" -MF missing.d || fail "no dependency file: the wrapper failed"
[[ ! -e missing.d ]] || fail "no dependency file: one was made"

((failures == 0)) && echo "all cases passed"
exit $((failures > 0))
