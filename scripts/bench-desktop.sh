#!/usr/bin/env bash
# What the game costs the desktop: the pacing probe with the cast and 10 enemies, nothing moving
# (as in the paused game, at the start or after a death) and one shape moving (as in play). For
# each run it prints the probe's own CPU and the frames it handed to the screen a second, as the
# probe measures them over its run, and the display side's CPU (Xvfb, the window manager or
# compositor and what that started) over 8 s in the middle of the run. Run by scripts/bench.sh,
# after the build, with one of:
#
#   rest     on a bare Xvfb, on Weston (pixman renderer) and on GNOME's mutter nested in Xvfb.
#            Beside them, on X11 and Weston, an idle SDL program with the game's two loops and
#            nothing to draw (bench/idle_loops.cpp), the floor for a game at rest: the goal is
#            the game at rest within 1.3 times that plus 0.3 points of a core.
#   screens  on X11 (Xvfb with Openbox, which makes windows fullscreen) and on Weston, in a 1280
#            by 720 window and fullscreen on screens of 1920 by 1080 and 3840 by 2160.
#
# For each row: start_desktop (Xvfb and the window manager or compositor), measure (the probe as
# its client, and the display side's CPU ticks from /proc), stop_desktop.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
probe=build/bin/pacing_probe
idle=build/bin/idle_loops
work=$(mktemp -d)
helpers=()
cleanup() {
    local pid
    for pid in "${helpers[@]}"; do kill "$pid" 2>/dev/null || true; done
    sleep 1
    for pid in "${helpers[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT
clock_ticks=$(getconf CLK_TCK)

# The given processes and all that descend from them.
process_tree() {
    ps -e -o pid=,ppid= | awk -v roots="$*" '
        BEGIN { n = split(roots, root, " "); for (i = 1; i <= n; i++) kept[root[i]] = 1 }
        { parent[$1] = $2 }
        END {
            for (grew = 1; grew; ) { grew = 0; for (p in parent) if (!(p in kept) && (parent[p] in kept)) { kept[p] = 1; grew = 1 } }
            for (p in kept) print p
        }'
}

# CPU clock ticks, user and system, that those processes have used so far.
cpu_ticks() {
    local total=0 pid stat fields
    for pid in $(process_tree "$@"); do
        stat=$(cat "/proc/$pid/stat" 2>/dev/null) || continue
        # After "pid (name) " come state, ppid, ... and utime and stime as the 12th and 13th.
        read -r -a fields <<<"${stat##*) }"
        total=$((total + fields[11] + fields[12]))
    done
    echo "$total"
}

wait_for_socket() {
    local path=$1
    for _ in $(seq 200); do [[ -S $path ]] && return 0; sleep 0.1; done
    echo "no socket at $path" >&2
    return 1
}

# Starts the display side for `desktop` (x11, openbox, weston or mutter) on a screen of `size`
# (default 1600x900 for the compositors, in an Xvfb of 1920x1080) and sets `display_side` to its
# processes and `client_environment` to what a client of it needs.
start_desktop() {
    local desktop=$1 screen=${2:-1920x1080} output=${2:-1600x900}
    start_xvfb "${screen}x24" >/dev/null 2>&1
    helpers+=("$xvfb_pid")
    display_side=("$xvfb_pid")
    local display=$xvfb_display
    client_environment=(DISPLAY="$display")
    case "$desktop" in
        x11) ;;
        openbox)
            DISPLAY=$display HOME=$work XDG_CONFIG_HOME=$work openbox >/dev/null 2>&1 &
            helpers+=($!)
            display_side+=($!)
            sleep 1
            ;;
        weston)
            DISPLAY=$display XDG_RUNTIME_DIR=$work weston --config="$weston_ini" --backend=x11-backend.so \
                --socket=bench --width="${output%x*}" --height="${output#*x}" --idle-time=0 --use-pixman >/dev/null 2>&1 &
            helpers+=($!)
            display_side+=($!)
            ;;
        mutter)
            # On a session bus of its own, which ends with it.
            DISPLAY=$display XDG_RUNTIME_DIR=$work HOME=$work XDG_CONFIG_HOME=$work \
                MUTTER_DEBUG_DUMMY_MODE_SPECS="$output" \
                dbus-run-session -- mutter --nested --wayland --no-x11 --wayland-display bench >/dev/null 2>&1 &
            helpers+=($!)
            display_side+=($!)
            ;;
    esac
    if [[ $desktop == weston || $desktop == mutter ]]; then
        wait_for_socket "$work/bench"
        client_environment=(-u DISPLAY XDG_RUNTIME_DIR="$work" WAYLAND_DISPLAY=bench)
        sleep 3  # the desktop's own start-up
    fi
}

# Ends the display side and everything it started.
stop_desktop() {
    local pid processes
    mapfile -t processes < <(process_tree "${display_side[@]}")
    for pid in "${processes[@]}"; do kill "$pid" 2>/dev/null || true; done
    sleep 1
    for pid in "${processes[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -f "$work/bench" "$work/bench.lock"
}

# Runs `command...` as the display's client for 12 s and sets `probe_cpu`, `frames` and
# `display_cpu` from its report and the display side's ticks over 8 s in the middle.
measure() {
    env "${client_environment[@]}" SDL_AUDIODRIVER=dummy "$@" >"$work/probe.txt" 2>&1 &
    local prober=$! before after
    sleep 3
    before=$(cpu_ticks "${display_side[@]}")
    sleep 8
    after=$(cpu_ticks "${display_side[@]}")
    wait "$prober" || { cat "$work/probe.txt" >&2; exit 1; }
    probe_cpu=$(sed -n 's/^process: \([0-9.]*\) % of one core in the run.*/\1/p' "$work/probe.txt")
    frames=$(sed -n 's/^frames handed to the screen in the run: .*, \([0-9.]*\) a second$/\1/p' "$work/probe.txt")
    display_cpu=$(awk -v t=$((after - before)) -v hz="$clock_ticks" 'BEGIN { printf "%.1f", 100 * t / hz / 8 }')
}

if [[ "${1:-rest}" == screens ]]; then
    printf '%-8s %-22s %-8s %10s %18s %10s %16s\n' desktop screen game CPU "display side CPU" together "frames a second"
    for desktop in openbox weston; do
        for screen in "1280x720 window" "1920x1080 fullscreen" "3840x2160 fullscreen"; do
            size=${screen%% *}
            fullscreen=()
            [[ $screen == *fullscreen ]] && fullscreen=(fullscreen)
            for mode in moving still; do
                # A fullscreen window takes the whole screen, or the compositor's whole output.
                if [[ -n ${fullscreen[*]} ]]; then start_desktop "$desktop" "$size"; else start_desktop "$desktop"; fi
                measure "$probe" 12 10 "$mode" "${fullscreen[@]}"
                stop_desktop
                game=$([[ $mode == still ]] && echo "at rest" || echo "in play")
                together=$(awk -v a="$probe_cpu" -v b="$display_cpu" 'BEGIN { printf "%.1f", a + b }')
                printf '%-8s %-22s %-8s %8s %% %16s %% %8s %% %16s\n' "$desktop" "$screen" "$game" "$probe_cpu" \
                    "$display_cpu" "$together" "$frames"
            done
        done
    done
    exit 0
fi

printf '%-8s %-10s %12s %18s %16s\n' desktop game "CPU" "display side CPU" "frames a second"
for desktop in x11 weston mutter; do
    modes=(still moving)
    [[ $desktop != mutter ]] && modes+=(idle)
    for mode in "${modes[@]}"; do
        start_desktop "$desktop"
        if [[ $mode == idle ]]; then
            measure "$idle" 12
        else
            measure "$probe" 12 10 "$mode"
        fi
        stop_desktop
        case $mode in
            still) game="at rest"; at_rest=$probe_cpu ;;
            moving) game="in play" ;;
            idle) game="idle SDL"; frames="-" ;;
        esac
        printf '%-8s %-10s %10s %% %16s %% %16s\n' "$desktop" "$game" "$probe_cpu" "$display_cpu" "$frames"
        if [[ $mode == idle ]]; then
            awk -v rest="$at_rest" -v idle="$probe_cpu" -v d="$desktop" 'BEGIN {
                goal = 1.3 * idle + 0.3
                printf "%-8s at rest %.1f %% against a goal of %.1f %% (1.3 x idle + 0.3): %s\n", d, rest, goal,
                       rest <= goal ? "met" : "missed" }'
        fi
    done
done
