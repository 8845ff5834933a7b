#!/usr/bin/env bash
# Measures what CI pays: a clean clone of this checkout, its sanitizer build
# and every test, pinned to two cores, phase by phase.
#   scripts/ci-time.sh [--cold] [--cores 0,1]
# --cold builds with an empty compiler cache of its own (a newcomer's first
# build); without it the shared cache serves what it holds (a second clone on
# a machine that has built before). The clone goes to a temporary folder
# (under TMPDIR, /tmp by default) and is removed afterwards; the setup step
# (Debian packages) is timed too. The clone's build takes some 7 GB, 8 GB
# with --cold's own cache: on a shared disk with less free, the script says so
# and stops rather than fill it for everyone (TMPDIR=/dev/shm builds in
# memory instead).
#
# Each phase's output, the compiler cache's verdict per unit and the build's
# own log of step times go to a log folder. It is removed after a clean run
# and kept (its path printed) when a phase fails or the run is interrupted,
# so that a failure can be read afterwards; the clone itself, several
# gigabytes, is removed either way. FJ_CI_TIME_KEEP_LOGS=1 keeps the logs of a
# clean run too.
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
tmp=${TMPDIR:-/tmp}
need_gb=$((cold ? 8 : 7))
free_gb=$(df -P -BG "$tmp" | awk 'NR == 2 { sub(/G$/, "", $4); print $4 }')
if ((free_gb < need_gb)); then
  echo "ci-time.sh: $tmp has $free_gb GB free; the build needs about $need_gb GB" \
    "(TMPDIR=<folder> puts it elsewhere)" >&2
  exit 1
fi
work=$(mktemp -d "$tmp/fj-ci-time.XXXXXX")
logs=$(mktemp -d /tmp/fj-ci-time-logs.XXXXXX)
finish() {
  local status=$?
  rm -rf "$work"
  if ((status != 0)) || [[ ${FJ_CI_TIME_KEEP_LOGS:-0} == 1 ]]; then
    echo "ci-time: logs kept in $logs" >&2
  else
    rm -rf "$logs"
  fi
}
trap finish EXIT
git clone -q "$root" "$work/src"
if ((cold)); then
  # FJ_CI_TIME_COLD_CACHE names an empty folder for the cold build's cache,
  # kept afterwards (to serve later builds); by default it goes with the clone.
  export CCACHE_DIR="${FJ_CI_TIME_COLD_CACHE:-$work/ccache}"
  if [[ -n "$(ls -A "$CCACHE_DIR" 2>/dev/null)" ]]; then
    echo "ci-time.sh: the cold build's cache folder $CCACHE_DIR is not empty" >&2
    exit 1
  fi
fi
# One line per cached compile: what the cache did with it (hit, miss, ...).
export CCACHE_STATSLOG="$logs/ccache-stats.log"
export FJ_JOBS=$jobs
cd "$work/src"

report=()
total=0
# What the other cores did meanwhile: a shared machine's load slows the
# measured cores too (shared caches, memory), so the figures say what it was.
# Busy and total ticks per core, from the kernel's counters.
cpu_ticks() {
  awk '/^cpu[0-9]/ { busy = $2 + $3 + $4 + $7 + $8; print substr($1, 4), busy, busy + $5 + $6 }' \
    /proc/stat
}
ticks_before=$(cpu_ticks)
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
# phase <name> <command...>: runs the command pinned to the cores and keeps
# one line of wall and CPU seconds (bash's own timer counts the children).
phase() {
  local name=$1
  shift
  local TIMEFORMAT='%R %U %S'
  local times
  if ! times=$( { time taskset -c "$cores" "$@" > "$logs/$name.log" 2>&1; } 2>&1); then
    echo "ci-time: phase $name failed; the end of its log ($logs/$name.log):" >&2
    tail -n 40 "$logs/$name.log" >&2
    # The phases that ended still count: a test timing out on a busy machine
    # would otherwise take the build's figures with it.
    if ((${#report[@]})); then
      echo "ci-time: the phases before it:" >&2
      printf '%s\n' "${report[@]}" >&2
    fi
    keep_build_logs
    exit 1
  fi
  read -r wall user sys <<<"$times"
  report+=("$(awk -v n="$name" -v w="$wall" -v u="$user" -v s="$sys" \
    'BEGIN { printf "%-8s %7.1f s wall %8.1f s CPU", n, w, u + s }')")
  total=$(awk -v t="$total" -v w="$wall" 'BEGIN { print t + w }')
}

# The build's step times and CTest's own logs, copied before the clone goes.
keep_build_logs() {
  local dir="$work/src/build/test"
  [[ -f "$dir/.ninja_log" ]] && cp "$dir/.ninja_log" "$logs/ninja_log"
  if [[ -d "$dir/Testing/Temporary" ]]; then
    cp -r "$dir/Testing/Temporary" "$logs/ctest"
  fi
  return 0
}

phase setup scripts/setup.sh
phase build scripts/build.sh test
cd build/test
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# As scripts/test.sh: the whole voyage (label voyage, many minutes) is left out.
phase tests ctest --parallel "$jobs" --timeout 300 -LE 'fuzz|voyage'
# CTest's log of the run is rewritten by the next; the slowest tests are the
# unit tests', not the fuzz runs' (which all take their set time).
cp Testing/Temporary/LastTest.log "$logs/tests-LastTest.log"
phase fuzz ctest --parallel "$jobs" --timeout 300 -L fuzz
keep_build_logs

echo "ci-time: cores $cores ($jobs jobs), $( ((cold)) && echo 'empty compiler cache' || echo 'shared compiler cache')"
# The other cores' busy share over the whole run, and the load average
# (over every core) as the run began and ended.
awk -v measured=",$cores," -v before="$load_before" -v after="$(cut -d' ' -f1-3 /proc/loadavg)" '
  NR == FNR { busy[$1] = $2; total[$1] = $3; next }
  index(measured, "," $1 ",") == 0 && ($1 in busy) {
    b += $2 - busy[$1]; t += $3 - total[$1]; n++ }
  END { if (t > 0) printf "other cores: %d, %.0f %% busy; load average %s at the start, %s at the end\n",
                          n, 100 * b / t, before, after }' \
  <(printf '%s\n' "$ticks_before") <(cpu_ticks)
printf '%s\n' "${report[@]}"
awk -v t="$total" 'BEGIN { printf "total    %7.1f s wall (%.1f min)\n", t, t / 60 }'
# What the cache served: every unit that missed is named, since in a second
# clone each miss is a path or a generated file that differs per checkout.
awk '/^# / { unit = $2 } /^(direct|preprocessed)_cache_hit$/ { h++ }
     /^cache_miss$/ { if (++m <= 20) names = names "\n  missed: " unit }
     END { printf "compiler cache: %d hits, %d misses%s%s\n", h, m, names,
                  (m > 20 ? "\n  (the first 20 named)" : "") }' \
  "$CCACHE_STATSLOG" 2>/dev/null || true
# Where the build's time went, summed over its steps (CPU seconds of the
# steps, which ran $jobs at a time), and its heaviest steps.
awk 'NR > 1 && !seen[$5]++ {
       d = ($2 - $1) / 1000; k = "other"
       if ($4 ~ /\.(pch|o)$/) k = (($4 ~ /^bench\//) ? "compile (benchmarks)" : "compile")
       else if ($4 ~ /\.a$/) k = "archive"
       else if ($4 ~ /^(tests|fuzz|bench)\//) { k = $4; sub(/\/.*/, "", k); k = "link (" k ")" }
       else if ($4 ~ /^src\/app\/shell\/fjellbrand$|^tools\/fj[a-z]+$/) k = "link (programs)"
       s[k] += d; n[k]++ }
     END { printf "build steps (CPU seconds):\n"
           for (k in s) printf "  %-22s %5d steps %7.0f s\n", k, n[k], s[k] }' \
  "$logs/ninja_log"
steps=$(awk 'NR > 1 && !seen[$5]++ { printf "%8.2f s  %s\n", ($2 - $1) / 1000, $4 }' \
  "$logs/ninja_log" | sort -rn)
echo "heaviest units:"
awk '/\.(o|pch)$/ && n++ < 10' <<<"$steps"
echo "heaviest other steps (links, archives, data):"
awk '!/\.(o|pch)$/ && n++ < 8' <<<"$steps"
echo "slowest tests:"
mkdir -p "$logs/last/Testing/Temporary"
cp "$logs/tests-LastTest.log" "$logs/last/Testing/Temporary/LastTest.log"
"$root/scripts/slowest-tests.sh" "$logs/last" 10
