#!/bin/sh
# Runs a compile (ccache runs it through this on a miss), then mends its
# dependency file. A precompiled header records the absolute paths of the
# generated header it was made from (cmake_pch.hxx and its .cxx), and the
# cache hands that header to every checkout: a unit compiled against it in
# another checkout then lists the first checkout's generated header among its
# dependencies. Once that checkout is gone, the cache cannot hash the file
# and never stores or serves the unit again, and ninja rebuilds it on every
# run. The generated header is the same in every build folder of this
# configuration, so its path is written as this build folder's own.
"$@" || exit $?
depfile=
pch=
prev=
for arg in "$@"; do
  case "$prev" in
    -MF) depfile=$arg ;;
  esac
  case "$arg" in
    */cmake_pch.hxx) pch=$arg ;;
  esac
  prev=$arg
done
[ -n "$depfile" ] && [ -n "$pch" ] && [ -f "$depfile" ] || exit 0
case "$pch" in
  "$PWD"/*) rel=${pch#"$PWD"/} ;;
  /*) exit 0 ;;
  *) rel=$pch ;;
esac
pattern=$(printf '%s\n' "$rel" | sed 's/[].[\*^$|+?(){}]/\\&/g')
sed -E -i "s|(^\|[[:space:]])/[^[:space:]]*/($pattern(\.cxx)?)([[:space:]]\|\$)|\1$PWD/\2\4|g" "$depfile"
