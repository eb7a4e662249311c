#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the unit and end-to-end tests of the plain
# build, the same under AddressSanitizer + UndefinedBehaviorSanitizer (Qt included) and under
# ThreadSanitizer (everything without Qt), the Debian package check and the Windows cross-build of
# the portable libraries, then each fuzz target for a bounded time. Any failed
# test or sanitizer report fails the run; each stage's time is printed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

# One compiler cache for every preset that outlives the clone, so a later run on this machine
# compiles only what changed. Relative paths let another clone's folder hit the same entries.
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/korvan-k7/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=1

times=()
current=""
# CPU seconds used so far by finished child processes: with the wall time, it shows how much a
# run was slowed by other load on the machine.
cpu_seconds() {
    local stat
    read -r -a stat </proc/$$/stat
    echo $(((stat[15] + stat[16]) / $(getconf CLK_TCK)))
}
stage() {  # stage NAME COMMAND... : runs the command and records its time
    local start=$SECONDS cpu
    cpu=$(cpu_seconds)
    current=$1
    shift
    echo "=== $current ($(date -u +%T))"
    "$@"
    times+=("$(printf '%-12s %5d s wall %6d s CPU' "$current" $((SECONDS - start)) \
        $(($(cpu_seconds) - cpu)))")
}
print_times() {
    echo "=== stage times"
    printf '%s\n' "${times[@]}"
    printf '%-12s %5d s wall %6d s CPU\n' total "$SECONDS" "$(cpu_seconds)"
}
trap 'status=$?; [ "$status" -eq 0 ] || { print_times; echo "FAILED in stage $current"; }' EXIT

stage deps scripts/deps.sh
ccache --zero-stats >/dev/null
stage build scripts/build.sh default
stage test scripts/ctest.sh default
stage package scripts/package.sh --check
stage cross-build scripts/cross-build.sh
stage build-asan scripts/build.sh asan
stage test-asan scripts/ctest.sh asan
stage build-tsan scripts/build.sh tsan
stage test-tsan scripts/ctest.sh tsan
stage fuzz scripts/fuzz.sh "${KORVAN_FUZZ_SECONDS:-20}"

echo "=== compiler cache ($CCACHE_DIR)"
ccache --show-stats | grep -E '^ *(Hits|Misses|Cache size)' || true
print_times
echo "=== ctest closing lines: default, asan, tsan"
for preset in default asan tsan; do
    grep -E 'tests passed, [0-9]+ tests failed' "build-logs/ctest-$preset.log"
done
