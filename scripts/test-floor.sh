#!/usr/bin/env bash
# Builds and tests the game on the oldest SDL and compiler it supports: SDL 2.0.18, built once
# from its release source, and g++ 11, with warnings as errors (the CMake preset "floor"). Runs
# the unit tests and the end-to-end tests (X11, Openbox, Weston, mutter, the minute of random
# keys) against that SDL, after checking that the binaries really load it, and prints one line:
# passed, or failed with what failed. The package test stays out: a package is built against the
# distribution's SDL.
#
#   scripts/test-floor.sh
#   scripts/test-floor.sh --build    steps 1 to 4 only; a later run without it takes that build
#
# The SDL source is ZARVEX_SDL_SOURCE, by default shared/deps/SDL2-2.0.18.tar.xz beside the
# checkout; its checksum must match the SHA256SUMS beside it. The built SDL is kept under
# /var/tmp/zarvex-floor, in a folder named after that checksum; the log goes there too. Uses
# sudo when not run as root, for the packages.
#
# Steps:
#   1. check the source against its checksum
#   2. install the test packages, g++ 11 and the libraries SDL's build looks for
#   3. build SDL 2.0.18, once for each source
#   4. build the game with g++ 11 against it, and check that every program loads it
#   5. run the tests
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
source scripts/lib.sh

build_only=""
[[ ${1:-} == --build ]] && build_only=1

source_tarball=${ZARVEX_SDL_SOURCE:-$(dirname "$repo")/shared/deps/SDL2-2.0.18.tar.xz}
cache=/var/tmp/zarvex-floor
log=$cache/floor.log
[[ -n $build_only ]] && log=$cache/floor-build.log
build=build-floor
# The SDL that the game in build-floor was built against, where --build made it.
built_against=$build/built-against
mkdir -p "$cache"
: >"$log"
started=$SECONDS

report() { job_line "sdl-2.0.18-g++-11" "$1" "$started" "$log"; }
fail() {
    report "failed: $1"
    exit 1
}

# 1. The source, checked.
[[ -f "$source_tarball" ]] || fail "no SDL source at $source_tarball"
checksum=$(sha256sum "$source_tarball" | cut -d' ' -f1)
sums=$(dirname "$source_tarball")/SHA256SUMS
grep -q "^$checksum  $(basename "$source_tarball")\$" "$sums" 2>/dev/null ||
    fail "the checksum of $source_tarball is not the one $sums gives"

# 2. The test command's packages, then g++ 11 and the libraries SDL's own build looks for; Debian's
# libsdl2-dev depends on the same set, so these are the drivers a distribution's SDL has.
scripts/install-deps.sh test >>"$log" 2>&1 || fail "installing the test packages failed"
sdl_build_packages=(g++-11 gcc-11 libasound2-dev libpulse-dev libdbus-1-dev libudev-dev libdecor-0-dev
                    libwayland-dev libxkbcommon-dev libegl-dev libgl-dev libgles-dev libdrm-dev libgbm-dev
                    libx11-dev libxext-dev libxcursor-dev libxfixes-dev libxi-dev libxinerama-dev
                    libxrandr-dev libxss-dev libxxf86vm-dev)
install_missing "${sdl_build_packages[@]}" >>"$log" 2>&1 || fail "installing the packages SDL's build needs failed"

# 3. SDL 2.0.18 on Debian 12: its loader of libwayland predates wl_proxy_marshal_flags, which the
# protocol code of Debian's wayland-scanner calls, so libwayland is linked, not loaded; libdecor
# is linked explicitly for the same reason; the offscreen driver is on, as in Debian's SDL.
sdl=$cache/sdl2-2.0.18-${checksum:0:16}
if [[ ! -f "$sdl/built" ]]; then
    echo "=== building SDL 2.0.18 into $sdl ===" >>"$log"
    work=$(mktemp -d "$cache/sdl-build.XXXXXX")
    trap 'rm -rf "$work"' EXIT
    rm -rf "$sdl"
    tar -C "$work" -xf "$source_tarball"
    if ! { CC=gcc-11 cmake -S "$work/SDL2-2.0.18" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
               -DCMAKE_INSTALL_PREFIX="$sdl" -DSDL_STATIC=OFF -DSDL_TEST=OFF \
               -DSDL_WAYLAND_SHARED=OFF -DSDL_OFFSCREEN=ON \
               -DCMAKE_SHARED_LINKER_FLAGS="-Wl,--no-as-needed -ldecor-0 -Wl,--as-needed" &&
           cmake --build "$work/build" --parallel "$(nproc)" &&
           cmake --install "$work/build"; } >>"$log" 2>&1; then
        rm -rf "$sdl"
        fail "building SDL 2.0.18 failed"
    fi
    touch "$sdl/built"
    rm -rf "$work"
    trap - EXIT
fi

# 4. The game, against that SDL.
echo "=== building the game with g++ 11 against $sdl ===" >>"$log"
export ZARVEX_FLOOR_SDL=$sdl
if [[ -z $build_only && -f $built_against && $(cat "$built_against") == "$sdl" ]]; then
    echo "(the build that --build made, brought up to date: $cache/floor-build.log)" >>"$log"
    cmake --build --preset floor --parallel "$(nproc)" >>"$log" 2>&1 || fail "the build failed: $(failures_in "$log")"
else
    rm -rf "$build"
    { cmake --preset floor && cmake --build --preset floor --parallel "$(nproc)"; } >>"$log" 2>&1 ||
        fail "the build failed: $(failures_in "$log")"
    [[ -n $build_only ]] && echo "$sdl" >"$built_against"
fi

# Every program that calls SDL must load the SDL built here, not the distribution's.
for program in "$build"/bin/*; do
    loaded=$(ldd "$program" | awk '$1 ~ /^libSDL2/ { print $3 }')
    [[ -z "$loaded" ]] && continue
    echo "$program loads $loaded" >>"$log"
    [[ $(realpath "$loaded") == "$sdl"/lib/* ]] || fail "$program loads $loaded, not the SDL in $sdl"
done
[[ -n $build_only ]] && exit 0

# 5. The tests.
echo "=== tests ===" >>"$log"
if ! ctest --preset floor --parallel "$(test_jobs plain)" >>"$log" 2>&1; then
    tests=$(failures_in "$log")
    fail "${tests:-ctest failed}"
fi
report passed
