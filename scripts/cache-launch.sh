#!/bin/sh
# Compiler launcher in front of ccache: ninja runs every compile from the
# build folder, so an argument that names a file inside it can be given
# relative to it. CMake passes the precompiled header's paths absolute and
# behind -Xclang, where ccache's base folder does not reach them; written
# relative, the same command is cached alike from every checkout.
here="$PWD/"
# A miss is compiled through pch-depfile.sh, which names this build folder's
# own generated precompiled header in the unit's dependency file.
CCACHE_PREFIX="$(cd "$(dirname "$0")" && pwd)/pch-depfile.sh${CCACHE_PREFIX:+ $CCACHE_PREFIX}"
export CCACHE_PREFIX
n=$#
while [ "$n" -gt 0 ]; do
  arg=$1
  shift
  case "$arg" in
    "$here"*) arg=${arg#"$here"} ;;
  esac
  set -- "$@" "$arg"
  n=$((n - 1))
done
exec "$@"
