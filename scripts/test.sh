#!/usr/bin/env bash
# Installs what is missing, builds and runs every test (unit and end-to-end; the end-to-end
# tests start X servers of their own) in three builds: plain, under ThreadSanitizer, and under
# AddressSanitizer with UndefinedBehaviorSanitizer and LeakSanitizer. Name builds to run only
# those: scripts/test.sh plain thread address
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test

suppressions="$PWD/tests/sanitizers"
# Each build takes the objects that did not change since the last run from a compiler cache.
export CCACHE_DIR=${CCACHE_DIR:-/var/tmp/zarvex-ccache}
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
# The sanitizer builds are debug builds, so that assertions are checked too.
run_suite() {
    local name=$1 sanitize=$2 type=$3
    echo "=== $name build ==="
    cmake -S . -B "build-$name" -DZARVEX_BUILD_TESTS=ON -DZARVEX_BUILD_BENCH=ON -DZARVEX_WERROR=ON \
        -DZARVEX_SANITIZE="$sanitize" -DCMAKE_BUILD_TYPE="$type" "${launcher[@]}"
    cmake --build "build-$name" --parallel "$(nproc)"
    ctest --test-dir "build-$name" --output-on-failure --parallel "$(nproc)"
}

export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$suppressions/tsan.supp"
export ASAN_OPTIONS="detect_leaks=1 halt_on_error=1 abort_on_error=0"
export LSAN_OPTIONS="suppressions=$suppressions/asan.supp"
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 suppressions=$suppressions/ubsan.supp"

builds=("$@")
[[ ${#builds[@]} -eq 0 ]] && builds=(plain thread address)
for build in "${builds[@]}"; do
    case "$build" in
        plain) run_suite plain "" RelWithDebInfo ;;
        thread) run_suite thread thread Debug ;;
        address) run_suite address "address,undefined" Debug ;;
        *) echo "unknown build '$build': use plain, thread or address" >&2; exit 2 ;;
    esac
done
