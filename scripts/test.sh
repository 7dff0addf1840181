#!/usr/bin/env bash
# Installs what is missing, builds and runs every test (unit and end-to-end; the end-to-end
# tests start X servers of their own) in three builds: plain, under ThreadSanitizer, and under
# AddressSanitizer with UndefinedBehaviorSanitizer and LeakSanitizer. Name builds to run only
# those: scripts/test.sh plain thread address. Each build is the CMake preset of its name
# (CMakePresets.json), in build-NAME.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
scripts/install-deps.sh test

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
for build in "${builds[@]}"; do
    echo "=== $build build ==="
    cmake --preset "$build"
    cmake --build --preset "$build" --parallel "$(nproc)"
    ctest --preset "$build" --parallel "$(test_jobs "$build")"
done
