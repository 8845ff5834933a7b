#!/usr/bin/env bash
# Configures and builds one flavour: build.sh release|test [target ...]
#   release: g++, optimised, into build/release
#   test:    clang when present (so the fuzz targets build too), ASan + UBSan, into build/test
# Targets named after the flavour are built alone (all when none is named).
# FJ_JOBS sets how many compile jobs run at once (default: one per core).
# FJ_UNITY_BATCH sets how many source files compile as one unit (default 16;
# 1 compiles every file alone, as when hunting a clash between two of them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
flavour=${1:-release}
shift || true
args=(-G Ninja -S "$root" "-DFJ_UNITY_BATCH=${FJ_UNITY_BATCH:-16}")
if command -v ccache >/dev/null; then
  export CCACHE_BASEDIR="$root"
  export CCACHE_NOHASHDIR=1
  # The test suites compile against precompiled headers; these let the cache
  # serve them (the headers' time stamps and the compiler's macros are not
  # part of what the cache compares), and the launcher writes the build
  # folder's paths relative so that another checkout is served too.
  export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
  # A hit still reads and hashes every header the unit included, the
  # precompiled header too: some 400 files, most of them the same standard
  # and GoogleTest headers for every unit. The inode cache keeps each file's
  # hash between runs while the file is unchanged, so each is read once.
  export CCACHE_INODECACHE=true
  # On a miss the cache takes the unit's headers from the compiler's own
  # dependency file instead of running the preprocessor first, which cost a
  # tenth of each compile on an empty cache. Hits are looked up as before.
  export CCACHE_DEPEND=true
  launcher="$root/scripts/cache-launch.sh;ccache"
  args+=("-DCMAKE_C_COMPILER_LAUNCHER=$launcher" "-DCMAKE_CXX_COMPILER_LAUNCHER=$launcher")
fi
case "$flavour" in
  release)
    args+=(-B "$root/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFJ_SANITIZE=OFF -DFJ_BUILD_FUZZ=OFF)
    dir="$root/build/release" ;;
  test)
    if command -v clang++ >/dev/null; then
      args+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
    fi
    args+=(-B "$root/build/test" -DCMAKE_BUILD_TYPE=Debug -DFJ_SANITIZE=ON)
    dir="$root/build/test" ;;
  *) echo "build.sh: unknown flavour '$flavour' (release or test)" >&2; exit 2 ;;
esac
cmake "${args[@]}" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$dir" --parallel "${FJ_JOBS:-$(nproc)}" "${targets[@]}"
