#!/usr/bin/env bash
# Installs what mirl needs on Debian 12, builds it, and (unless told not to) starts the player.
#   ./setup.sh            install, build, start the player
#   ./setup.sh --no-run   install and build only (CI)
#   MIRL_BUILD_TYPE=RelWithDebInfo ./setup.sh   the same build with debug information
#   MIRL_BUILD_TYPE=Debug MIRL_SANITIZE=ON ./setup.sh --no-run   ASan+UBSan build
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  cmake ninja-build g++ pkg-config ccache git mold
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libimgui-dev
  libxml2-dev zlib1g-dev libminizip-dev libzstd-dev
  libflatbuffers-dev flatbuffers-compiler libarchive-dev librtmidi-dev libdbus-1-dev
  dbus dbus-daemon
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-ipafont-gothic fonts-dejavu-core fontconfig
  xvfb xdotool x11-apps x11-utils xfonts-base
  gdb
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  $SUDO apt-get update
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

run=1
[ "${1:-}" = "--no-run" ] && run=0

cmake -S . -B build -G Ninja \
  -DCMAKE_BUILD_TYPE="${MIRL_BUILD_TYPE:-Release}" \
  -DMIRL_SANITIZE="${MIRL_SANITIZE:-OFF}"
cmake --build build -j "$(nproc)"

if [ $run -eq 1 ]; then
  # Headless machines get SDL's dummy drivers; a desktop gets a window.
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen}
    export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
  fi
  exec ./build/app/mirl "$@"
fi
