# shellcheck shell=bash
# What the scripts share; sourced, not run:
#   installed, as_root, apt_as_root,      Debian packages, installed as root or through sudo,
#   install_missing                       apt waiting for the package manager's lock
#   start_xvfb, stop_xvfb                 a private X server
#   test_jobs BUILD                       how many test cases of a build run at once
#   weston_ini                            the quiet desktop that Weston shows in tests and benchmarks
#   failures_in, failure_details,         what a job of CI prints: one line, and what its failed
#   job_line                              cases said

zarvex_checkout=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Whether dpkg has the package installed.
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# Runs a command as root: through sudo when not root already. sudo resets the environment, so the
# setting that keeps debconf from asking goes through env.
as_root() {
    if [[ $(id -u) -eq 0 ]]; then
        env DEBIAN_FRONTEND=noninteractive "$@"
    else
        sudo env DEBIAN_FRONTEND=noninteractive "$@"
    fi
}

# apt as root. Another install on the machine (a desktop's automatic updates, a second script)
# holds dpkg's lock for a while: apt waits for it that long, then fails saying what holds it.
apt_lock_timeout=600
apt_as_root() {
    as_root apt-get -o DPkg::Lock::Timeout=$apt_lock_timeout "$@"
}

# apt-get update fails at once where another update holds the lock of apt's lists, whatever
# DPkg::Lock::Timeout says: it is tried again while that is what it says, as long as apt waits
# for dpkg's lock.
update_apt_lists() {
    local said waited=0
    until said=$(apt_as_root update 2>&1); do
        if [[ $said != *"Could not get lock"* ]] || ((waited >= apt_lock_timeout)); then
            echo "$said" >&2
            return 1
        fi
        sleep 5
        waited=$((waited + 5))
    done
    echo "$said"
}

# Installs those of the packages that dpkg does not have, updating apt's lists first, once a run.
# With --lean first, without their recommends. Says what it installs on standard output.
apt_lists_updated=""
install_missing() {
    local options=()
    [[ ${1:-} == --lean ]] && { options=(--no-install-recommends); shift; }
    local package missing=()
    for package in "$@"; do
        installed "$package" || missing+=("$package")
    done
    [[ ${#missing[@]} -eq 0 ]] && return 0
    echo "Installing: ${missing[*]}"
    if [[ -z $apt_lists_updated ]]; then
        update_apt_lists
        apt_lists_updated=yes
    fi
    apt_as_root install -y "${options[@]}" "${missing[@]}"
}

# Starts an Xvfb of its own on a free display, with the given WIDTHxHEIGHTxDEPTH screen and any
# further arguments for it, and sets `xvfb_pid` and `xvfb_display` (":N"). Xvfb's own words go
# where the caller's output goes.
start_xvfb() {
    local screen=$1 number="" pipe
    shift
    # Xvfb picks the display itself and writes its number once it accepts connections.
    exec {pipe}<> <(:)
    Xvfb -displayfd "$pipe" -screen 0 "$screen" -nolisten tcp "$@" &
    xvfb_pid=$!
    read -r -t 30 number <&"$pipe" || true
    exec {pipe}<&-
    if [[ -z $number ]]; then
        kill "$xvfb_pid" 2>/dev/null || true
        echo "Xvfb did not start" >&2
        return 1
    fi
    xvfb_display=:$number
}

stop_xvfb() {
    [[ -n ${xvfb_pid:-} ]] || return 0
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
}

# How many test cases of a build run at once: half as many as there are cores, and at the least
# four, or three under ThreadSanitizer. An end-to-end case keeps more than a core busy while it
# plays (the game's two loops, an X server, often a compositor and a sound server): one case a
# core on fifteen cores left compositors taking over 20 s for their first picture under
# ThreadSanitizer, and sound breaking up. On few cores, though, a case mostly waits for its
# servers and the game's frames, since the harness that reads the pictures is not instrumented:
# on two cores the plain suite took 141 s four at a time against 225 s two at a time, the
# AddressSanitizer suite 158 s against 236 s, and the ThreadSanitizer suite, whose game is the
# slowest, 210 s three at a time against 268 s two at a time.
test_jobs() {
    local build=$1 jobs=$(($(nproc) / 2)) least=4
    [[ $build == thread ]] && least=3
    echo $((jobs < least ? least : jobs))
}

# The Weston configuration of the tests and benchmarks, for its --config option.
weston_ini=$zarvex_checkout/tests/weston.ini

# What failed, from a log: the tests ctest lists, or, where no test ran, the first error of apt,
# the configure step or the compiler.
failures_in() {
    local log=$1 tests
    tests=$(sed -n '/The following tests FAILED:/,/^Errors while running CTest/p' "$log" |
        sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\) (.*/\1/p' | paste -sd, - | sed 's/,/, /g')
    if [[ -n "$tests" ]]; then
        echo "$tests"
    else
        grep -m 1 -E '(CMake Error|: error:|^E: )' "$log" || true
    fi
}

# What the failed cases said, from a log: each of GoogleTest's failures up to the end of its case,
# 60 lines at most. CI keeps only what the run printed, not the logs, so a case that failed by
# chance once is known by this alone.
failure_details() {
    awk '/: Failure$/ { quoting = 1 } quoting { print "    " $0 } /^\[  FAILED  \]/ { quoting = 0 }' "$1" | head -n 60
}

# A job's line: its name, its result, the minutes since `started` (a value of SECONDS) and its log;
# and after a failure, what the failed cases said.
job_line() {
    local name=$1 result=$2 started=$3 log=$4
    printf '%-20s %s (%d min; log: %s)\n' "$name" "$result" $(((SECONDS - started + 30) / 60)) "$log"
    [[ $result == failed* && -f $log ]] && failure_details "$log"
    return 0
}
