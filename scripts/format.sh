#!/usr/bin/env bash
# Formats every C++ file git tracks (or the files named) with the one style in .clang-format.
# Needs clang-format 16 or later (InsertBraces); installs Debian's clang-format-16 when missing.
#   scripts/format.sh            format the whole tree
#   scripts/format.sh --check    list the files that are not formatted, exit 1 if any
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
tool=$(command -v clang-format-16 || true)
if [[ -z "$tool" ]]; then
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO=sudo; fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends clang-format-16
  tool=clang-format-16
fi
mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
if [[ "${1:-}" == "--check" ]]; then
  bad=0
  for f in "${files[@]}"; do
    if ! "$tool" --dry-run --Werror "$f" >/dev/null 2>&1; then
      echo "$f"
      bad=1
    fi
  done
  exit $bad
fi
"$tool" -i "${files[@]}"
