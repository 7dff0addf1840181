#!/usr/bin/env bash
# What key codes SDL gives the keys at the W, A, S and D places, and what the game steers by, for
# keyboard layouts of several kinds: on a bare X server, and on Weston nested in it. Weston's X11
# backend takes the X server's keymap, so one XKB layout serves both. Run it after a build, with
# the build's folder as the argument (build by default); for another SDL, run it where that SDL is.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib.sh
probe=${1:-build}/bin/keymap_probe
[[ -x $probe ]] || { echo "no $probe: build the project first" >&2; exit 1; }
work=$(mktemp -d)
cleanup() {
    stop_xvfb
    rm -rf "$work"
}
trap cleanup EXIT
chmod 700 "$work"
# SDL 3 asks for one even on X11.
export XDG_RUNTIME_DIR=$work

# -noreset: a server left by its last client resets its keymap to the default.
start_xvfb 1024x768x24 -noreset >/dev/null 2>&1 || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=$xvfb_display

for layout in us fr de "us dvorak" ru gr; do
    set -- $layout
    setxkbmap -layout "$1" ${2:+-variant "$2"}
    printf '%-10s X11:     ' "$layout"
    "$probe"
    printf '[keyboard]\nkeymap_layout=%s\n%s\n' "$1" "${2:+keymap_variant=$2}" >"$work/weston.ini"
    weston --config="$work/weston.ini" --backend=x11-backend.so --socket=keymaps \
        >"$work/weston.log" 2>&1 &
    weston_pid=$!
    for _ in $(seq 50); do [[ -S $work/keymaps ]] && break; sleep 0.1; done
    printf '%-10s Wayland: ' "$layout"
    WAYLAND_DISPLAY=keymaps SDL_VIDEODRIVER=wayland "$probe" || true
    kill "$weston_pid"
    wait "$weston_pid" 2>/dev/null || true
done
