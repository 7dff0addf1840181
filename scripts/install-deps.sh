#!/usr/bin/env bash
# Installs the Debian packages that building Zarvex needs and that this machine lacks; with
# "test" also those for testing it, with "screenshot" also those for taking the README's picture.
# Uses sudo when not run as root.
set -euo pipefail

# SDL 2's development files come either from SDL 2 itself (libsdl2-dev) or from sdl2-compat, the
# SDL 2 API on top of SDL 3 (libsdl2-compat-dev). The two conflict, so asking apt for the one
# would remove the other: whichever is installed stays.
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
sdl2=libsdl2-dev
installed libsdl2-compat-dev && sdl2=libsdl2-compat-dev

packages=(cmake make g++ pkgconf "$sdl2" libwayland-dev libx11-dev)
lean_packages=()
optional_packages=()
if [[ "${1:-}" == test || "${1:-}" == screenshot ]]; then
    # Beside the libraries, the programs the tests and scripts start: Xvfb and xvfb-run (xvfb),
    # openbox, weston, Xwayland (xwayland), xmessage (x11-utils), dpkg-shlibdeps (dpkg-dev),
    # file, desktop-file-validate (desktop-file-utils), lintian, appstreamcli (appstream) and man
    # (man-db); and ccache, the test command's compiler cache.
    packages+=(libgtest-dev libbenchmark-dev libxtst-dev libxdamage-dev xvfb openbox weston xwayland x11-utils
               dpkg-dev file desktop-file-utils lintian appstream man-db ccache)
    # GNOME's compositor (mutter) and the session bus it needs (dbus-daemon) come without their
    # recommends, some 150 packages of a desktop that the nested compositor does not use; so do
    # the sound servers that the sound cases start: PipeWire with WirePlumber and its PulseAudio
    # server, and PulseAudio, with its tools (pactl, parec, pacat: pulseaudio-utils).
    lean_packages=(mutter dbus-daemon pipewire wireplumber pipewire-pulse pulseaudio pulseaudio-utils)
    # labwc, Raspberry Pi OS's compositor, where the distribution has it: Debian 13 does, Debian
    # 12 not, and its cases skip without it; and wlr-randr, which sets the scale of its output.
    optional_packages=(labwc wlr-randr)
fi
[[ "${1:-}" == screenshot ]] && packages+=(imagemagick)

# Those of the named packages that dpkg does not have installed, one a line.
missing_of() {
    local package
    for package in "$@"; do
        installed "$package" || echo "$package"
    done
}
mapfile -t missing < <(missing_of "${packages[@]}")
mapfile -t missing_lean < <(missing_of "${lean_packages[@]}")
# Only once apt knows the package; a machine that has never updated its lists learns of it below.
available() { apt-cache show "$1" >/dev/null 2>&1; }
missing_optional=()
for package in "${optional_packages[@]}"; do
    installed "$package" || ! available "$package" || missing_optional+=("$package")
done
# sudo resets the environment, so the setting that keeps debconf from asking goes through env.
as_root=(env DEBIAN_FRONTEND=noninteractive)
[[ $(id -u) -ne 0 ]] && as_root=(sudo "${as_root[@]}")
if [[ ${#missing[@]} -gt 0 || ${#missing_lean[@]} -gt 0 || ${#missing_optional[@]} -gt 0 ]]; then
    echo "Installing: ${missing[*]} ${missing_lean[*]} ${missing_optional[*]}"
    "${as_root[@]}" apt-get update
    [[ ${#missing[@]} -eq 0 ]] || "${as_root[@]}" apt-get install -y "${missing[@]}"
    [[ ${#missing_lean[@]} -eq 0 ]] || "${as_root[@]}" apt-get install -y --no-install-recommends "${missing_lean[@]}"
    for package in "${optional_packages[@]}"; do
        installed "$package" || ! available "$package" ||
            "${as_root[@]}" apt-get install -y --no-install-recommends "$package"
    done
fi

# Mutter 50 and later have no nested mode: the tests show them through their development kit
# (mutter-dev-bin), whose viewer reads the headless monitor as a screen cast over PipeWire.
if [[ "${1:-}" == test ]] && ! mutter --help 2>/dev/null | grep -q -- --nested; then
    mapfile -t missing_devkit < <(missing_of mutter-dev-bin pipewire wireplumber)
    if [[ ${#missing_devkit[@]} -gt 0 ]]; then
        echo "Installing: ${missing_devkit[*]}"
        "${as_root[@]}" apt-get install -y --no-install-recommends "${missing_devkit[@]}"
    fi
fi
