#!/usr/bin/env bash
# Formats every C++ file git tracks (or the files named) with the one style in .clang-format.
# Needs clang-format 16 or later (InsertBraces); installs Debian's clang-format-16 when missing.
#   scripts/format.sh                    format the whole tree
#   scripts/format.sh FILE...            format only the files named (C++ ones; others are left alone)
#   scripts/format.sh --check [FILE...]  list the files (of the tree, or those named) that are
#                                        not formatted, exit 1 if any
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
tool=$(command -v clang-format-16 || true)
if [[ -z "$tool" ]]; then
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO=sudo; fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends clang-format-16
  tool=clang-format-16
fi
check=0
if [[ "${1:-}" == "--check" ]]; then
  check=1
  shift
fi
for f in "$@"; do
  # Anything else that looks like an option (--help among them) is a mistake,
  # never a reason to format the whole tree.
  if [[ "$f" == -* ]]; then
    sed -n '2,7s/^# \{0,1\}//p' "$0" >&2
    exit 2
  fi
  if [[ ! -f "$f" ]]; then
    echo "format.sh: no such file: $f" >&2
    exit 2
  fi
done
if [[ $# -gt 0 ]]; then
  # clang-format would take a CMake or shell file for C++ and mangle it, so
  # a named file that is not C++ is left alone, with a line saying so (a list
  # of changed files can then be handed over as it is).
  files=()
  for f in "$@"; do
    case "$f" in
      *.cpp | *.h) files+=("$f") ;;
      *) echo "format.sh: not a C++ file, left alone: $f" >&2 ;;
    esac
  done
  if [[ ${#files[@]} -eq 0 ]]; then exit 0; fi
else
  cd "$root"
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
fi
if [[ $check -eq 1 ]]; then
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
