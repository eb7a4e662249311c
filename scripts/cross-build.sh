#!/usr/bin/env bash
# Builds the portable libraries (catalog, skin, storage, device link, devices, light effects) for
# Windows with Debian's MinGW-w64, to keep them free of OS calls; nothing is run. jsoncpp for
# MinGW is built from Debian's own source package (apt-get source libjsoncpp; deb-src is enabled
# when missing) and kept in build-mingw/ for the next run.
set -euo pipefail
cd "$(dirname "$0")/.."
out=build-mingw
prefix=$PWD/$out/jsoncpp
sudo_cmd=""
[ "$(id -u)" -eq 0 ] || sudo_cmd="sudo"

if [ ! -f "$prefix/lib/pkgconfig/jsoncpp.pc" ]; then
    known=$(apt-cache showsrc libjsoncpp 2>/dev/null || true)
    if ! grep -q '^Package: libjsoncpp' <<<"$known"; then
        uris=$(grep -m1 '^URIs:' /etc/apt/sources.list.d/debian.sources 2>/dev/null | cut -d' ' -f2)
        suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
        printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\nSigned-By: %s\n' \
            "${uris:-http://deb.debian.org/debian}" "$suite" \
            /usr/share/keyrings/debian-archive-keyring.gpg |
            $sudo_cmd tee /etc/apt/sources.list.d/korvan-k7-src.sources >/dev/null
        $sudo_cmd apt-get update -qq
    fi
    rm -rf "$out/jsoncpp-src"
    mkdir -p "$out/jsoncpp-src"
    (cd "$out/jsoncpp-src" && apt-get source -qq libjsoncpp >/dev/null 2>&1)
    src=$(find "$out/jsoncpp-src" -mindepth 1 -maxdepth 1 -type d -name 'libjsoncpp-*')
    [ -n "$src" ] || { echo "cross-build: apt-get source libjsoncpp failed" >&2; exit 1; }
    cmake -S "$src" -B "$out/jsoncpp-build" -G Ninja \
        -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DBUILD_OBJECT_LIBS=OFF \
        -DJSONCPP_WITH_TESTS=OFF -DJSONCPP_WITH_POST_BUILD_UNITTEST=OFF \
        -DJSONCPP_WITH_PKGCONFIG_SUPPORT=ON -DJSONCPP_WITH_CMAKE_PACKAGE=OFF >/dev/null
    cmake --build "$out/jsoncpp-build" -j"$(nproc)" >/dev/null
    cmake --install "$out/jsoncpp-build" >/dev/null
fi

export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
export PKG_CONFIG_PATH=""
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S cmake/portable -B "$out/portable" -G Ninja "${launcher[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DKORVAN_MINGW_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out/portable" -j"$(nproc)"
echo "cross-build: portable libraries build for Windows"
