#!/usr/bin/env bash
# Measures what CI pays: a clean clone of this checkout, its sanitizer build
# and every test, pinned to two cores, phase by phase.
#   scripts/ci-time.sh [--cold] [--cores 0,1]
# --cold builds with an empty compiler cache of its own (a newcomer's first
# build); without it the shared cache serves what it holds (a second clone on
# a machine that has built before). The clone goes to a temporary folder and
# is removed afterwards; the setup step (Debian packages) is timed too.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cores=0,1
cold=0
while (($#)); do
  case "$1" in
    --cold) cold=1 ;;
    --cores) cores=$2; shift ;;
    *) echo "ci-time.sh: unknown argument '$1'" >&2; exit 2 ;;
  esac
  shift
done
jobs=$(($(tr ',' '\n' <<<"$cores" | wc -l)))
work=$(mktemp -d /tmp/fj-ci-time.XXXXXX)
trap 'rm -rf "$work"' EXIT
git clone -q "$root" "$work/src"
if ((cold)); then
  export CCACHE_DIR="$work/ccache"
fi
export FJ_JOBS=$jobs
cd "$work/src"

report=()
total=0
# phase <name> <command...>: runs the command pinned to the cores and keeps
# one line of wall and CPU seconds (bash's own timer counts the children).
phase() {
  local name=$1
  shift
  local TIMEFORMAT='%R %U %S'
  local times
  if ! times=$( { time taskset -c "$cores" "$@" > "$work/$name.log" 2>&1; } 2>&1); then
    echo "ci-time: phase $name failed; its log:" >&2
    tail -n 40 "$work/$name.log" >&2
    exit 1
  fi
  read -r wall user sys <<<"$times"
  report+=("$(awk -v n="$name" -v w="$wall" -v u="$user" -v s="$sys" \
    'BEGIN { printf "%-8s %7.1f s wall %8.1f s CPU", n, w, u + s }')")
  total=$(awk -v t="$total" -v w="$wall" 'BEGIN { print t + w }')
}

phase setup scripts/setup.sh
phase build scripts/build.sh test
cd build/test
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
phase tests ctest --parallel "$jobs" --timeout 300 -LE fuzz
phase fuzz ctest --parallel "$jobs" --timeout 300 -L fuzz

echo "ci-time: cores $cores ($jobs jobs), $( ((cold)) && echo 'empty compiler cache' || echo 'shared compiler cache')"
printf '%s\n' "${report[@]}"
awk -v t="$total" 'BEGIN { printf "total    %7.1f s wall (%.1f min)\n", t, t / 60 }'
echo "slowest tests:"
"$root/scripts/slowest-tests.sh" "$work/src/build/test" 10
