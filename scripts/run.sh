#!/usr/bin/env bash
# The newcomer's first command: installs what is missing, builds the game and
# its sample data (data.torve and the sound banks, placed beside the program)
# and starts it.
#
#   scripts/run.sh [--headless] [--seconds N] [game switches ...]
#
# With a display (DISPLAY or WAYLAND_DISPLAY set) the game opens its window
# and runs until it is closed. With --headless, or on a machine without a
# display, it runs on SDL's offscreen video and dummy audio drivers with its
# preference folder under build/release/run-home, and is sent SIGINT once the
# main menu's press-start page shows (the game logs it), or when N seconds
# have passed on the clock without it (120 by default; it then says the page
# never came). SDL turns the signal into a quit, so the normal shutdown runs;
# the last frame is saved as build/release/run-output/last-frame.png and the
# exit status reported. Switches after the options go to the game, for
# example "-gpu recording" or "-loglevel 2".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=run-deadline.sh
. "$root/scripts/run-deadline.sh"
headless=0
seconds=120
args=()
while (($#)); do
  case "$1" in
    --headless) headless=1 ;;
    --seconds) shift; seconds=${1:?--seconds needs a number} ;;
    *) args+=("$1") ;;
  esac
  shift
done
if [[ ! "$seconds" =~ ^[0-9]+$ ]]; then
  echo "run: --seconds takes a whole number of seconds, not '$seconds'" >&2
  exit 2
fi
if ((!headless)) && [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  echo "run: no display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so the game runs headless"
  headless=1
fi

"$root/scripts/setup.sh"
# Only what runs: the game, the data tool and the data it builds.
"$root/scripts/build.sh" release fjellbrand
bin="$root/build/release/src/app/shell"
cd "$bin"

if ((!headless)); then
  status=0
  ./fjellbrand "${args[@]}" || status=$?
  echo "run: the game ended with exit status $status"
  exit $status
fi

home="$root/build/release/run-home"
out="$root/build/release/run-output"
prefs="$home/Torve Entertainment Inc/Fjellbrand"
rm -rf "$home"
mkdir -p "$home" "$out"
rm -f "$out/last-frame.png"
export XDG_DATA_HOME="$home" SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
# With job control on, the game starts in a process group of its own and
# keeps SIGINT (a script's background commands would otherwise ignore it, and
# SDL only turns a signal it is not told to ignore into a quit).
set -m
./fjellbrand -lastframe last.png "${args[@]}" &
pid=$!
set +m
# The game's own word that the press-start page is up, not the clock: on a
# busy machine a slow frame is clamped, so the game's time runs behind.
shown=0
wait_for_line "$pid" "$prefs/Log.txt" "The main menu waits for a press of start" "$seconds" ||
  shown=$?
if ((shown == 0)); then
  # A moment for the frame that shows it to be drawn.
  wait_until_deadline "$pid" 1
  echo "run: the main menu's press-start page is shown; stopping the game"
elif ((shown == 1)); then
  echo "run: the main menu's press-start page had not shown after $seconds s; stopping the game" \
    "(a slow machine may need more: --seconds N)"
fi
kill -INT "$pid" 2>/dev/null || true
status=0
wait "$pid" || status=$?
if ((shown == 2)); then
  echo "run: the game ended before the main menu's press-start page showed"
fi
if [[ -f "$prefs/last.png" ]]; then
  cp "$prefs/last.png" "$out/last-frame.png"
  echo "run: last frame saved as $out/last-frame.png"
fi
echo "run: log in $prefs/Log.txt"
echo "run: the game ended with exit status $status"
exit $status
