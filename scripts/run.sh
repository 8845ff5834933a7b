#!/usr/bin/env bash
# The newcomer's first command: installs what is missing, builds the program
# and runs it. Until the game's entry point exists, "running" means the
# archive tool: pack a small sample folder, list the archive, extract a file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" release
bin="$root/build/release"
work="$bin/sample"
rm -rf "$work"
mkdir -p "$work/data/GlobalSettings" "$work/data/UI/Screens"
printf 'Fjellbrand sample settings\n' > "$work/data/GlobalSettings/Default.globalsettings"
for i in $(seq 1 200); do echo "line $i of a compressible sample screen"; done > "$work/data/UI/Screens/Title.screen"
"$bin/tools/fjarchive" pack "$work/data" "$work/data.torve"
"$bin/tools/fjarchive" list "$work/data.torve"
"$bin/tools/fjarchive" extract "$work/data.torve" 'DATA:UI\Screens\Title.screen' "$work/Title.out"
cmp "$work/data/UI/Screens/Title.screen" "$work/Title.out"
echo "run: packed, listed and extracted $work/data.torve"
