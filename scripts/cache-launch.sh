#!/bin/sh
# Compiler launcher in front of ccache: ninja runs every compile from the
# build folder, so an argument that names a file inside it can be given
# relative to it. CMake passes the precompiled header's paths absolute and
# behind -Xclang, where ccache's base folder does not reach them; written
# relative, the same command is cached alike from every checkout.
here="$PWD/"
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
