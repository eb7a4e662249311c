#!/usr/bin/env bash
# Idle cost of the whole program: starts korvan-devsim (private folder), a private Xvfb with a
# stand-in system tray, and korvan-k7; lets the devices attach, then measures over DURATION
# seconds, with the window shown and again after it was closed to the tray:
#   - CPU time of the program (utime + stime from /proc, as % of one core: wall time and the
#     load of other processes do not count),
#   - each thread's wakeups per second (voluntary + involuntary context switches) and CPU,
#   - the resident memory;
# and the start-up time to the first frame on screen against a bare Qt window of the same size
# (median of START_RUNS starts each).
#   bench/idle/measure-idle.sh [BUILD_DIR [DURATION [DEVICES]]]
# DEVICES is korvan-devsim's --devices list (default: all four; "keyboard" keeps the keyboard
# page on screen). REPEAT=n repeats the shown/hidden measurement n times; SCREEN sets Xvfb's
# screen ("1366x768x24"; "1920x1080x24" gives the 144-DPI layout). The last lines give the range
# of the CPU figures over the runs and the machine's load.
set -euo pipefail
build=$(realpath "${1:-build}")
duration=${2:-60}
devices=${3:-keyboard,mouse,pad,headset}
repeat=${REPEAT:-1}
start_runs=${START_RUNS:-5}
screen=${SCREEN:-1366x768x24}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
chmod 700 "$work"
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The helpers are built here, beside the measurement, not by the project's build.
c++ -O2 -o "$work/tray-stub" "$here/TrayStub.cpp" -lX11
# shellcheck disable=SC2046
c++ -O2 -fPIC -o "$work/bare-window" "$here/BareWindow.cpp" $(pkg-config --cflags --libs Qt6Widgets)

export KORVAN_DEVSIM_DIR=$work/devsim XDG_RUNTIME_DIR=$work/run XDG_DATA_HOME=$work/data
export XDG_CONFIG_HOME=$work/config KORVAN_DEVSIM=1 KORVAN_DEBUG=1
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
"$build/bin/korvan-devsim" serve --devices "$devices" >"$work/devsim.log" 2>&1 &
pids+=($!)
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 "$screen" >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.05; done
"$work/tray-stub" &
pids+=($!)

now_ms() { date +%s%3N; }
median() { sort -n | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

# Start-up: from exec to the first frame on screen.
bare_times=()
for _ in $(seq "$start_runs"); do
    t0=$(now_ms)
    "$work/bare-window" | head -1 >/dev/null
    bare_times+=($(($(now_ms) - t0)))
done
k7_times=()
for _ in $(seq "$start_runs"); do
    t0=$(now_ms)
    "$build/bin/korvan-k7" >"$work/start.log" 2>&1 &
    p=$!
    for _ in $(seq 1000); do
        grep -q "first frame of" "$work/start.log" && break
        sleep 0.005
    done
    k7_times+=($(($(now_ms) - t0)))
    kill "$p"
    wait "$p" 2>/dev/null || true
done

"$build/bin/korvan-k7" >"$work/k7.log" 2>&1 &
program=$!
pids+=("$program")
for _ in $(seq 200); do
    grep -q "devices: .* shown" "$work/k7.log" && break
    sleep 0.05
done
sleep 3 # let every device attach and its timers settle

hz=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$program/stat"; }
threads() {
    for t in /proc/"$program"/task/*; do
        printf '%s %s %s %s\n' "${t##*/}" "$(tr ' ' '_' <"$t/comm")" \
            "$(awk '/ctxt_switches/ {s += $2} END {print s}' "$t/status")" \
            "$(awk '{print $14 + $15}' "$t/stat")"
    done 2>/dev/null | sort
}
measure() {
    threads >"$work/before"
    local c0 c1
    c0=$(cpu)
    sleep "$duration"
    c1=$(cpu)
    threads >"$work/after"
    awk -v a="$c0" -v b="$c1" -v hz="$hz" -v d="$duration" \
        'BEGIN {printf "  CPU: %.2f %% of one core\n", (b - a) / hz / d * 100}' | tee -a "$work/cpu-$1"
    echo "  resident memory: $(awk '/VmRSS/ {print $2, $3}' "/proc/$program/status")"
    echo "  wakeups per second (CPU %) by thread:"
    join "$work/before" "$work/after" |
        awk -v d="$duration" -v hz="$hz" \
            '{printf "    %-20s %8.1f  (%.2f %%)\n", $2, ($6 - $3) / d, ($7 - $4) / hz / d * 100}' |
        sort -k2 -nr
}
# The title bar's close button, 28 units in from the top-right corner, hides to the tray.
close_to_tray() {
    local window
    window=$(xdotool search --onlyvisible --name "KORVAN K7" | tail -1)
    eval "$(xdotool getwindowgeometry --shell "$window")"
    local scale x y
    scale=$(awk -v w="$WIDTH" 'BEGIN {print w / 1000}')
    x=$(awk -v a="$X" -v w="$WIDTH" -v s="$scale" 'BEGIN {printf "%d", a + w - 28 * s}')
    y=$(awk -v a="$Y" -v s="$scale" 'BEGIN {printf "%d", a + 28 * s}')
    xdotool mousemove "$x" "$y"
    sleep 0.3
    xdotool click 1
    sleep 1
    if xdotool search --onlyvisible --name "KORVAN K7" >/dev/null; then
        echo "  (the window did not hide)"
    fi
}
show_again() {
    # A second start brings the running window forward.
    "$build/bin/korvan-k7" >/dev/null 2>&1 || true
    sleep 3
}

echo "devices: $devices, $duration s per measurement, screen $screen"
echo "start-up to the first frame (median of $start_runs): korvan-k7 $(printf '%s\n' "${k7_times[@]}" | median) ms," \
    "bare Qt window $(printf '%s\n' "${bare_times[@]}" | median) ms"
for run in $(seq "$repeat"); do
    echo "run $run, window shown:"
    measure shown
    close_to_tray
    echo "run $run, hidden to the tray:"
    measure hidden
    [ "$run" -lt "$repeat" ] && show_again
done
# The range over the runs, for reports (other processes on the machine make single runs noisy).
for state in shown hidden; do
    awk -v s="$state" '{v = $2; if (NR == 1 || v < lo) lo = v; if (NR == 1 || v > hi) hi = v}
        END {if (NR) printf "%s over %d runs: %.2f-%.2f %% of one core\n", s, NR, lo, hi}' \
        "$work/cpu-$state"
done
echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
