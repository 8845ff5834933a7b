#!/usr/bin/env bash
# The newcomer's first command: installs what is missing, builds the program
# and its sample data, and runs what reads the data. The data (data.torve and
# the sound banks under fmod/desktop/) is built by the sample_data target
# before anything that reads it runs. Until the game's entry point exists,
# "running" means reading the archive back with the archive tool: list it
# and extract the English texts.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" release fjdata fjarchive sample_data
bin="$root/build/release"
data="$bin/sample_data"
out="$bin/run-output"
mkdir -p "$out"
"$bin/tools/fjarchive" list "$data/data.torve" > "$out/contents.txt"
echo "run: $(wc -l < "$out/contents.txt") entries in $data/data.torve (list in $out/contents.txt)"
"$bin/tools/fjarchive" extract "$data/data.torve" 'DATA:Loc\English\localize.dat' "$out/English.loc"
echo "run: banks: $(ls "$data/fmod/desktop")"
