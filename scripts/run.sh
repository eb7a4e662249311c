#!/usr/bin/env bash
# Installs what is missing, builds and starts the configurator. With no real device attached the
# virtual devices of korvan-devsim are started beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
scripts/build.sh default
bin=build/bin
sim_pid=""
if [ -x "$bin/korvan-devsim" ] && ! ls /sys/class/hidraw 2>/dev/null | grep -q .; then
    "$bin/korvan-devsim" serve &
    sim_pid=$!
    export KORVAN_DEVSIM=1  # the program looks for the virtual devices only when asked
    trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null' EXIT
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    exec_prefix=(xvfb-run -a)
else
    exec_prefix=()
fi
"${exec_prefix[@]}" "$bin/korvan-k7"
