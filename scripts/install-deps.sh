#!/usr/bin/env bash
# Installs the Debian packages that building Zarvex needs and that this machine lacks; with
# "test" also those for testing it, with "screenshot" also those for taking the README's picture.
# Uses sudo when not run as root.
set -euo pipefail
source "$(dirname "$0")/lib.sh"

# SDL 2's development files come either from SDL 2 itself (libsdl2-dev) or from sdl2-compat, the
# SDL 2 API on top of SDL 3 (libsdl2-compat-dev). The two conflict, so asking apt for the one
# would remove the other: whichever is installed stays.
sdl2=libsdl2-dev
installed libsdl2-compat-dev && sdl2=libsdl2-compat-dev

packages=(cmake make g++ pkgconf "$sdl2" libwayland-dev libx11-dev)
lean_packages=()
optional_packages=()
if [[ "${1:-}" == test || "${1:-}" == screenshot ]]; then
    # Beside the libraries, the programs the tests and scripts start: Xvfb and xvfb-run (xvfb),
    # openbox, weston, Xwayland (xwayland), xmessage (x11-utils), dpkg-shlibdeps (dpkg-dev),
    # file, desktop-file-validate (desktop-file-utils), lintian, appstreamcli (appstream) and man
    # (man-db); ccache, the test command's compiler cache; and eu-stack (elfutils), which reads
    # the stacks of a game that stands still for a case's report.
    packages+=(libgtest-dev libbenchmark-dev libxext-dev libxtst-dev libxdamage-dev xvfb openbox weston xwayland
               x11-utils dpkg-dev file desktop-file-utils lintian appstream man-db ccache elfutils)
    # GNOME's compositor (mutter) and the session bus it needs (dbus-daemon) come without their
    # recommends, some 150 packages of a desktop that the nested compositor does not use; so do
    # the sound servers that the sound cases start: PipeWire with WirePlumber and its PulseAudio
    # server, and PulseAudio, with its tools (pactl, parec, pacat: pulseaudio-utils); and
    # Tesseract, which reads the words of the window in the end-to-end cases.
    lean_packages=(mutter dbus-daemon pipewire wireplumber pipewire-pulse pulseaudio pulseaudio-utils tesseract-ocr)
    # labwc, Raspberry Pi OS's compositor, where the distribution has it: Debian 13 does, Debian
    # 12 not, and its cases skip without it; and wlr-randr, which sets the scale of its output.
    optional_packages=(labwc wlr-randr)
fi
[[ "${1:-}" == screenshot ]] && packages+=(imagemagick)

# labwc is installed only where apt knows it; a machine that has never updated its lists learns
# of it from the first install.
available() { apt-cache show "$1" >/dev/null 2>&1; }
install_missing "${packages[@]}"
install_missing --lean "${lean_packages[@]}"
for package in "${optional_packages[@]}"; do
    if ! installed "$package" && available "$package"; then
        install_missing --lean "$package"
    fi
done

# Mutter 50 and later have no nested mode: the tests show them through their development kit
# (mutter-dev-bin), whose viewer reads the headless monitor as a screen cast over PipeWire.
if [[ "${1:-}" == test ]] && ! mutter --help 2>/dev/null | grep -q -- --nested; then
    install_missing --lean mutter-dev-bin pipewire wireplumber
fi
