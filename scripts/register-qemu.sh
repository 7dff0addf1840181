#!/usr/bin/env bash
# Lets the kernel run programs of the given architectures (arm64, armhf) through qemu-user, as
# if native: mounts binfmt_misc where it is not mounted, and registers or turns on qemu's entry
# for each architecture where it is missing or off. The entries' F flag has the kernel open qemu
# once, at registration, so that it serves in chroots too. Then runs each architecture's dynamic
# loader to show that it works. Needs qemu-user-static; uses sudo when not run as root.
#
#   scripts/register-qemu.sh [--setuid | --no-setuid] ARCHITECTURE...
#
# --setuid registers the entries with the C flag as well, so that setuid programs of those
# architectures (sudo in a foreign chroot) run with their owner's rights, which Debian's entries
# leave out on purpose; --no-setuid puts Debian's entries back.
set -euo pipefail
setuid=""
[[ ${1:-} == --setuid || ${1:-} == --no-setuid ]] && { setuid=$1; shift; }
source "$(dirname "$0")/lib.sh"
binfmt=/proc/sys/fs/binfmt_misc

for architecture in "$@"; do
    case "$architecture" in
        arm64) qemu=aarch64 triplet=aarch64-linux-gnu loader=ld-linux-aarch64.so.1 ;;
        armhf) qemu=arm triplet=arm-linux-gnueabihf loader=ld-linux-armhf.so.3 ;;
        *) echo "unknown architecture '$architecture': use arm64 or armhf" >&2; exit 2 ;;
    esac
    [[ -e $binfmt/register ]] || as_root mount -t binfmt_misc binfmt_misc "$binfmt"
    entry=$binfmt/qemu-$qemu
    registration=$(grep -v '^#' "/usr/lib/binfmt.d/qemu-$qemu.conf")
    [[ $setuid == --setuid ]] && registration="${registration}C"
    if [[ -e $entry && -n $setuid ]]; then
        # Flags change only by registering anew.
        flags=$(sed -n 's/^flags: //p' "$entry")
        wanted=no has=no
        [[ $setuid == --setuid ]] && wanted=yes
        [[ $flags == *C* ]] && has=yes
        [[ $wanted == "$has" ]] || echo -1 | as_root tee "$entry" >/dev/null
    fi
    if [[ ! -e $entry ]]; then
        echo "registering qemu-$qemu with binfmt_misc${setuid:+ ($setuid)}"
        echo "$registration" | as_root tee "$binfmt/register" >/dev/null
    elif ! head -n 1 "$entry" | grep -qx enabled; then
        echo "turning qemu-$qemu on in binfmt_misc"
        echo 1 | as_root tee "$entry" >/dev/null
    fi
    # Where multiarch has installed that architecture's C library, its loader runs as any
    # program of it would.
    if [[ -e /usr/lib/$triplet/$loader ]]; then
        "/usr/lib/$triplet/$loader" --version | head -n 1
    fi
done
