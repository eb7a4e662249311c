#!/usr/bin/env bash
# Idle cost of the whole program: starts korvan-devsim (private folder) and korvan-k7 under a
# private Xvfb, lets the devices attach, then measures over DURATION seconds the program's CPU
# (% of one core), each thread's wakeups per second (context switches), the resident memory and
# the time from start to the first shown device.
#   bench/idle/measure-idle.sh [BUILD_DIR [DURATION [DEVICES]]]
# DEVICES is korvan-devsim's --devices list (default: all four; "keyboard" keeps the keyboard
# page on screen).
set -euo pipefail
build=${1:-build}
duration=${2:-60}
devices=${3:-keyboard,mouse,pad,headset}
work=$(mktemp -d)
chmod 700 "$work"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

export KORVAN_DEVSIM_DIR=$work/devsim XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/data
export XDG_CONFIG_HOME=$work/config KORVAN_DEVSIM=1 KORVAN_DEBUG=1
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$build/bin/korvan-devsim" serve --devices "$devices" >"$work/devsim.log" 2>&1 &
pids+=($!)
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1366x768x24 >/dev/null 2>&1 &
pids+=($!)
sleep 1
start=$(date +%s.%N)
DISPLAY=$display "$build/bin/korvan-k7" >"$work/k7.log" 2>&1 &
program=$!
pids+=("$program")
for _ in $(seq 200); do
    grep -q "devices: .* shown" "$work/k7.log" && break
    sleep 0.05
done
shown=$(date +%s.%N)
sleep 3  # let every device attach and its timers settle

hz=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$program/stat"; }
switches() {
    for t in /proc/"$program"/task/*; do
        printf '%s %s %s\n' "${t##*/}" "$(tr ' ' '_' <"$t/comm")" \
            "$(awk '/ctxt_switches/ {s += $2} END {print s}' "$t/status")"
    done
}
switches >"$work/before"
c0=$(cpu)
sleep "$duration"
c1=$(cpu)
switches >"$work/after"

echo "devices: $devices, $duration s"
awk -v s="$start" -v e="$shown" 'BEGIN {printf "first device shown after start: %.0f ms\n", (e - s) * 1000}'
awk -v a="$c0" -v b="$c1" -v hz="$hz" -v d="$duration" \
    'BEGIN {printf "CPU: %.2f %% of one core\n", (b - a) / hz / d * 100}'
grep VmRSS "/proc/$program/status"
echo "wakeups per second by thread:"
join <(sort "$work/before") <(sort "$work/after") |
    awk -v d="$duration" '{printf "  %-20s %8.1f\n", $2, ($5 - $3) / d}' | sort -k2 -nr
