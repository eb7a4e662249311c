#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the program and the tests need (idempotent).
set -euo pipefail
packages=(
    build-essential cmake ninja-build pkg-config ccache clang libclang-rt-14-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    libjsoncpp-dev
    libpulse-dev libasound2-dev libfftw3-dev pulseaudio pulseaudio-utils
    qt6-base-dev qt6-svg-dev libgl1-mesa-dev
    xvfb xauth xdotool x11-utils libx11-dev
    fonts-dejavu-core fonts-liberation2 fonts-noto-core fonts-wqy-microhei fonts-cantarell
    librsvg2-bin
    lintian desktop-file-utils appstream g++-mingw-w64-x86-64-posix
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo_cmd=""
    [ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
