#!/usr/bin/env bash
# The one test command: installs what is missing, builds the sanitizer flavour
# and runs every CTest case (unit tests and short fuzz runs).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" test
cd "$root/build/test"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
ctest --output-on-failure --parallel "$(nproc)" --timeout 300 "$@"
