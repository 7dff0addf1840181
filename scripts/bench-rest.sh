#!/usr/bin/env bash
# What the game costs the desktop at rest and in play: the pacing probe with the cast and 10
# enemies, nothing moving (as in the paused game, at the start or after a death) and then one
# shape moving (as in play), on a bare Xvfb, on Weston (pixman renderer) and on GNOME's mutter
# nested in Xvfb. For each it prints the probe's own CPU and the frames it handed to the screen
# a second, as the probe measures them over its run, and the display side's CPU (Xvfb, the
# compositor and what the compositor started) over 8 s in the middle of the run. Beside them, on
# X11 and Weston, an idle SDL program with the game's two loops and nothing to draw
# (bench/idle_loops.cpp), the floor for a game at rest: the goal is the game at rest within 1.3
# times that plus 0.3 points of a core. Run by scripts/bench.sh rest, after the build.
set -euo pipefail
cd "$(dirname "$0")/.."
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

start_xvfb() {
    : >"$work/display"
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
    helpers+=($!)
    xvfb=$!
    for _ in $(seq 150); do [[ -s $work/display ]] && break; sleep 0.1; done
    display=:$(head -n 1 "$work/display")
}

# Starts the display side for `desktop` and sets `display_side` to its processes and
# `client_environment` to what a client of it needs.
start_desktop() {
    local desktop=$1
    start_xvfb
    display_side=("$xvfb")
    client_environment=(DISPLAY="$display")
    case "$desktop" in
        x11) ;;
        weston)
            printf '[shell]\nanimation=none\nclose-animation=none\nstartup-animation=none\nfocus-animation=none\npanel-position=none\n' \
                >"$work/weston.ini"
            DISPLAY=$display XDG_RUNTIME_DIR=$work XDG_CONFIG_HOME=$work weston --backend=x11-backend.so \
                --socket=bench --width=1600 --height=900 --idle-time=0 --use-pixman >/dev/null 2>&1 &
            helpers+=($!)
            display_side+=($!)
            ;;
        mutter)
            dbus-daemon --session --nofork --nopidfile --address="unix:path=$work/bus" >/dev/null 2>&1 &
            helpers+=($!)
            display_side+=($!)
            wait_for_socket "$work/bus"
            DISPLAY=$display XDG_RUNTIME_DIR=$work HOME=$work XDG_CONFIG_HOME=$work \
                DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus" MUTTER_DEBUG_DUMMY_MODE_SPECS=1600x900 \
                mutter --nested --wayland --no-x11 --wayland-display bench >/dev/null 2>&1 &
            helpers+=($!)
            display_side+=($!)
            ;;
    esac
    if [[ $desktop != x11 ]]; then
        wait_for_socket "$work/bench"
        client_environment=(-u DISPLAY XDG_RUNTIME_DIR="$work" WAYLAND_DISPLAY=bench)
        sleep 3  # the desktop's own start-up
    fi
}

stop_desktop() {
    local pid
    for pid in "${display_side[@]}"; do kill "$pid" 2>/dev/null || true; done
    sleep 1
    for pid in "${display_side[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -f "$work/bench" "$work/bench.lock" "$work/bus"
}

printf '%-8s %-10s %12s %18s %16s\n' desktop game "CPU" "display side CPU" "frames a second"
for desktop in x11 weston mutter; do
    modes=(still moving)
    [[ $desktop != mutter ]] && modes+=(idle)
    for mode in "${modes[@]}"; do
        start_desktop "$desktop"
        if [[ $mode == idle ]]; then
            env "${client_environment[@]}" SDL_AUDIODRIVER=dummy "$idle" 12 >"$work/probe.txt" 2>&1 &
        else
            env "${client_environment[@]}" SDL_AUDIODRIVER=dummy "$probe" 12 10 "$mode" >"$work/probe.txt" 2>&1 &
        fi
        prober=$!
        sleep 3
        before=$(cpu_ticks "${display_side[@]}")
        sleep 8
        after=$(cpu_ticks "${display_side[@]}")
        wait "$prober" || { cat "$work/probe.txt" >&2; exit 1; }
        stop_desktop
        probe_cpu=$(sed -n 's/^process: \([0-9.]*\) % of one core in the run.*/\1/p' "$work/probe.txt")
        frames=$(sed -n 's/^frames handed to the screen in the run: .*, \([0-9.]*\) a second$/\1/p' "$work/probe.txt")
        display_cpu=$(awk -v t=$((after - before)) -v hz="$clock_ticks" 'BEGIN { printf "%.1f", 100 * t / hz / 8 }')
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
