#!/usr/bin/env bash
# Saves the README's pictures: plays the whole voyage tour on the OpenGL
# backend (SDL's offscreen video driver, Mesa's software renderer), which
# captures the title, the character select, a fight, the map, the crab, the
# voyage end and the smith's store, and copies the pictures to
# docs/pictures/, halved to 640 x 360 so that they stay small
# (scripts/halve-png.py, which needs python3).
#
#   scripts/pictures.sh [test|release] [short]
#
# The tour draws only the half second before each capture, so it runs about
# as fast as the game plays rather than dozens of times slower. "short" plays
# the short picture tour instead (PicturesTest: the tutorial, the longboat
# sailing to the shore, then the shore ended as its end node would, which
# brings the voyage end), a minute or two, which takes no crab and no store.
# The tour is built in the release flavour by default; "test" uses the
# sanitizer build under build/test instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
flavour=${1:-release}
case "$flavour" in
  release | test) ;;
  *) echo "pictures: unknown flavour '$flavour' (release or test)" >&2; exit 2 ;;
esac
tour='VoyageTourTest.ThreePlayersSailFightTheShoreBuyAtHomeAndLeave'
names='title character-select fight map boss voyage-end store'
case "${2:-}" in
  "") ;;
  short)
    tour='PicturesTest.TheTitleTheCharacterSelectAFightAndTheVoyageEnd'
    names='title character-select fight map longboat voyage-end'
    ;;
  *) echo "pictures: unknown tour '$2' (short or none)" >&2; exit 2 ;;
esac
"$root/scripts/build.sh" "$flavour" fj_e2e_voyage_tests
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$root/build/$flavour/tests/e2e"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
status=0
FJ_E2E_PICTURES="$out" ./fj_e2e_voyage_tests --gtest_filter="$tour" || status=$?
mkdir -p "$root/docs/pictures"
missing=0
for name in $names; do
  if [[ ! -s "$out/$name.png" ]]; then
    echo "pictures: the tour saved no $name.png" >&2
    missing=1
    continue
  fi
  python3 "$root/scripts/halve-png.py" "$out/$name.png" "$root/docs/pictures/$name.png"
done
# The pictures count, not the tour's own checks: with the pictures' waits
# the voyage plays a little differently from the tour without them.
echo "pictures: what was saved is in $root/docs/pictures/ (the tour ended with status $status)"
exit $missing
