#!/usr/bin/env bash
# Installs every Debian package the build, the content build and the tests need.
# Run as root; safe to run again.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build ccache clang-format clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcegui-mk2-dev
  liballegro4-dev libloadpng4-dev
  libsdl2-dev libx11-dev
  libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri libglew-dev mesa-utils
  xvfb xauth x11-utils libxdamage-dev
  libfreetype-dev libpng-dev zlib1g-dev
  libogg-dev libvorbis-dev libtheora-dev
  libpcre3-dev libtinyxml-dev
  fonts-dejavu-core fonts-dejavu-extra
  libasound2 libasound2-plugins alsa-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "install-deps: missing packages (${missing[*]}); run as root" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
