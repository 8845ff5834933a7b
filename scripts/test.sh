#!/usr/bin/env bash
# The one test command: installs what is missing, builds the sanitizer flavour
# and runs every CTest case (unit tests and short fuzz runs). Arguments go to
# CTest, but for --slowest, which lists the slowest tests after the run.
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
for a in "$@"; do
  if [[ "$a" == --slowest ]]; then slowest=1; else args+=("$a"); fi
done
status=0
ctest --output-on-failure --parallel "$(nproc)" --timeout 300 "${args[@]}" || status=$?
if ((slowest)); then
  "$root/scripts/slowest-tests.sh" "$root/build/test"
fi
exit $status
