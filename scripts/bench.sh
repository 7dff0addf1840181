#!/usr/bin/env bash
# Builds and runs the benchmarks (medians of three repetitions), then the pacing probe of the
# real loops for 10 s with the cast and 100 enemies, and again with 10 enemies for the idle CPU
# figure. Uses the current display, or a private Xvfb when there is none. With "wayland", the
# probe also runs as a Wayland client of a private Weston nested in a private Xvfb (with its
# pixman renderer, then its GL one), presenting through the game's own shared-memory buffers
# and then through SDL's window surface (ZARVEX_WAYLAND_SHM=0).
#
# With "rest", instead: the game at rest (nothing moves, as when paused) and in play (one shape
# moving) on a bare Xvfb, on Weston and on mutter nested in Xvfb, each measured over 8 s of a
# 12 s probe run: the probe's own CPU, the display side's CPU (Xvfb and the compositor with the
# helpers it started) and the frames handed to the screen a second. With "screens", the same in
# play and at rest on X11 and Weston, in a 1280 by 720 window and fullscreen at 1920 by 1080 and
# 3840 by 2160 (scripts/bench-desktop.sh says how). With "sound": the delay from the console line
# of a score and of a death to the start of its effect on a real sound server, and the game's CPU
# at rest with that server beside the figure without sound (bench/sound_probe.cpp says how); and
# the render pass around a cue that opens the device again, with the server answering and stopped
# (bench/reopen_probe.cpp). With
# "latency": from a key press to the first frame that shows it, for the game and for two bare
# programs, one with the game's two loops and one with one loop, on a bare Xvfb and then as
# Wayland clients of a Weston nested in one, with the game's commit intervals there
# (bench/latency_probe.cpp). With
# "startup": from the exec to the first frame, for the game and for a bare program that starts
# only SDL's video, with a sound server and with none (bench/startup_probe.cpp).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
scripts/install-deps.sh test
scripts/build.sh dev

if [[ "${1:-}" == rest || "${1:-}" == screens ]]; then
    exec scripts/bench-desktop.sh "$1"
fi
if [[ "${1:-}" == sound ]]; then
    build/bin/sound_probe 24
    exec build/bin/reopen_probe 10
fi
if [[ "${1:-}" == latency ]]; then
    build/bin/latency_probe 40
    exec build/bin/latency_probe 40 weston
fi
if [[ "${1:-}" == startup ]]; then
    exec build/bin/startup_probe 20
fi

build/bin/frame_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

probe() {
    if [[ -n "${DISPLAY:-}" ]]; then
        SDL_AUDIODRIVER=dummy build/bin/pacing_probe "$@"
    else
        SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1920x1080x24" build/bin/pacing_probe "$@"
    fi
}
echo "== X11"
probe 10 100
probe 10 10

if [[ "${1:-}" == wayland ]]; then
    runtime=$(mktemp -d)
    trap 'rm -rf "$runtime"' EXIT
    # Weston composites in software either way here: with pixman, or with its GL renderer on
    # Mesa's llvmpipe, whose worker threads take both cores of a two-core machine at every
    # repaint and delay the game's threads too.
    for renderer in pixman gl; do
        xvfb-run -a -s "-screen 0 1920x1080x24" bash -c '
            renderer=()
            [[ $2 == pixman ]] && renderer=(--use-pixman)
            XDG_RUNTIME_DIR=$1 weston --config="$3" --backend=x11-backend.so --socket=bench \
                --width=1600 --height=900 --idle-time=0 "${renderer[@]}" >/dev/null 2>&1 &
            weston=$!
            for _ in $(seq 100); do [[ -S $1/bench ]] && break; sleep 0.1; done
            sleep 2  # the desktop shell
            for shm in 1 0; do
                if [[ $shm == 1 ]]; then echo "== Wayland ($2 Weston), shared-memory buffers of the game"
                else echo "== Wayland ($2 Weston), the window surface of SDL (ZARVEX_WAYLAND_SHM=0)"; fi
                for enemies in 100 10; do
                    env -u DISPLAY XDG_RUNTIME_DIR=$1 WAYLAND_DISPLAY=bench SDL_AUDIODRIVER=dummy \
                        ZARVEX_WAYLAND_SHM=$shm build/bin/pacing_probe 10 $enemies
                done
            done
            # Weston can take its time over SIGTERM once its clients are gone.
            kill $weston; sleep 1; kill -KILL $weston 2>/dev/null || true' wayland "$runtime" "$renderer" "$weston_ini"
    done
fi
