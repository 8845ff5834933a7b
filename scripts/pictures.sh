#!/usr/bin/env bash
# Saves the README's pictures: plays the picture tours (PicturesTest) on the
# OpenGL backend (SDL's offscreen video driver, Mesa's software renderer)
# and copies the pictures to docs/pictures/, halved to 640 x 360 so that
# they stay small (scripts/halve-png.py, which needs python3).
#
#   scripts/pictures.sh [test|release] [tour]
#
# The tours: "short" takes the title, the character select, the tutorial as
# the crew comes in, the tutorial's fight, the tutorial's voyage end with
# what each player gathered, the map and the longboat; "shore" the shore's
# fight and the crab; "ragdoll" the shore's fight again as a felled raider
# falls apart in the air; "fjord" the fjord's strand and the yeti; "ruin" the
# ruin's gate; "sentinel" the ruin's sentinel fighting the crew; "store" the
# smith's store at home. Without a tour all of them run, one after the other.
# Each tour draws only the half second before each capture (the tutorial
# fight's, the ragdoll's and the sentinel's, the frames while what they wait
# for may come: a blow landing, a fall, a crystal), so it runs about as fast
# as the game plays rather than dozens of times slower. The tours are
# built in the release flavour by default; "test" uses the sanitizer build
# under build/test instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
flavour=${1:-release}
case "$flavour" in
  release | test) ;;
  *) echo "pictures: unknown flavour '$flavour' (release or test)" >&2; exit 2 ;;
esac
short='PicturesTest.TheTitleTheCharacterSelectAFightAndTheVoyageEnd'
case "${2:-}" in
  "")
    tours="$short:PicturesTest.TheShoresFightAndTheCrab:PicturesTest.AFelledRaiderInMidFall"
    tours+=":PicturesTest.TheFjordAndTheYeti:PicturesTest.TheRuinsGate"
    tours+=":PicturesTest.TheSentinelFightsTheCrew:PicturesTest.TheSmithsStore"
    names='title character-select tutorial fight map longboat voyage-end shore crab ragdoll'
    names+=' fjord yeti'
    names+=' ruin sentinel store'
    ;;
  short) tours=$short names='title character-select tutorial fight map longboat voyage-end' ;;
  shore) tours='PicturesTest.TheShoresFightAndTheCrab' names='shore crab' ;;
  ragdoll) tours='PicturesTest.AFelledRaiderInMidFall' names='ragdoll' ;;
  fjord) tours='PicturesTest.TheFjordAndTheYeti' names='fjord yeti' ;;
  ruin) tours='PicturesTest.TheRuinsGate' names='ruin' ;;
  sentinel) tours='PicturesTest.TheSentinelFightsTheCrew' names='sentinel' ;;
  store) tours='PicturesTest.TheSmithsStore' names='store' ;;
  *)
    echo "pictures: unknown tour '$2' (short, shore, ragdoll, fjord, ruin, sentinel, store" \
      "or none)" >&2
    exit 2
    ;;
esac
"$root/scripts/build.sh" "$flavour" fj_e2e_voyage_tests
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cd "$root/build/$flavour/tests/e2e"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1
status=0
FJ_E2E_PICTURES="$out" ./fj_e2e_voyage_tests --gtest_filter="$tours" || status=$?
mkdir -p "$root/docs/pictures"
missing=0
for name in $names; do
  if [[ ! -s "$out/$name.png" ]]; then
    echo "pictures: the tours saved no $name.png" >&2
    missing=1
    continue
  fi
  python3 "$root/scripts/halve-png.py" "$out/$name.png" "$root/docs/pictures/$name.png"
done
# The pictures count, not the tours' own checks: a tour that stumbles after
# its last picture still took it.
echo "pictures: what was saved is in $root/docs/pictures/ (the tours ended with status $status)"
exit $missing
