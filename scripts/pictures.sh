#!/usr/bin/env bash
# Saves the README's pictures: plays the whole voyage tour on the OpenGL
# backend (SDL's offscreen video driver, Mesa's software renderer), which
# captures the title, the character select, a fight and the voyage end, and
# copies the four pictures to docs/pictures/, halved to 640 x 360 so that
# they stay small (scripts/halve-png.py, which needs python3).
#
#   scripts/pictures.sh [test|release]
#
# The tour is built in the release flavour by default (drawing on the
# software renderer under the sanitizers takes far longer); "test" uses the
# sanitizer build under build/test instead. The whole voyage tour is
# disabled while its script cannot beat the crab, so it is asked for by
# name; the pictures it saved before it stopped are copied all the same, and
# the script fails naming any it did not save. Drawing every frame of the
# voyage on the software renderer takes a long time: an hour or more.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
flavour=${1:-release}
case "$flavour" in
  release | test) ;;
  *) echo "pictures: unknown flavour '$flavour' (release or test)" >&2; exit 2 ;;
esac
"$root/scripts/build.sh" "$flavour" fj_e2e_voyage_tests
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$root/build/$flavour/tests/e2e"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
status=0
FJ_E2E_PICTURES="$out" ./fj_e2e_voyage_tests --gtest_also_run_disabled_tests \
  --gtest_filter='VoyageTourTest.*ThreePlayersSailFightTheShoreBuyAtHomeAndLeave' || status=$?
mkdir -p "$root/docs/pictures"
missing=0
for name in title character-select fight voyage-end; do
  if [[ ! -s "$out/$name.png" ]]; then
    echo "pictures: the tour saved no $name.png" >&2
    missing=1
    continue
  fi
  python3 "$root/scripts/halve-png.py" "$out/$name.png" "$root/docs/pictures/$name.png"
done
echo "pictures: what was saved is in $root/docs/pictures/ (the tour ended with status $status)"
exit $missing
