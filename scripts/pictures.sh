#!/usr/bin/env bash
# Saves the README's pictures: plays a picture tour on the OpenGL backend
# (SDL's offscreen video driver, Mesa's software renderer) that captures the
# title, the character select, a fight and the voyage end, and copies the
# four pictures to docs/pictures/, halved to 640 x 360 so that they stay
# small (scripts/halve-png.py, which needs python3).
#
#   scripts/pictures.sh [test|release]
#
# The tour (PicturesTest in tests/e2e/voyage) plays the tutorial with three
# players, sails to the shore, lands and ends the level there as its end node
# would, which brings the voyage end; it draws only the half second before
# each capture, so the run takes a minute or two rather than an hour. The
# tour is built in the release flavour by default; "test" uses the sanitizer
# build under build/test instead.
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
FJ_E2E_PICTURES="$out" ./fj_e2e_voyage_tests \
  --gtest_filter='PicturesTest.TheTitleTheCharacterSelectAFightAndTheVoyageEnd' || status=$?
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
if [[ $status -ne 0 ]]; then
  exit "$status"
fi
exit $missing
