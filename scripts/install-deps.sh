#!/usr/bin/env bash
# Installs the Debian packages that building Zarvex needs and that this machine lacks; with
# "test" also those for testing it, with "screenshot" also those for taking the README's picture.
# Uses sudo when not run as root.
set -euo pipefail

packages=(cmake make g++ libsdl2-dev)
if [[ "${1:-}" == test || "${1:-}" == screenshot ]]; then
    packages+=(libgtest-dev xvfb libx11-dev libxtst-dev dpkg-dev file desktop-file-utils libbenchmark-dev
               weston openbox x11-apps lintian appstream man-db)
fi
[[ "${1:-}" == screenshot ]] && packages+=(imagemagick)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

# sudo resets the environment, so the setting that keeps debconf from asking goes through env.
as_root=(env DEBIAN_FRONTEND=noninteractive)
[[ $(id -u) -ne 0 ]] && as_root=(sudo "${as_root[@]}")
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y "${missing[@]}"
