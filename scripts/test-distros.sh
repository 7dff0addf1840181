#!/usr/bin/env bash
# Tries the README's two commands the way a new user of each Debian would: in a fresh minimal
# chroot, as a user with sudo who is not root, from a clone of this checkout's current commit
# (uncommitted changes are not part of it). Per distribution it runs the play command on a
# private Xvfb until the window titled Zarvex appears, then the test command (whole on Debian
# 13 and testing; on Debian 12 only its installs, see builds_of), and prints one
# line: passed, or failed with what failed. The log also gets the key codes that the
# distribution's SDL gives under several keyboard layouts (scripts/keymaps.sh).
#
#   scripts/test-distros.sh              Debian 13, Debian testing, Debian 12
#   scripts/test-distros.sh --prepare    only steps 1 to 3, the test command's installs and its
#                                        first build, at the lowest priority, each chroot left for
#                                        a later run to take, which waits for it; CI runs this
#                                        beside the test command
#   scripts/test-distros.sh trixie-sdl2-compat
#                                        Debian 13 with SDL 3 under sdl2-compat (not in CI:
#                                        testing's SDL 2 is sdl2-compat already, and newer)
#   scripts/test-distros.sh trixie-arm64 Debian 13 for arm64 under qemu-user (not in CI: it
#                                        compiles under emulation, which takes an hour or more)
#
# Names: bookworm, trixie, trixie-sdl2-compat (SDL 3 under SDL 2's API, installed before the
# clone and still installed after the tests), forky, trixie-arm64 (every program in the chroot
# an arm64 one, which the kernel hands to qemu-user-static through binfmt_misc). Each base
# system is bootstrapped once from the mirror this machine's apt sources name and kept as a
# tarball under /var/tmp/zarvex-distros; every run starts from that pristine copy. Logs go to
# /var/tmp/zarvex-distros/logs. Needs root.
#
# Each run:
#   prepare_one  1. prepare_chroot: unpack the pristine base, add the user, the mounts and the
#                   bare clone
#                2. the user clones the checkout
#                3. play: the play command, until its window shows on a private Xvfb
#                   and the installs of the test command
#   build_ahead     with --prepare, the test command's first build
#   test_one     4. the test command, with the builds that builds_of gives
#                5. the key codes by layout, for the log
# Every command runs in the chroot in a PID namespace of its own (in_chroot), which ends whatever
# it started; then remove_chroot unmounts the chroot and removes it.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
source "$repo/scripts/lib.sh"
[[ $(id -u) -eq 0 ]] || exec sudo "$0" "$@"

cache=/var/tmp/zarvex-distros
logs=$cache/logs
user=player
mkdir -p "$cache" "$logs"

prepare_only=""
[[ ${1:-} == --prepare ]] && { prepare_only=yes; shift; }
runs=("$@")
# Debian 12 last, since it takes no builds: whatever its preparation takes is done beside the others.
[[ ${#runs[@]} -eq 0 ]] && runs=(trixie forky bookworm)
for run in "${runs[@]}"; do
    case "$run" in
        bookworm | trixie | trixie-sdl2-compat | forky | trixie-arm64) ;;
        *) echo "unknown distribution '$run': use bookworm, trixie, trixie-sdl2-compat, forky or trixie-arm64" >&2
           exit 2 ;;
    esac
done

# Each run's chroot has a lock, which its preparation holds: the tests of a run wait for a
# preparation going on beside them, and no chroot is prepared twice at once. A preparation takes
# the locks of all its runs before anything else, so that tests started after it wait for it.
declare -A run_locks=()
lock_run() {
    local fd
    exec {fd}>"$cache/run-$1.lock"
    flock "$fd"
    run_locks[$1]=$fd
}
# The programs a run started may still hold the lock's file open: it is unlocked before it is closed.
unlock_run() {
    local fd=${run_locks[$1]:-}
    [[ -n $fd ]] || return 0
    flock --unlock "$fd"
    exec {fd}>&-
    unset "run_locks[$1]"
}

if [[ -n $prepare_only ]]; then
    for run in "${runs[@]}"; do lock_run "$run"; done
fi

packages=(debootstrap xvfb x11-utils)
[[ " ${runs[*]} " == *" trixie-arm64 "* ]] && packages+=(qemu-user-static)
install_missing "${packages[@]}" >/dev/null
# A preparation runs beside other work, and takes only the CPU that it leaves idle; apt on this
# machine, above, waits for no one.
[[ -n $prepare_only ]] && renice -n 19 -p $$ >/dev/null

# The first Debian archive this machine's apt sources name, from deb822 .sources files or from
# one-line sources.list entries; the security archive is not one.
debian_mirror() {
    local files=(/etc/apt/sources.list.d/*.sources /etc/apt/sources.list /etc/apt/sources.list.d/*.list)
    for file in "${files[@]}"; do
        [[ -f $file ]] || continue
        awk '/^[[:space:]]*#/ { next }
             /^URIs:/ { for (i = 2; i <= NF; i++) print $i }
             /^deb[[:space:]]/ { for (i = 2; i <= NF; i++) if ($i !~ /^\[/ && $i !~ /\]$/) { print $i; break } }' "$file"
    done | grep -E '^https?://.*/debian/?$' | grep -v security | head -n 1
}
mirror=$(debian_mirror)
# The user's sudo in the arm64 chroot is a setuid program run by qemu: that takes the C flag,
# which Debian's entry leaves out and which is put back once the runs have ended.
foreign=""
[[ " ${runs[*]} " == *" trixie-arm64 "* ]] && foreign=arm64
[[ -n $foreign ]] && "$repo/scripts/register-qemu.sh" --setuid "$foreign" >/dev/null
[[ -n "$mirror" ]] || { echo "no Debian archive in this machine's apt sources" >&2; exit 2; }

# Folders under `root` that are mount points, deepest first.
mounts_under() {
    local root=$1
    awk -v root="$root" '$2 == root || index($2, root "/") == 1 { print $2 }' /proc/mounts | sort -r
}

# Runs a command in the chroot at `root`, in a PID namespace of its own with its own /proc:
# whatever it starts there (a sound server, a compositor, a game) ends with it, and nothing
# outside is ever signalled for it. unshare ignores SIGTERM while it waits; killing it (SIGKILL,
# from whoever started it and has not reaped it) kills everything in the namespace.
in_chroot() {
    local root=$1
    shift
    unshare --pid --fork --kill-child --mount-proc="$root/proc" chroot "$root" "$@"
}

# Unmounts everything under the chroot and removes it only once nothing is mounted there any
# more; rm never leaves the chroot's own file system. Nothing runs there by then: every command
# went in through in_chroot, and its namespace ended with it.
remove_chroot() {
    local root=$1
    [[ -d "$root" ]] || return 0
    local mount
    for mount in $(mounts_under "$root"); do
        umount "$mount" 2>/dev/null || umount --lazy "$mount"
    done
    if [[ -n "$(mounts_under "$root")" ]]; then
        echo "still mounted under $root, left in place:" >&2
        mounts_under "$root" >&2
        return 1
    fi
    rm -rf --one-file-system "$root"
}

# The architecture a run's chroot is for: the run's name ends in it where it is not this machine's.
architecture_of() { [[ $1 == *-arm64 ]] && echo arm64 || dpkg --print-architecture; }

# The pristine base of a suite for an architecture, bootstrapped once.
base_tarball() {
    local suite=$1 architecture=$2 name=$1
    [[ $architecture != "$(dpkg --print-architecture)" ]] && name=$suite-$architecture
    local tarball=$cache/$name.tar
    [[ -s "$tarball" ]] && { echo "$tarball"; return; }
    local root
    root=$(mktemp -d "$cache/bootstrap-$name.XXXXXX")
    # debootstrap 1.0.128 has no script for forky; sid's serves every testing suite.
    local script=()
    [[ $suite == forky ]] && script=(/usr/share/debootstrap/scripts/sid)
    echo "bootstrapping $name from $mirror" >&2
    if debootstrap --arch="$architecture" --variant=minbase --include=git,sudo,ca-certificates "$suite" "$root" \
        "$mirror" "${script[@]}" >"$logs/bootstrap-$name.log" 2>&1 &&
        tar -C "$root" --one-file-system -cf "$tarball.part" . && mv "$tarball.part" "$tarball"; then
        remove_chroot "$root"
        echo "$tarball"
    else
        remove_chroot "$root"
        rm -f "$tarball.part"
        echo "debootstrap of $name failed: see $logs/bootstrap-$name.log" >&2
        return 1
    fi
}

# Unpacks a fresh chroot for `run` under `root`, with the host's name, a user with sudo and the
# mounts a desktop session has.
prepare_chroot() {
    local run=$1 root=$2 suite=${1%%-*}
    mkdir -p "$root"
    tar -C "$root" -xf "$(base_tarball "$suite" "$(architecture_of "$run")")"
    # The tarball's top folder comes from mktemp, which makes it 0700, and would lock the user out.
    chmod 0755 "$root"
    printf '127.0.0.1\tlocalhost\n127.0.1.1\t%s\n' "$(hostname)" >"$root/etc/hosts"
    cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
    if [[ $suite == forky ]]; then
        # The mirror's testing index can be past its Valid-Until date; apt refuses it otherwise.
        echo 'Acquire::Check-Valid-Until "false";' >"$root/etc/apt/apt.conf.d/99zarvex-testing"
    fi
    mount --bind /proc "$root/proc"
    mount --bind /sys "$root/sys"
    mount --bind /dev "$root/dev"
    mount --bind /dev/pts "$root/dev/pts"
    # /dev/shm is a file system of its own, which a bind of /dev does not bring along.
    mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm"
    in_chroot "$root" useradd --create-home --shell /bin/bash --groups sudo "$user"
    echo "$user ALL=(ALL) NOPASSWD: ALL" >"$root/etc/sudoers.d/$user"
    chmod 0440 "$root/etc/sudoers.d/$user"
    # What the user clones: the current commit, as a bare repository of the user's own.
    git clone --quiet --bare --no-hardlinks "$repo" "$root/srv/zarvex.git"
    in_chroot "$root" chown -R "$user:" /srv/zarvex.git
}

as_user() {
    local root=$1
    shift
    in_chroot "$root" runuser --login "$user" --command "$*"
}

# The play command on a private Xvfb of the host, which the chroot reaches through its socket in
# the abstract namespace: passes once the window titled Zarvex is on it, then ends the game and
# all it started, by its namespace.
play() {
    local root=$1 log=$2 limit=$3
    start_xvfb 1920x1080x24 >>"$log" 2>&1 || return 1
    local display=$xvfb_display
    # Started as in_chroot does, but directly, so that $! is unshare's own process ID.
    unshare --pid --fork --kill-child --mount-proc="$root/proc" chroot "$root" runuser --login "$user" --command \
        "cd zarvex && DISPLAY=$display SDL_AUDIODRIVER=dummy timeout $limit scripts/play.sh" >>"$log" 2>&1 &
    local player=$! found=""
    while kill -0 "$player" 2>/dev/null; do
        if xwininfo -display "$display" -root -tree 2>/dev/null | grep -q '"Zarvex"'; then
            found=yes
            break
        fi
        sleep 2
    done
    if [[ -n "$found" ]]; then
        echo "the window titled Zarvex is on the screen" >>"$log"
        sleep 2
        kill -KILL "$player" 2>/dev/null || true
    fi
    wait "$player" 2>/dev/null || true
    stop_xvfb
    [[ -n "$found" ]]
}

# The builds of the test command a run takes: all three on Debian 13 and on testing, as a new user
# runs it there; the plain one on Debian 13 with sdl2-compat and under emulation, where testing
# covers the sanitizers' libraries and qemu would take hours over them. On Debian 12 none: the
# machine CI runs on is a fresh Debian 12, where the test command runs whole as root, so the
# chroot adds only its installs through sudo.
builds_of() {
    case $1 in
        bookworm) ;;
        trixie | forky) echo plain thread address ;;
        *) echo plain ;;
    esac
}

# Steps 1 to 3, and the installs of the test command, which its run then finds done.
prepare_one() {
    local run=$1 root=$cache/run-$1 log=$logs/$1.log
    : >"$log"
    remove_chroot "$root"
    prepare_chroot "$run" "$root" >>"$log" 2>&1 || { echo "setting up the chroot failed"; return 1; }
    if [[ $run == *-sdl2-compat ]]; then
        in_chroot "$root" env DEBIAN_FRONTEND=noninteractive sh -c \
            'apt-get update && apt-get install -y libsdl2-compat-dev' >>"$log" 2>&1 ||
            { echo "installing libsdl2-compat-dev failed"; return 1; }
    fi
    as_user "$root" "git clone --quiet /srv/zarvex.git zarvex" >>"$log" 2>&1 || { echo "the clone failed"; return 1; }

    echo "=== play command ($(date +%T)) ===" >>"$log"
    # Installing and building under emulation take many times as long.
    local limit=1800
    [[ $(architecture_of "$run") != "$(dpkg --print-architecture)" ]] && limit=10800
    play "$root" "$log" "$limit" || { echo "the play command showed no window titled Zarvex"; return 1; }
    echo "=== what the test command installs ($(date +%T)) ===" >>"$log"
    as_user "$root" "cd zarvex && scripts/install-deps.sh test" >>"$log" 2>&1 ||
        { echo "installing the test command's packages failed: $(failures_in "$log")"; return 1; }
}

# The first build of the test command, made ahead; the test command brings it up to date, and
# reports it if it failed here.
build_ahead() {
    local run=$1 root=$cache/run-$1 log=$logs/$1.log first
    first=$(builds_of "$run")
    first=${first%% *}
    [[ -n $first ]] || return 0
    echo "=== the $first build, ahead ($(date +%T)) ===" >>"$log"
    as_user "$root" "cd zarvex && scripts/test.sh --build-only $first" >>"$log" 2>&1 || true
}

# Steps 4 and 5, in a prepared chroot.
test_one() {
    local run=$1 root=$cache/run-$1 log=$logs/$1.log builds
    builds=$(builds_of "$run")
    [[ -n $builds ]] || return 0
    echo "=== test command ($(date +%T)) ===" >>"$log"
    if ! as_user "$root" "cd zarvex && scripts/test.sh $builds" >>"$log" 2>&1; then
        local tests
        tests=$(failures_in "$log")
        echo "the test command failed${tests:+: $tests}"
        return 1
    fi
    # A measurement for the log, not a test: what this distribution's SDL gives the letter keys
    # under several keyboard layouts.
    echo "=== key codes by layout ($(date +%T)) ===" >>"$log"
    as_user "$root" "cd zarvex && scripts/keymaps.sh build-plain" >>"$log" 2>&1 || true
    if [[ $run == *-sdl2-compat ]] && ! in_chroot "$root" dpkg-query -W -f='${Status}' libsdl2-compat-dev |
        grep -q "install ok installed"; then
        echo "libsdl2-compat-dev is no longer installed"
        return 1
    fi
}

# With --prepare, each run is prepared and left in place, with the commit it cloned and its
# outcome in run-NAME.prepared; a later run without it takes the chroots prepared so from the same
# commit, and prepares the others itself.
prepared() { echo "$cache/run-$1.prepared"; }
commit=$(git -C "$repo" rev-parse HEAD 2>/dev/null || echo unknown)

# Prepares the run and records the commit and the outcome ("ok", or what failed).
prepare_and_record() {
    local run=$1 outcome
    outcome=$(prepare_one "$run") && outcome=ok
    printf '%s\n%s\n' "$commit" "${outcome:-see the log}" >"$(prepared "$run")"
}

# What the run's recorded preparation gave: nothing once it went well, else what failed.
preparation_failure() {
    local outcome
    outcome=$(tail -n +2 "$(prepared "$1")")
    [[ $outcome == ok ]] || echo "$outcome"
}

# The pictures of the screen that failed cases saved in the chroot's /tmp for their reports go
# beside the log, in NAME-pictures, since the chroot goes.
keep_pictures() {
    local run=$1 pictures
    pictures=("$cache/run-$run"/tmp/zarvex-*.ppm)
    [[ -e ${pictures[0]} ]] || return 0
    mkdir -p "$logs/$run-pictures"
    cp -t "$logs/$run-pictures" "${pictures[@]}"
}

# An interrupted run still cleans up after itself.
trap 'exit 130' INT TERM
if [[ -n $prepare_only ]]; then
    # In the order the runs test, each handed over once its first build is made.
    for run in "${runs[@]}"; do
        trap 'remove_chroot "$cache/run-$run"; rm -f "$(prepared "$run")"' EXIT
        prepare_and_record "$run"
        trap - EXIT
        [[ -z $(preparation_failure "$run") ]] && build_ahead "$run"
        unlock_run "$run"
    done
    exit 0
fi
status=0
for run in "${runs[@]}"; do
    waited=$SECONDS
    lock_run "$run"
    started=$SECONDS
    trap 'remove_chroot "$cache/run-$run"; rm -f "$(prepared "$run")"' EXIT
    if ! [[ -f $(prepared "$run") && -d $cache/run-$run && $(head -n 1 "$(prepared "$run")") == "$commit" ]]; then
        prepare_and_record "$run"
    else
        echo "=== prepared beside, waited $((started - waited)) s for it ===" >>"$logs/$run.log"
    fi
    outcome=$(preparation_failure "$run")
    if [[ -z $outcome ]] && outcome=$(test_one "$run"); then
        result="passed"
    else
        result="failed: ${outcome:-see the log}"
        status=1
    fi
    keep_pictures "$run"
    remove_chroot "$cache/run-$run" || status=1
    rm -f "$(prepared "$run")"
    trap - EXIT
    unlock_run "$run"
    job_line "$run" "$result" "$started" "$logs/$run.log"
done
[[ -n $foreign && -z $prepare_only ]] && "$repo/scripts/register-qemu.sh" --no-setuid "$foreign" >/dev/null
exit $status
