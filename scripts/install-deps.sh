#!/usr/bin/env bash
# Installs the Debian packages Flotsim needs, skipping those already present.
#   scripts/install-deps.sh            what building and running needs
#   scripts/install-deps.sh --package  also what making and checking the Debian package needs
#   scripts/install-deps.sh --tests    also what the test suite needs (the package's tools too)
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config libwxgtk3.2-dev libjsoncpp-dev libgl-dev libgl1-mesa-dri libx11-dev)
if [ "${1:-}" = "--package" ] || [ "${1:-}" = "--tests" ]; then
    packages+=(dpkg-dev lintian)
fi
if [ "${1:-}" = "--tests" ]; then
    packages+=(googletest libgtest-dev libbenchmark-dev xvfb xdotool x11-apps imagemagick xauth desktop-file-utils appstream clang-14 libclang-rt-14-dev valgrind python3 python3-gi gir1.2-gtk-3.0 x11-utils)
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
