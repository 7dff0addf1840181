#!/usr/bin/env bash
# Installs what is missing, builds and runs every test (unit and end-to-end; the end-to-end
# tests start X servers of their own) in three builds: plain, under ThreadSanitizer, and under
# AddressSanitizer with UndefinedBehaviorSanitizer and LeakSanitizer. Name builds to run only
# those: scripts/test.sh plain thread address. Each build is the CMake preset of its name
# (CMakePresets.json), in build-NAME. With --build-only first, it only builds them, for a run of
# their cases that comes later.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
scripts/install-deps.sh test

build_only=""
[[ ${1:-} == --build-only ]] && { build_only=yes; shift; }
builds=("$@")
[[ ${#builds[@]} -eq 0 ]] && builds=(plain thread address)
for build in "${builds[@]}"; do
    case "$build" in
        plain | thread | address) ;;
        *) echo "unknown build '$build': use plain, thread or address" >&2; exit 2 ;;
    esac
done

# Each build takes the objects that did not change since the last run from a compiler cache.
export CCACHE_DIR=${CCACHE_DIR:-/var/tmp/zarvex-ccache}
command -v ccache >/dev/null && export CMAKE_CXX_COMPILER_LAUNCHER=ccache
# Each build after the first is compiled while the cases of the one before it run, at the lowest
# priority: the end-to-end cases leave a third of two cores idle, as they wait for their servers
# and while the sound cases run alone. In its turn the build is brought up to date in the
# foreground, which reports what failed beside.
beside=""
stop_beside() {
    [[ -n $beside ]] || return 0
    kill -TERM -- "-$beside" 2>/dev/null || true
    wait "$beside" 2>/dev/null || true
    beside=""
}
trap stop_beside EXIT
for index in "${!builds[@]}"; do
    build=${builds[index]}
    if [[ -n $beside ]]; then
        wait "$beside" || true
        beside=""
    fi
    echo "=== $build build ==="
    cmake --preset "$build"
    cmake --build --preset "$build" --parallel "$(nproc)"
    [[ -n $build_only ]] && continue
    next=${builds[index + 1]:-}
    if [[ -n $next ]]; then
        # A session of its own, so that the whole build can be stopped with the script.
        mkdir -p "build-$next"
        setsid nice -n 19 bash -c 'cmake --preset "$1" && cmake --build --preset "$1" --parallel "$(nproc)"' \
            beside "$next" >"build-$next/built-beside.log" 2>&1 &
        beside=$!
    fi
    ctest --preset "$build" --parallel "$(test_jobs "$build")"
done
