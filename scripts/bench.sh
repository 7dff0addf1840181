#!/usr/bin/env bash
# Builds and runs the benchmarks (medians of three repetitions), then the pacing probe of the
# real loops for 10 s with the cast and 100 enemies, and again with 10 enemies for the idle CPU
# figure. Uses the current display, or a private Xvfb when there is none.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
scripts/build.sh -DZARVEX_BUILD_TESTS=ON -DZARVEX_BUILD_BENCH=ON

build/bin/frame_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

probe() {
    if [[ -n "${DISPLAY:-}" ]]; then
        SDL_AUDIODRIVER=dummy build/bin/pacing_probe "$@"
    else
        SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1920x1080x24" build/bin/pacing_probe "$@"
    fi
}
probe 10 100
probe 10 10
