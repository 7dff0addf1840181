#!/usr/bin/env bash
# Cross-builds the game for Arm with Debian's cross compilers and tests it under qemu-user: arm64
# with its unit tests, one end-to-end case for each way the game reaches this machine's X servers,
# compositors and sound servers, and its package; armhf with its unit tests and its package. Prints
# one line per architecture: passed, or failed with what failed.
#
#   scripts/test-arm.sh              arm64, then armhf
#   scripts/test-arm.sh armhf        one of them
#   scripts/test-arm.sh --build      the set-up and the builds only; a later run takes the builds
#
# Sets the machine up first, where it lacks any of it: the foreign architectures in dpkg, the
# cross compilers, the foreign development packages and the runtime plugins that the tests load,
# qemu-user-static, and binfmt_misc entries that let the kernel hand Arm programs to qemu, so
# that they run, and start each other, like native ones. Uses sudo when not run as root. Builds
# are the CMake presets of the architectures' names, into build-arm64 and build-armhf; logs go to
# /var/tmp/zarvex-arm.
#
# Steps:
#   1. set_up           the foreign architectures, cross compilers, foreign packages and qemu
#   2. build_and_test   for each architecture: build, check the binary's machine, run its tests
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cd "$repo"
source scripts/lib.sh

logs=/var/tmp/zarvex-arm
mkdir -p "$logs"

build_only=""
if [[ ${1:-} == --build ]]; then
    build_only=1
    shift
fi
architectures=("$@")
[[ ${#architectures[@]} -eq 0 ]] && architectures=(arm64 armhf)
for architecture in "${architectures[@]}"; do
    case "$architecture" in
        arm64 | armhf) ;;
        *) echo "unknown architecture '$architecture': use arm64 or armhf" >&2; exit 2 ;;
    esac
done

# The foreign packages: SDL, Wayland, X11 with its shared memory, XTest and Damage, GoogleTest, and
# what SDL loads at run time rather than links: libdecor's plugin that draws the title bar, and
# Mesa's EGL and drivers.
foreign_packages() {
    local architecture=$1 package
    for package in libsdl2-dev libwayland-dev libx11-dev libxext-dev libxtst-dev libxdamage-dev libgtest-dev \
                   libdecor-0-plugin-1-cairo libegl-mesa0 libgl1-mesa-dri; do
        echo "$package:$architecture"
    done
}

set_up() {
    local log=$1
    shift
    scripts/install-deps.sh test >>"$log" 2>&1 || { echo "installing the test packages failed"; return 1; }
    local architecture packages=()
    for architecture in "$@"; do
        if ! dpkg --print-foreign-architectures | grep -qx "$architecture"; then
            as_root dpkg --add-architecture "$architecture"
            # apt learns of the new architecture's packages only from new lists.
            apt_lists_updated=""
        fi
        packages+=("crossbuild-essential-$architecture" $(foreign_packages "$architecture"))
    done
    install_missing qemu-user-static "${packages[@]}" >>"$log" 2>&1 ||
        { echo "installing the cross compilers and the foreign packages failed: see $log"; return 1; }
    for architecture in "$@"; do
        scripts/register-qemu.sh "$architecture" >>"$log" 2>&1 ||
            { echo "cannot run $architecture programs through qemu: see $log"; return 1; }
    done
}

# A build that --build made is brought up to date; any other is made afresh.
build_for() {
    local architecture=$1 log=$2 build=build-$1
    if [[ -z $build_only && -f $build/built-by-the-build-step ]]; then
        echo "(the build that --build made, brought up to date: $logs/$architecture-build.log)" >>"$log"
        cmake --build --preset "$architecture" --parallel "$(nproc)" >>"$log" 2>&1
    else
        rm -rf "$build"
        { cmake --preset "$architecture" && cmake --build --preset "$architecture" --parallel "$(nproc)"; } >>"$log" 2>&1
    fi || { echo "the build failed: $(failures_in "$log")"; return 1; }
    [[ -z $build_only ]] || touch "$build/built-by-the-build-step"
}

build_and_test() {
    local architecture=$1 log=$2 build=build-$1
    build_for "$architecture" "$log" || return 1
    local machine
    machine=$(file -b "$build/bin/zarvex")
    echo "built: $machine" >>"$log"
    case "$architecture" in
        arm64) [[ $machine == *"ARM aarch64"* ]] ;;
        armhf) [[ $machine == *"32-bit"*"ARM, EABI5"* ]] ;;
    esac || { echo "the game was built for the wrong machine: $machine"; return 1; }

    # The presets say which tests run under emulation, and why.
    local status=0
    ctest --preset "$architecture" >>"$log" 2>&1 || status=1
    case "$architecture" in
        arm64) ctest --preset arm64-e2e >>"$log" 2>&1 || status=1 ;;
        armhf) ctest --preset armhf-package >>"$log" 2>&1 || status=1 ;;
    esac
    [[ $status -eq 0 ]] || { echo "$(failures_in "$log")"; return 1; }
}

status=0
setup_log=$logs/setup.log
: >"$setup_log"
if ! outcome=$(set_up "$setup_log" "${architectures[@]}"); then
    printf '%-20s failed: %s (log: %s)\n' "arm" "$outcome" "$setup_log"
    exit 1
fi
for architecture in "${architectures[@]}"; do
    started=$SECONDS
    if [[ -n $build_only ]]; then
        log=$logs/$architecture-build.log
        : >"$log"
        build_for "$architecture" "$log" || status=1
        continue
    fi
    log=$logs/$architecture.log
    : >"$log"
    if outcome=$(build_and_test "$architecture" "$log"); then
        result=passed
    else
        result="failed: ${outcome:-see the log}"
        status=1
    fi
    job_line "$architecture" "$result" "$started" "$log"
done
exit $status
