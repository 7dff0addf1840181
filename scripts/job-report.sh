# What the jobs beside the test command (test-floor.sh, test-arm.sh, test-distros.sh) share;
# sourced, not run.

# Whether dpkg has the package installed.
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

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

# A job's one line: its name, its result, the minutes since `started` (a value of SECONDS) and
# its log.
job_line() {
    local name=$1 result=$2 started=$3 log=$4
    printf '%-20s %s (%d min; log: %s)\n' "$name" "$result" $(((SECONDS - started + 30) / 60)) "$log"
}
