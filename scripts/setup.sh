#!/usr/bin/env bash
# Installs the Debian packages Fjellbrand needs. Runs as root without prompts;
# does nothing when everything is already there.
set -euo pipefail
# The OpenGL backend links glvnd's libOpenGL (libopengl-dev) with the GL
# headers (libgl-dev); its tests draw with Mesa's software rasterizer through
# EGL (libgl1-mesa-dri, libegl-mesa0). The data tool renders fonts with
# FreeType (libfreetype-dev) from DejaVu Sans (fonts-dejavu-core) and packs,
# compresses and paints textures with stb (libstb-dev).
packages=(build-essential cmake ninja-build pkg-config libsdl2-dev zlib1g-dev libbox2d-dev
          libgtest-dev libgmock-dev libbenchmark-dev libsodium-dev clang libclang-rt-14-dev ccache
          libopengl-dev libgl-dev libgl1-mesa-dri libegl-mesa0
          libfreetype-dev fonts-dejavu-core libstb-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO=sudo; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
