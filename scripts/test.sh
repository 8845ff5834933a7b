#!/usr/bin/env bash
# The one test command: installs what is missing, builds the sanitizer flavour
# and runs every CTest case (unit tests and short fuzz runs). Arguments go to
# CTest, but for --slowest, which lists the slowest tests after the run.
# FJ_JOBS sets how many compile jobs and how many tests run at once (default:
# one per core).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" test
cd "$root/build/test"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
slowest=0
args=()
chosen=0
for a in "$@"; do
  if [[ "$a" == --slowest ]]; then slowest=1; else args+=("$a"); fi
  case "$a" in -L | -LE | -R | -E | --label-regex* | --label-exclude* | --tests-regex* | --exclude-regex*) chosen=1 ;; esac
done
# The whole voyage (label voyage) takes many minutes: it runs when asked for
# by label or name (ctest -L e2e), not in the everyday run.
if ((!chosen)); then args+=(-LE voyage); fi
status=0
ctest --output-on-failure --parallel "${FJ_JOBS:-$(nproc)}" --timeout 300 "${args[@]}" || status=$?
if ((slowest)); then
  "$root/scripts/slowest-tests.sh" "$root/build/test"
fi
exit $status
